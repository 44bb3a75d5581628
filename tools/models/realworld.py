"""The development set of real-world-like texts: held-out prose among markup, English and numbers.

Clean prose is what the models are built from; real files wrap it in HTML,
feeds, message catalogues, configuration files and subtitles, whose ASCII
part (tags, English, URLs, numbers) can outweigh the language's own bytes.
This module makes such texts for every (language, charset) pair of
data/models.tsv, the pairs left out as byte-identical included:

  html      an HTML page: a skeleton of a real page (data/devset/html, made by
            tools/corpus/extract_skeletons.py) whose text slots are filled;
  feed      an RSS 2.0 or Atom feed, items with title, link, description,
            date and guid;
  po        a message catalogue: msgid "English" / msgstr "translation",
            with source references and flags, some entries untranslated;
  config    a configuration file: "# comment" lines in the language among
            ASCII key = value lines (INI or shell style);
  srt       subtitles: numbered cues with timestamps, some with an English line;
  short-*   a snippet of 100-300 bytes of each of the kinds above, cut from
            the same kind of text at any line (no header, no closing).

The prose is the held-out part of the language's corpus text (never training
text), folded and encoded as the evaluation samples are (samples.encodable_lines),
and the English the held-out part of the English text, folded to ASCII.
Declarations never tell the charset: the skeletons keep their own (UTF-8)
meta tags, catalogues say "charset=CHARSET", feeds declare no encoding.

The ASCII share of a sample is the share of its bytes that are not the
language's prose: markup, English, URLs, numbers, key names, timestamps.
Each sample draws a target share from one of the BANDS (each band equally
often) and a target size; the structure is built up to the share's part of
the size, then the prose is spread over the text slots so that it makes up
the rest.  The share actually reached is recorded and used for reporting.

Everything depends on SEED, the pair, the kind and the sample number only
(each pair draws its own shares, sizes and places in the text): the same
sources give the same bytes.
"""

import collections
import functools
import html as htmllib
import itertools
import math
import os
import random
import re
import textwrap

from tools.models import modelset
from tools.models import samples
from tools.corpus import encode

SEED = "kesto-realworld-1"
SKELETONS = os.path.join(modelset.ROOT, "data", "devset", "html")

FULL_KINDS = ("html", "feed", "po", "config", "srt")
SHORT_KINDS = tuple("short-" + kind for kind in FULL_KINDS)
KINDS = FULL_KINDS + SHORT_KINDS
# Samples per (language, charset) pair and kind.
PER_PAIR = {**{kind: 2 for kind in FULL_KINDS}, **{kind: 1 for kind in SHORT_KINDS}}
FULL_SIZE = (1000, 8000)   # bytes, drawn evenly on a log scale
SHORT_SIZE = (100, 300)
BANDS = ((0.50, 0.60), (0.60, 0.70), (0.70, 0.80), (0.80, 0.90), (0.90, 0.95))

Sample = collections.namedtuple("Sample", "pair kind length index data share segments")
# One part of a sample: text as written, and whether it is the language's prose.
Segment = collections.namedtuple("Segment", "text prose")
# A place for prose: its relative length and how it is written there.
Slot = collections.namedtuple("Slot", "weight style")


def band_name(share):
    """The reporting band of an ASCII share: "< 60 %", "60-70 %", ..., "≥ 90 %"."""
    edges = [low for low, _ in BANDS[1:]]
    if share < edges[0]:
        return f"< {round(edges[0] * 100)} %"
    for low, high in zip(edges, edges[1:]):
        if share < high:
            return f"{round(low * 100)}-{round(high * 100)} %"
    return f"≥ {round(edges[-1] * 100)} %"


def band_names():
    return [band_name(low) for low, _ in BANDS]


# ------------------------------------------------------------------- prose

class Prose:
    """Phrases of whole words from a list of lines (held-out text)."""

    LONG_RUN = 20  # a "word" this long is a run of letters (Thai): it may be cut

    def __init__(self, lines):
        self.lines = [line.split(" ") for line in lines if line]
        if not self.lines:
            raise ValueError("no text")

    def phrase(self, rng, length):
        """Up to ``length`` characters of consecutive words from a random place ("" if none fit)."""
        for _ in range(6):
            i = rng.randrange(len(self.lines))
            j = 0 if rng.random() < 0.5 else rng.randrange(len(self.lines[i]))
            taken, size = [], -1
            while size < length and i < len(self.lines):
                word = self.lines[i][j]
                if size + 1 + len(word) > length:
                    if not taken and len(word) > self.LONG_RUN:
                        return samples.cut([word], 0, length)
                    break
                taken.append(word)
                size += 1 + len(word)
                j += 1
                if j == len(self.lines[i]):
                    i, j = i + 1, 0
            if taken:
                return " ".join(taken)
        return ""


@functools.lru_cache(maxsize=None)
def language_prose(tag, charset, manifest=modelset.MANIFEST):
    """The held-out text of a language as the charset writes it, as Prose."""
    codec = encode.codec_for(charset, manifest)
    return Prose(samples.encodable_lines(_heldout(tag), codec))


@functools.lru_cache(maxsize=None)
def english_prose():
    """Held-out English, folded to ASCII (words with other letters dropped)."""
    return Prose(samples.encodable_lines(_heldout("ENG"), encode.Codec("ascii")))


@functools.lru_cache(maxsize=None)
def _heldout(tag):
    return modelset.corpus.heldout_text(tag)


# ------------------------------------------------------------ ASCII parts

HOSTS = ("www.example.org", "news.example.com", "blog.example.net", "docs.example.org",
         "forum.example.com", "static.example.net")
SECTIONS = ("news", "blog", "articles", "docs", "help", "forum", "wiki", "releases")
DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
CONFIG_KEYS = ("timeout", "port", "host", "log_level", "log_file", "max_clients", "cache_dir",
               "cache_size", "enable_ipv6", "user", "group", "pid_file", "listen_address",
               "retry_count", "retry_delay", "ssl_certificate", "ssl_key", "compression",
               "buffer_size", "keepalive", "server_name", "document_root", "backup_dir",
               "max_upload_size", "locale_dir", "theme", "update_interval", "proxy", "debug")
SOURCE_DIRS = ("src", "lib", "data", "plugins", "ui", "gtk", "common", "app")


def _words(rng, count):
    """Lower-case ASCII words of held-out English, for slugs and names."""
    found = re.findall(r"[a-z]{3,}", english_prose().phrase(rng, 80).lower())
    return found[:count] or ["page"]


def _url(rng):
    return (f"https://{rng.choice(HOSTS)}/{rng.choice(SECTIONS)}/{rng.randint(2012, 2025)}/"
            f"{rng.randint(1, 12):02d}/{'-'.join(_words(rng, 5))}-{rng.randint(100, 99999)}.html")


def _date(rng):
    return (rng.randint(2012, 2025), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
            rng.randint(0, 59), rng.randint(0, 59))


def _rfc822(rng):
    y, mo, d, h, mi, s = _date(rng)
    return f"{rng.choice(DAYS)}, {d:02d} {MONTHS[mo - 1]} {y} {h:02d}:{mi:02d}:{s:02d} +0000"


def _iso(rng):
    y, mo, d, h, mi, s = _date(rng)
    return f"{y}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{s:02d}Z"


def _value(rng):
    choice = rng.randrange(6)
    if choice == 0:
        return str(rng.choice((0, 1, 2, 5, 8, 10, 30, 60, 100, 256, 1024, 8080, 65536)))
    if choice == 1:
        return rng.choice(("true", "false", "yes", "no", "on", "off"))
    if choice == 2:
        return "/" + "/".join(["var", "lib"] + _words(rng, 2))
    if choice == 3:
        return _url(rng)
    if choice == 4:
        return f"{rng.randint(1, 254)}.{rng.randint(0, 255)}.{rng.randint(0, 255)}.{rng.randint(1, 254)}"
    return '"' + "-".join(_words(rng, 2)) + '"'


def _clamp(value, low, high):
    return max(low, min(high, value))


# ------------------------------------------------------------------ kinds
#
# A kind gives (head, body, closing): head a list of pieces, body an endless
# iterator of pieces, where a piece is ASCII text (str) or a Slot for prose.


SLOT_MARK = re.compile(r"\{\{([TA]):(\d+)\}\}")
ESSENTIAL_HEAD = re.compile(r"<!DOCTYPE|<\?xml|<html|<head|</head|<body|charset|</?title", re.I)
END_OF_PAGE = re.compile(r"\s*</body>\s*</html>\s*$", re.I)


@functools.lru_cache(maxsize=None)
def skeletons(directory=SKELETONS):
    """[(name, text)] of the markup skeletons, in name order."""
    out = []
    for name in sorted(os.listdir(directory)):
        if name.endswith(".html"):
            with open(os.path.join(directory, name), encoding="ascii") as handle:
                out.append((name, handle.read()))
    return out


def skeleton_pieces(text):
    """Pieces of skeleton text: its lines, and a Slot for each {{T:n}} or {{A:n}}."""
    out = []
    position = 0
    for match in SLOT_MARK.finditer(text):
        out.extend(text[position:match.start()].splitlines(keepends=True))
        out.append(Slot(max(1, int(match.group(2))), "html" if match.group(1) == "T" else "attr"))
        position = match.end()
    out.extend(text[position:].splitlines(keepends=True))
    return out


HEAD_UNIT = re.compile(r"<(style|script)\b.*?</\1\s*>\s*|<!--.*?-->\s*|<[^>]*>\s*|[^<]+",
                       re.S | re.I)
BLOCK = re.compile(r"(<(?:style|script)\b[^>]*>)(.*?)(</(?:style|script)\s*>\s*)$", re.S | re.I)


def _trim_head(head, budget):
    """The head of a page within ``budget`` bytes where possible.

    Whole tags are kept or left out.  The essential ones (doctype, html,
    head, body, the charset meta, the title and its text) stay; a style or
    script element is kept whole, cut to its first lines or left out.
    """
    if len(head) <= budget:
        return head
    kept, size = [], 0
    for match in HEAD_UNIT.finditer(head):
        unit = match.group(0)
        if not unit.startswith("<") or ESSENTIAL_HEAD.search(unit):
            kept.append(unit)
        elif size + len(unit) <= budget:
            kept.append(unit)
        elif match.group(1):
            opening, body, closing = BLOCK.match(unit).groups()
            room = budget - size - len(opening) - len(closing)
            if room < 0:
                continue
            lines = body.splitlines(keepends=True)
            while lines and sum(map(len, lines)) > room:
                lines.pop()
            kept.append(opening + "".join(lines) + closing)
        else:
            continue
        size += len(kept[-1])
    return "".join(kept)


def _cycle_from(rng, pieces):
    start = rng.randrange(len(pieces))
    while True:
        yield from pieces[start:]
        start = 0


def kind_html(rng, share, budget, full):
    _, text = rng.choice(skeletons())
    body_at = re.search(r"<body[^>]*>\n?", text, re.I)
    head, body = text[:body_at.end()], END_OF_PAGE.sub("\n", text[body_at.end():])
    body_pieces = skeleton_pieces(body)
    if not full:
        return [], _cycle_from(rng, body_pieces), ""
    return (skeleton_pieces(_trim_head(head, 0.6 * budget)), _cycle_from(rng, body_pieces),
            "</div>\n</body>\n</html>\n")


def _feed_items(rng, atom):
    while True:
        url = _url(rng)
        if atom:
            yield "  <entry>\n"
            yield from ('    <title type="text">', Slot(50, "html"), "</title>\n")
            yield f'    <link rel="alternate" type="text/html" href="{url}"/>\n'
            yield f"    <id>tag:{url.split('/')[2]},{_iso(rng)[:10]}:{rng.randint(1000, 999999)}</id>\n"
            yield f"    <updated>{_iso(rng)}</updated>\n"
            yield from ('    <summary type="html">&lt;p&gt;', Slot(250, "html"),
                        "&lt;/p&gt;</summary>\n")
            yield f"    <author><name>{' '.join(w.title() for w in _words(rng, 2))}</name></author>\n"
            yield "  </entry>\n"
            continue
        yield "    <item>\n"
        yield from ("      <title>", Slot(50, "html"), "</title>\n")
        yield f"      <link>{url}</link>\n"
        if rng.random() < 0.5:
            yield from ("      <description><![CDATA[<p>", Slot(250, "plain"),
                        "</p>]]></description>\n")
        else:
            yield from ("      <description>", Slot(250, "html"), "</description>\n")
        yield f"      <pubDate>{_rfc822(rng)}</pubDate>\n"
        yield f'      <guid isPermaLink="false">{url.split("/")[2]}-{rng.randint(1000, 999999)}</guid>\n'
        if rng.random() < 0.5:
            yield f"      <category>{_words(rng, 1)[0]}</category>\n"
        yield "    </item>\n"


def kind_feed(rng, share, budget, full):
    atom = rng.random() < 0.4
    items = _feed_items(rng, atom)
    if not full:
        return [], items, ""
    host = rng.choice(HOSTS)
    if atom:
        head = ['<?xml version="1.0"?>\n', '<feed xmlns="http://www.w3.org/2005/Atom">\n',
                '  <title>', Slot(30, "html"), "</title>\n",
                f'  <link href="https://{host}/feed.atom" rel="self"/>\n',
                f"  <id>https://{host}/</id>\n", f"  <updated>{_iso(rng)}</updated>\n"]
        return head, items, "</feed>\n"
    head = ['<?xml version="1.0"?>\n', '<rss version="2.0">\n', "  <channel>\n",
            "    <title>", Slot(30, "html"), "</title>\n", f"    <link>https://{host}/</link>\n",
            "    <description>", Slot(80, "html"), "</description>\n",
            f"    <lastBuildDate>{_rfc822(rng)}</lastBuildDate>\n"]
    return head, items, "  </channel>\n</rss>\n"


def _po_entries(rng, share):
    translated = _clamp(1.8 * (1 - share) / share, 0.1, 1.0)
    english = english_prose()
    while True:
        yield "\n"
        for _ in range(rng.choice((1, 1, 1, 2, 3))):
            yield (f"#: {rng.choice(SOURCE_DIRS)}/{'-'.join(_words(rng, 2))}.c:"
                   f"{rng.randint(10, 3000)}\n")
        msgid = english.phrase(rng, rng.randint(8, 100)) or "OK"
        if rng.random() < 0.2:
            yield "#, c-format\n"
            msgid += rng.choice((" %s", ": %d", " (%s)", " %u"))
        yield 'msgid "' + msgid.replace("\\", "\\\\").replace('"', '\\"') + '"\n'
        if rng.random() < translated:
            yield from ('msgstr "', Slot(len(msgid) * 1.1, "po"), '"\n')
        else:
            yield 'msgstr ""\n'


def kind_po(rng, share, budget, full):
    entries = _po_entries(rng, share)
    if not full:
        return [], entries, ""
    name = "-".join(_words(rng, 1))
    y, mo, d, h, mi, _ = _date(rng)
    head = ["# ", Slot(40, "plain"), "\n",
            f"# Copyright (C) {y} Free Software Foundation, Inc.\n",
            f"# This file is distributed under the same license as the {name} package.\n", "#\n",
            'msgid ""\n', 'msgstr ""\n', f'"Project-Id-Version: {name} {rng.randint(1, 9)}.'
            f'{rng.randint(0, 40)}\\n"\n',
            f'"Report-Msgid-Bugs-To: https://{rng.choice(HOSTS)}/{name}/issues\\n"\n',
            f'"POT-Creation-Date: {y}-{mo:02d}-{d:02d} {h:02d}:{mi:02d}+0000\\n"\n',
            '"MIME-Version: 1.0\\n"\n', '"Content-Type: text/plain; charset=CHARSET\\n"\n',
            '"Content-Transfer-Encoding: 8bit\\n"\n',
            '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n']
    return head, entries, ""


def _config_lines(rng, share):
    comment = _clamp(25 * (1 - share) / (25 * (1 - share) + 60 * share), 0.02, 0.6)
    shell = rng.random() < 0.3
    while True:
        roll = rng.random()
        if roll < comment:
            yield Slot(60, "comment")
        elif not shell and roll < comment + 0.06:
            yield f"\n[{'_'.join(_words(rng, rng.choice((1, 2))))}]\n"
        else:
            key, value = rng.choice(CONFIG_KEYS), _value(rng)
            hash_mark = "#" if rng.random() < 0.15 else ""
            if shell:
                yield f'{hash_mark}{key.upper()}="{value.strip(chr(34))}"\n'
            else:
                yield f"{hash_mark}{key} = {value}\n"


def kind_config(rng, share, budget, full):
    return [], _config_lines(rng, share), ""


def _timestamp(ms):
    return f"{ms // 3600000:02d}:{ms // 60000 % 60:02d}:{ms // 1000 % 60:02d},{ms % 1000:03d}"


def _cues(rng, share):
    with_english = _clamp((share - 0.5) * 2.5, 0.0, 1.0)
    translated = _clamp((35 + 40 * with_english) * (1 - share) / (share * 40), 0.1, 1.0)
    english = english_prose()
    number = rng.randint(1, 400)
    clock = number * rng.randint(2000, 5000)
    while True:
        start = clock + rng.randint(100, 2500)
        end = start + rng.randint(800, 6000)
        clock = end
        yield f"{number}\n{_timestamp(start)} --> {_timestamp(end)}\n"
        number += 1
        own = rng.random() < translated
        if own:
            if rng.random() < 0.1:
                yield from ("<i>", Slot(40, "plain"), "</i>\n")
            else:
                yield Slot(40, "line")
        if not own or rng.random() < with_english:
            yield (english.phrase(rng, rng.randint(15, 60)) or "Yes.") + "\n"
        yield "\n"


def kind_srt(rng, share, budget, full):
    return [], _cues(rng, share), ""


KIND_MAKERS = {"html": kind_html, "feed": kind_feed, "po": kind_po, "config": kind_config,
               "srt": kind_srt}


# --------------------------------------------------------------- assembly

MIN_PHRASE = 3


def render(text, style):
    """Segments of prose ``text`` written in a slot of ``style``."""
    if not text:
        return []
    if style == "html":
        return [Segment(htmllib.escape(text, quote=False), True)]
    if style == "attr":
        return [Segment(htmllib.escape(text, quote=True), True)]
    if style == "po":
        return [Segment(text.replace("\\", "\\\\").replace('"', '\\"'), True)]
    if style == "line":
        return [Segment(text, True), Segment("\n", False)]
    if style == "comment":
        out = []
        for line in textwrap.wrap(text, 72, break_long_words=False, break_on_hyphens=False):
            out += [Segment("# ", False), Segment(line, True), Segment("\n", False)]
        return out
    return [Segment(text, True)]


def _excerpt(stream, room):
    """The pieces of ``stream`` from a point shortly before its first Slot.

    A snippet is an excerpt that holds some prose: of the ASCII text before
    the first slot it keeps the last pieces within ``room`` bytes (at least one).
    """
    before = []
    for piece in stream:
        if isinstance(piece, Slot):
            kept, size = [], 0
            for text in reversed(before):
                if kept and size + len(text) > room:
                    break
                kept.insert(0, text)
                size += len(text)
            yield from kept
            yield piece
            break
        before.append(piece)
    yield from stream


def assemble(rng, kind, share, size, prose):
    """The segments of one text of ``kind`` aiming at ``share`` ASCII and ``size`` bytes."""
    full = not kind.startswith("short-")
    budget = share * size
    head, body, closing = KIND_MAKERS[kind.replace("short-", "")](rng, share, budget, full)
    stream = itertools.chain(head, body)
    if not full:
        stream = _excerpt(stream, 0.7 * budget)
    items, ascii_size, slots = [], 0, 0
    for piece in stream:
        if isinstance(piece, Slot):
            items.append(piece)
            slots += 1
            continue
        if ascii_size >= budget and slots:
            break
        if not full and slots and ascii_size + len(piece) > budget:
            # A snippet is an excerpt: it may end inside a line.
            items.append(piece[:max(1, round(budget - ascii_size))])
            ascii_size += len(items[-1])
            break
        items.append(piece)
        ascii_size += len(piece)
    items.append(closing)
    ascii_size += len(closing)
    weight = sum(item.weight for item in items if isinstance(item, Slot))
    scale = ascii_size * (1 - share) / share / weight if weight else 0.0
    segments, carry = [], 0.0
    for item in items:
        if not isinstance(item, Slot):
            segments.append(Segment(item, False))
            continue
        want = item.weight * scale + carry
        # An attribute holds a short label however much prose the page needs.
        room = min(want, 2 * item.weight + 10) if item.style == "attr" else want
        text = prose.phrase(rng, int(room)) if room >= MIN_PHRASE else ""
        carry = want - len(text)
        segments.extend(render(text, item.style))
    return [segment for segment in segments if segment.text]


def ascii_share(segments):
    total = sum(len(s.text) for s in segments)
    return sum(len(s.text) for s in segments if not s.prose) / total if total else 1.0


def encode_segments(segments, codec):
    """The bytes of a text: prose through the charset; ASCII too, or as its own byte where
    the charset lacks the character (DOS-864 has its Arabic percent sign at 0x25)."""
    out = []
    for segment in segments:
        if segment.prose:
            out.append(codec.encode(segment.text))
        else:
            out.append(b"".join(codec.byte(ch) or bytes([ord(ch)]) for ch in segment.text))
    return b"".join(out)


def sample(pair, kind, index, manifest=modelset.MANIFEST):
    """Sample number ``index`` of ``kind`` for one pair."""
    rng = random.Random(f"{SEED}:{pair.tag}:{pair.charset}:{kind}:{index}")
    low, high = BANDS[rng.randrange(len(BANDS))]
    share = rng.uniform(low, high)
    small, large = SHORT_SIZE if kind.startswith("short-") else FULL_SIZE
    size = round(math.exp(rng.uniform(math.log(small), math.log(large))))
    prose = language_prose(pair.tag, pair.charset, manifest)
    for _ in range(10):
        segments = assemble(rng, kind, share, size, prose)
        if any(s.prose for s in segments):
            break
    codec = encode.codec_for(pair.charset, manifest)
    return Sample(pair, kind, size, index, encode_segments(segments, codec),
                  ascii_share(segments), tuple(segments))


def samples_for(pair, per_pair=None, manifest=modelset.MANIFEST):
    per_pair = PER_PAIR if per_pair is None else per_pair
    return [sample(pair, kind, index, manifest)
            for kind in KINDS for index in range(per_pair.get(kind, 0))]


def all_samples(manifest=modelset.MANIFEST, per_pair=None, languages=None):
    return [s for pair in modelset.all_pairs(manifest)
            if languages is None or pair.tag in languages
            for s in samples_for(pair, per_pair, manifest)]

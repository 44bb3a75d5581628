"""Extract extra training prose from translated help pages and message catalogues.

Reads the Debian packages named in tools/corpus/extra_packages.txt (as .deb
files in --debs, fetched with tools/corpus/fetch_sources.sh; a package whose
line names language tags is read for those languages only) and writes
data/corpus/extra/<tag>.txt for every modelled language, plus
data/corpus/SOURCES.tsv with the package versions that were read.

    python3 -m tools.corpus.extract_extra --debs /tmp/corpus-debs

Sources, in this order:
  help        GNOME help pages (Mallard .page files in usr/share/help/<locale>/):
              headings, descriptions and paragraphs; code, commands, file
              names and media are left out.  A paragraph identical to one of the
              English originals of the same document is an untranslated
              fallback and is dropped; a page that loses more than a third of
              its paragraphs that way is dropped whole.
  catalogue   compiled message catalogues (.mo): translated strings that differ
              from their English original; mnemonic marks removed; one line
              per line of the string.  Firefox language packs (.xpi) count
              as catalogues: the values of their Fluent and .properties
              files (no English original there; the prose filter refuses
              lines that read as English).
Every candidate line must pass textclean.is_prose (running text in the
language's script, no markup, code, addresses or format strings).  Lines are
deduplicated (first occurrence wins) and, where a source offers more than its
budget, sampled evenly across the source: each language gets at most
TOTAL_CHARS characters including its declaration, of which the help pages
take up to HELP_SHARE when the catalogues can fill the rest.

The output depends only on the package files: everything is read in sorted
order and no randomness is used.
"""

import argparse
import io
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

from tools.corpus import debfile
from tools.corpus import languages
from tools.corpus import textclean

HERE = os.path.dirname(os.path.abspath(__file__))
TOTAL_CHARS = 150_000
HELP_SHARE = 0.6

_HELP_PATH = re.compile(r"^usr/share/help/([^/]+)/([^/]+)/([^/]+\.page)$")
_MO_PATH = re.compile(
    r"^usr/(?:share/locale|lib/libreoffice/program/resource)/([^/]+)/LC_MESSAGES/([^/]+)\.mo$"
)
_LANGPACK_PATH = re.compile(r"^usr/lib/firefox-esr/browser/extensions/langpack-([^@/]+)@[^/]+\.xpi$")

# ---------------------------------------------------------------- help pages

_MALLARD = "{http://projectmallard.org/1.0/}"
_BLOCKS = {"p", "title", "subtitle", "desc"}
# Inline elements whose content is not prose of the language.
_SKIP = {"code", "cmd", "sys", "file", "input", "output", "var", "screen", "media", "comment", "credit",
         "name", "email", "years", "license", "revision"}


class _Incomplete(Exception):
    """Raised for a paragraph whose rendered text would be filled in by the viewer."""


def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def _inline_text(elem):
    parts = [elem.text or ""]
    for child in elem:
        name = _local(child.tag)
        if name in _SKIP:
            raise _Incomplete
        if name in ("guiseq", "keyseq"):
            sep = " " if name == "guiseq" else "+"
            parts.append(sep.join(_inline_text(c) for c in child if _local(c.tag) in ("gui", "key")))
        elif name == "link" and not "".join(child.itertext()).strip():
            raise _Incomplete  # the viewer would insert the target's title
        else:
            parts.append(_inline_text(child))
        parts.append(child.tail or "")
    return "".join(parts)


def page_paragraphs(data):
    """Normalised text blocks of a Mallard page, in document order.

    Blocks that contain skipped inline content (code, file names, an empty
    link) are left out whole: their text would be incomplete.
    """
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return []
    out = []

    def walk(elem, in_info):
        name = _local(elem.tag)
        if name in _SKIP:
            return
        if name in _BLOCKS and (not in_info or name == "desc"):
            try:
                line = textclean.normalise(_inline_text(elem))
            except _Incomplete:
                return
            if line:
                out.append(line)
            return
        for child in elem:
            walk(child, in_info or name == "info")

    walk(root, False)
    return out


# ------------------------------------------------------- message catalogues

def read_mo(data):
    """(msgid, msgstr) pairs of a compiled catalogue, as text.

    The context (msgctxt) is removed from msgid; of plural forms only the
    first is kept.  The header entry (empty msgid) is skipped.
    """
    if len(data) < 20:
        return []
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, ids_at, strs_at = struct.unpack(order + "4I", data[4:20])
    entries = []
    charset = "utf-8"
    for i in range(count):
        id_len, id_pos = struct.unpack(order + "2I", data[ids_at + 8 * i:ids_at + 8 * i + 8])
        str_len, str_pos = struct.unpack(order + "2I", data[strs_at + 8 * i:strs_at + 8 * i + 8])
        msgid = data[id_pos:id_pos + id_len]
        msgstr = data[str_pos:str_pos + str_len]
        if not msgid:
            found = re.search(rb"charset=([-\w]+)", msgstr)
            if found:
                charset = found.group(1).decode("ascii")
            continue
        entries.append((msgid, msgstr))
    out = []
    for msgid, msgstr in entries:
        try:
            ident = msgid.split(b"\x04", 1)[-1].split(b"\0", 1)[0].decode(charset)
            text = msgstr.split(b"\0", 1)[0].decode(charset)
        except (LookupError, UnicodeDecodeError):
            continue
        out.append((ident, text))
    return out


def _fluent_values(text):
    """Message and attribute values of a Fluent (.ftl) file; continuation lines joined."""
    values = []
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        if line[0] in " \t" and not line.strip().startswith(".") and values:
            values[-1] = (values[-1] + " " + line.strip()).lstrip()
            continue
        key, sep, value = line.strip().partition("=")
        if sep and re.fullmatch(r"\.?-?[A-Za-z][\w-]*", key.strip()):
            values.append(value.strip())
    return [v for v in values if v]


def _properties_values(text):
    """Values of a Java .properties file ("key = value" lines)."""
    values = []
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(("#", "!")):
            continue
        _, sep, value = line.partition("=")
        if sep and value.strip():
            values.append(value.strip())
    return values


def read_langpack(data):
    """[(file name, [strings])] of a Firefox language pack (.xpi, a zip archive).

    Its Fluent and .properties files hold the translated strings only, with
    no English original beside them.
    """
    out = []
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for name in sorted(archive.namelist()):
            if name.endswith(".ftl"):
                parse = _fluent_values
            elif name.endswith(".properties"):
                parse = _properties_values
            else:
                continue
            text = archive.read(name).decode("utf-8", "replace")
            out.append((name, parse(text)))
    return out


def catalogue_entries(data):
    """(msgid, msgstr) pairs of a catalogue: a compiled .mo, or the strings of a
    language pack file (a list; their msgid is empty, as no original is known)."""
    if isinstance(data, list):
        return [("", text) for text in data]
    return read_mo(data)


_MNEMONIC = re.compile(r"(?<![\w_])_(?=\w)|~|&(?=\w)(?!\w+;)")
_SIMPLE_TAGS = re.compile(r"</?(?:b|i|u|em|small|big|tt|sub|sup)>")


def catalogue_lines(text):
    """Candidate lines of one catalogue string: mnemonics and simple tags removed."""
    text = _SIMPLE_TAGS.sub("", _MNEMONIC.sub("", text))
    return [line for line in (textclean.normalise(part) for part in text.split("\n")) if line]


# ------------------------------------------------------------- selection

def sample(lines, budget):
    """Lines spread evenly over ``lines`` totalling at most ``budget`` characters.

    Takes every k-th line (k chosen so that one pass roughly fills the budget),
    then the lines after those, and so on, and returns them in their original
    order.  All lines are returned when they fit.
    """
    total = sum(len(line) for line in lines)
    if total <= budget:
        return list(lines)
    step = -(-total // budget)
    order = sorted(range(len(lines)), key=lambda i: (i % step, i))
    chosen, used = [], 0
    for i in order:
        if used + len(lines[i]) > budget:
            break
        chosen.append(i)
        used += len(lines[i])
    return [lines[i] for i in sorted(chosen)]


def _dedup(lines, seen):
    out = []
    for line in lines:
        if line not in seen:
            seen.add(line)
            out.append(line)
    return out


def read_packages(debs_dir, names):
    """Help pages and catalogues of the named packages, keyed for sorted access."""
    pages = {}  # (package, document, page) -> {locale: bytes}
    catalogues = []  # (package, locale, domain, bytes)
    versions = []
    for name in names:
        candidates = sorted(f for f in os.listdir(debs_dir) if f.startswith(name + "_") and f.endswith(".deb"))
        if not candidates:
            raise SystemExit(f"{name}: no .deb in {debs_dir} (run tools/corpus/fetch_sources.sh)")
        deb = debfile.DebPackage(os.path.join(debs_dir, candidates[-1]))
        versions.append((deb.package, deb.version))
        wanted = lambda p: bool(_HELP_PATH.match(p) or _MO_PATH.match(p) or _LANGPACK_PATH.match(p))  # noqa: E731
        for path, data in deb.files(wanted):
            help_match = _HELP_PATH.match(path)
            langpack_match = _LANGPACK_PATH.match(path)
            if help_match:
                locale, document, page = help_match.groups()
                pages.setdefault((deb.package, document, page), {})[locale] = data
            elif langpack_match:
                for domain, strings in read_langpack(data):
                    catalogues.append((deb.package, langpack_match.group(1), domain, strings))
            else:
                locale, domain = _MO_PATH.match(path).groups()
                catalogues.append((deb.package, locale, domain, data))
    catalogues.sort(key=lambda c: c[:3])
    return pages, catalogues, versions


def help_pool(lang, pages, english_by_doc):
    english = lang.tag == "ENG"
    pool = []
    for key in sorted(pages):
        for locale in lang.locales:
            data = pages[key].get(locale)
            if data is None:
                continue
            paragraphs = page_paragraphs(data)
            if not english:
                known = english_by_doc.get(key[:2], set())
                kept = [p for p in paragraphs if p not in known]
                if len(kept) * 3 < len(paragraphs) * 2:
                    continue
                paragraphs = kept
            pool.extend(p for p in paragraphs if textclean.is_prose(p, lang.script, english))
    return pool


def english_words(corpus_dir):
    """Lower-case words of the English corpus text, to spot untranslated strings."""
    words = set()
    for name in ("eng.txt", os.path.join("extra", "eng.txt")):
        path = os.path.join(corpus_dir, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                words.update(re.findall(r"[a-z]+", handle.read().lower()))
    return frozenset(words)


def untranslated(line, english):
    """Whether half the words of a line or more are English (a string left in English)."""
    words = re.findall(r"\w+", line.lower())
    return bool(words) and sum(w in english for w in words) * 2 >= len(words)


def catalogue_pool(lang, catalogues, english_vocabulary=frozenset()):
    """Candidate lines of the catalogues in the language's locales.

    A string with no original beside it (language packs) is refused when half
    of its words or more are in ``english_vocabulary``.
    """
    english = lang.tag == "ENG"
    pool = []
    if english:
        # The English originals are the msgids; each catalogue domain is read once.
        done = set()
        for package, _locale, domain, data in catalogues:
            if (package, domain) in done:
                continue
            done.add((package, domain))
            for msgid, _msgstr in catalogue_entries(data):
                pool.extend(l for l in catalogue_lines(msgid) if textclean.is_prose(l, "Latin", True))
        return pool
    for package, locale, domain, data in catalogues:
        if locale not in lang.locales:
            continue
        for msgid, msgstr in catalogue_entries(data):
            if not msgstr or textclean.normalise(msgstr) == textclean.normalise(msgid):
                continue
            source = set(catalogue_lines(msgid))
            pool.extend(l for l in catalogue_lines(msgstr)
                        if l not in source and textclean.is_prose(l, lang.script)
                        and (msgid or not untranslated(l, english_vocabulary)))
    return pool


def package_list(path):
    """[(package, tags or None)] of the package list file.

    A line is a package name, optionally followed by comma-separated language
    tags: such a package is read for those languages only, so that a source
    added for a new language leaves the text of the others as it was.
    """
    out = []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            fields = line.split("#", 1)[0].split()
            if fields:
                tags = frozenset(fields[1].upper().split(",")) if len(fields) > 1 else None
                out.append((fields[0], tags))
    return out


def for_language(tag, items, limits):
    """The items (tuples led by their package name) that language ``tag`` may read."""
    return [item for item in items if limits.get(item[0]) is None or tag in limits[item[0]]]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debs", required=True, help="directory with the downloaded .deb files")
    parser.add_argument("--packages", default=os.path.join(HERE, "extra_packages.txt"))
    parser.add_argument("--corpus", default=os.path.join("data", "corpus"),
                        help="corpus directory (declarations are read from it, extra/ is written)")
    parser.add_argument("--only", help="comma-separated tags to regenerate (default: all)")
    args = parser.parse_args(argv)

    packages = package_list(args.packages)
    limits = dict(packages)
    pages, catalogues, versions = read_packages(args.debs, [name for name, _ in packages])
    english_by_doc = {}
    for (package, document, page), by_locale in sorted(pages.items()):
        if "C" in by_locale:
            english_by_doc.setdefault((package, document), set()).update(page_paragraphs(by_locale["C"]))

    vocabulary = english_words(args.corpus)
    out_dir = os.path.join(args.corpus, "extra")
    os.makedirs(out_dir, exist_ok=True)
    only = set(args.only.upper().split(",")) if args.only else None
    for lang in languages.LANGUAGES:
        if only and lang.tag not in only:
            continue
        with open(os.path.join(args.corpus, lang.tag.lower() + ".txt"), encoding="utf-8") as handle:
            declaration = handle.read().splitlines()
        seen = set(declaration)
        own_pages = {key: value for key, value in pages.items() if for_language(lang.tag, [key], limits)}
        helps = _dedup(help_pool(lang, own_pages, english_by_doc), seen)
        cats = _dedup(catalogue_pool(lang, for_language(lang.tag, catalogues, limits), vocabulary), seen)
        extra = TOTAL_CHARS - sum(map(len, declaration))
        help_total = sum(map(len, helps))
        cat_total = sum(map(len, cats))
        help_budget = min(help_total, max(int(extra * HELP_SHARE), extra - cat_total))
        chosen = sample(helps, help_budget)
        chosen += sample(cats, extra - sum(map(len, chosen)))
        path = os.path.join(out_dir, lang.tag.lower() + ".txt")
        with open(path, "w", encoding="utf-8", newline="\n") as handle:
            handle.write("".join(line + "\n" for line in chosen))
        print(f"{lang.tag}: help {help_total} catalogue {cat_total} available; "
              f"wrote {len(chosen)} lines, {sum(map(len, chosen))} characters")

    with open(os.path.join(args.corpus, "SOURCES.tsv"), "w", encoding="utf-8", newline="\n") as handle:
        handle.write("package\tversion\n")
        for package, version in versions:
            handle.write(f"{package}\t{version}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""What the shipped statistics files are made of: manifest pairs and collection policy.

Shared by tools/models/build_models.py (which trains the models) and
tools/evaluate (which measures them), so that both see the same pairs, the
same encoder and the same policy.
"""

import collections
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

from tools.corpus import corpus
from tools.corpus import encode

MANIFEST = encode.MANIFEST

# ------------------------------------------------------------------ policy
#
# How each script's training text is collected.  This table is the one place
# that decides it; the tuning table of docs/accuracy.md (from
# tools/models/tuning.md) records the measurements behind it.
#
# spaces       True: the /ignore file holds the control bytes 0x01-0x1F only,
#              so the space byte is counted and the n-grams see word starts
#              and ends (" de", "en ").  False: the tool's default ignore set
#              0x01-0x20 (space ignored), or, for a charset whose white space
#              lies outside 0x01-0x20 (EBCDIC), that charset's white-space
#              bytes.  Measured: counting spaces for Latin raises "both right"
#              on 100-byte samples (91.0 -> 93.4 %) but lowers it on 1 KB and
#              more (95.6 -> 94.0 %): the space entries favour the models
#              whose text has the shortest, most repeated words (Irish texts
#              went to Scottish Gaelic); the 100-byte target is met without
#              them, so no script counts spaces.
# threshold    /threshold in percent: a sequence enters the model only when its
#              count reaches this share of the training text's size (halved
#              for pairs, a third for triples), and the frequencies are shares
#              of what is kept.  Larger values make smaller models and a
#              faster /detect, but cut the rare letters that tell close
#              charsets apart and, cutting unevenly, shift the frequencies of
#              the charset variants of a language apart (charset right on
#              1 KB and more, with gaps: 0.02 % 95.3, 0.01 % 96.2, the tool's
#              default 0.003 % 96.6, 0.001 % 96.7; with marks: 0.003 % 96.4,
#              0.001 % 98.2).  0.001 keeps every sequence of a 150 KB text,
#              about 1.5 million entries in all, and /detect of 10 KiB still
#              takes about 30 ms with them.
# unencodable  what becomes of a character that the charset cannot encode even
#              after folding, see UNENCODABLE below.  The score is a sum of
#              frequencies, so the variant that counts fewer sequences has
#              larger frequencies everywhere and wins its neighbours' texts
#              even when they hold the letters where the two differ.  Keeping
#              the rest of the word ("gap" rather than "drop": charset right
#              on 1 KB and more 95.7 -> 96.6 %) narrows that; holding the
#              character's place with a mark, so that every variant counts
#              the same sequences, removes it ("mark": 96.7 -> 98.1 %).
#              Arabic keeps gaps: DOS-864 puts most of its letter forms at
#              the bytes where ISO-8859-6 has the letter, and with marks for
#              the letters it lacks it lost its own texts to ISO-8859-6
#              (Arabic charset right on 1 KB and more 100 -> 94 %).
# balance      True: the models of a language are scaled down so that each
#              scores its own kind of text alike, see BALANCE_TARGET below.
#              The score is a sum of frequencies, so a model whose text
#              repeats a few sequences (short, often repeated words) has large
#              frequencies everywhere and wins the texts of its neighbours:
#              Scottish Gaelic (self-score 0.343) took Irish (0.234),
#              Slovenian (0.193) took Czech (0.122) and Slovak (0.134),
#              Macedonian (0.217) took Bulgarian (0.196) and Serbian (0.186)
#              on text of other kinds than the training corpus.  Scaling each
#              language's models to the same self-score makes the score a
#              cosine between text and model.
Policy = collections.namedtuple("Policy", "spaces threshold unencodable balance")

POLICY = {
    "Latin": Policy(spaces=False, threshold=0.001, unencodable="mark", balance=True),
    "Cyrillic": Policy(spaces=False, threshold=0.001, unencodable="mark", balance=True),
    "Greek": Policy(spaces=False, threshold=0.001, unencodable="mark", balance=True),
    "Hebrew": Policy(spaces=False, threshold=0.001, unencodable="mark", balance=True),
    "Arabic": Policy(spaces=False, threshold=0.001, unencodable="gap", balance=True),
    "Thai": Policy(spaces=False, threshold=0.001, unencodable="mark", balance=True),
}


def parse_overrides(items):
    """{script: Policy} from "SCRIPT.field=value" strings (SCRIPT may be "*").

    For measuring a change without editing the table.
    """
    policy = dict(POLICY)
    for item in items or ():
        key, _, value = item.partition("=")
        script, _, field = key.partition(".")
        if field not in Policy._fields or not value:
            raise ValueError(f"bad policy override {item!r} (want SCRIPT.FIELD=VALUE, FIELD one of "
                             f"{', '.join(Policy._fields)})")
        if field in ("spaces", "balance"):
            parsed = value.lower() in ("1", "true", "yes")
        elif field == "unencodable":
            if value not in UNENCODABLE:
                raise ValueError(f"{item!r}: unencodable is one of {', '.join(UNENCODABLE)}")
            parsed = value
        else:
            parsed = float(value)
        scripts = list(policy) if script == "*" else [script]
        for name in scripts:
            if name not in policy:
                raise ValueError(f"unknown script {name!r} in {item!r}")
            policy[name] = policy[name]._replace(**{field: parsed})
    return policy


# ------------------------------------------------------------------- pairs

Pair = collections.namedtuple("Pair", "tag charset id script")


def manifest_rows(manifest=MANIFEST):
    return encode.load_manifest(manifest)


def all_pairs(manifest=MANIFEST):
    """Every (language, charset) pair of the manifest, in manifest order."""
    return [Pair(tag, row["charset"], row["id"], row["script"])
            for row in manifest_rows(manifest) for tag in row["languages"]]


def languages(manifest=MANIFEST):
    """The language tags of the manifest, in order of first appearance."""
    seen = {}
    for pair in all_pairs(manifest):
        seen.setdefault(pair.tag, None)
    return list(seen)


def dat_name(charset, tag):
    """The file name /collect writes: "<charset primary name>.<TAG>.dat"."""
    return f"{charset}.{tag[:4].upper()}.dat"


# ------------------------------------------------------------ ignore bytes

DEFAULT_IGNORED = bytes(range(0x01, 0x21))  # the tool's own default set


def ignore_bytes(charset, spaces, manifest=MANIFEST):
    """The bytes of the /ignore file for ``charset``, or None for the tool's default.

    ``spaces``: whether the space byte is to be counted.
    """
    white = encode.whitespace_bytes(charset, manifest)
    space = encode.codec_for(charset, manifest).byte(" ")[0]
    if all(0x01 <= b <= 0x20 for b in white):
        # ASCII-based: the default set already is all control bytes and space.
        return bytes(range(0x01, 0x20)) if spaces else None
    # EBCDIC and the like: the charset's own white space.
    return bytes(b for b in white if not (spaces and b == space))


# ------------------------------------------------------------ training text

# What becomes of a character that the charset cannot encode (after folding):
#   drop  the whole word is left out (encode.encode_text);
#   gap   the character becomes byte 0, which /collect never counts;
#   mark  the character becomes the charset's DEL byte, counted like a letter
#         but never met in real text.
UNENCODABLE = ("drop", "gap", "mark")


def _marked_word(word, codec, mark):
    """(bytes of a word whose unencodable characters become ``mark``, number of marks)."""
    folded = encode.fold_word(word, codec)
    if folded is not None:
        return codec.encode(folded), 0
    out = []
    marks = 0
    segment = ""
    for ch in word + "\x00":
        if ch != "\x00" and encode.fold_word(ch, codec) is not None:
            segment += ch
            continue
        if segment:
            folded = encode.fold_word(segment, codec)
            out.append(codec.encode(folded) if folded is not None else mark * len(segment))
            marks += 0 if folded is not None else len(segment)
            segment = ""
        if ch != "\x00":
            out.append(mark)
            marks += 1
    return b"".join(out), marks


def training_bytes(text, charset, unencodable="drop", manifest=MANIFEST):
    """The training text of a pair in its charset, see UNENCODABLE.

    A line is left out when more than half of its characters cannot be encoded.
    """
    codec = encode.codec_for(charset, manifest)
    if unencodable == "drop":
        return encode.encode_text(text, codec, manifest)
    mark = b"\x00" if unencodable == "gap" else codec.byte("\x7f")
    newline = codec.encode("\n")
    space = codec.encode(" ")
    out = []
    for line in text.splitlines():
        words = [w for w in line.split(" ") if w]
        if not words:
            continue
        encoded = [_marked_word(w, codec, mark) for w in words]
        if sum(n for _, n in encoded) * 2 > sum(len(w) for w in words):
            continue
        out.append(space.join(data for data, _ in encoded) + newline)
    return b"".join(out)


# ----------------------------------------------------------------- balance
#
# The weighted self-score of a model, sum over its three tables of weight times
# the squared frequencies (default weights 1, 50, 500), is the score per
# position that it gives a text with exactly its own frequencies.  With
# balance, the training text of every model of a language starts with a line
# of marks (the charset's DEL byte, never met in real text): the marks are
# counted like any sequence, so they raise the totals that every frequency is
# divided by and scale the model down, by as much as it takes to bring the
# self-score of the language's first model down to BALANCE_TARGET.  Every
# charset of the language gets the same line, so its models keep the same
# totals and still tie on a text they read alike.  The /threshold is scaled
# by the same factor as the text's size, so that the rare sequences that
# tell close charsets apart are kept as before.  The target lies just below
# the smallest self-score of the corpus (Czech, 0.122), so no model grows.
BALANCE_TARGET = 0.12
WEIGHTS = (1.0, 50.0, 500.0)


def thresholds(size, percent):
    """The three count thresholds /collect derives from a text size and /threshold."""
    fraction = float(threshold_text(percent)) / 100
    return (int(size * fraction), int((size * 0.5) * fraction), int((size / 3.0) * fraction))


def sequence_counts(data, ignored):
    """Counts of the single bytes, pairs and triples that /collect counts in ``data``.

    ``ignored`` is the set of ignored byte values (byte 0 always is).
    """
    counts = (collections.Counter(), collections.Counter(), collections.Counter())
    stop = set(ignored) | {0}
    for p in range(len(data) - 4):
        a, b, c = data[p], data[p + 1], data[p + 2]
        if a in stop:
            continue
        counts[0][a] += 1
        if b in stop:
            continue
        counts[1][a | b << 8] += 1
        if c in stop:
            continue
        counts[2][a | b << 8 | c << 16] += 1
    return counts


def _key_holds(key, length, byte):
    return any((key >> (8 * i)) & 0xFF == byte for i in range(length))


class Balance:
    """How many marks bring a training text's self-score down to a target."""

    def __init__(self, data, ignored, percent, mark):
        self.size = len(data)
        self.percent = percent
        self.mark = mark
        self.counts = sequence_counts(data, ignored)

    def _padded(self, marks):
        """(totals of the three tables, thresholds) with a line of ``marks`` marks in front."""
        size = self.size + (marks + 1 if marks else 0)
        limits = thresholds(size, self.scaled_percent(marks))
        totals = []
        running = 0
        for n in range(3):
            running += sum(c for c in self.counts[n].values() if c >= limits[n])
            running += max(0, marks - n)
            totals.append(running)
        return totals, limits

    def scaled_percent(self, marks):
        """The /threshold for the padded text: the same counts as without the marks."""
        if not marks:
            return self.percent
        return self.percent * self.size / (self.size + marks + 1)

    def self_score(self, marks=0):
        """Weighted self-score of the model of the text with ``marks`` marks in front.

        Sequences holding a mark are left out: no real text meets them.
        """
        totals, limits = self._padded(marks)
        result = 0.0
        for n in range(3):
            if not totals[n]:
                continue
            squares = sum(c * c for key, c in self.counts[n].items()
                          if c >= limits[n] and not _key_holds(key, n + 1, self.mark))
            result += WEIGHTS[n] * squares / (totals[n] * totals[n])
        return result

    def marks_for(self, target=BALANCE_TARGET):
        """The fewest marks that bring the self-score to ``target`` or below (0 if it is)."""
        if self.self_score(0) <= target:
            return 0
        low, high = 0, max(1, self.size)
        while self.self_score(high) > target:
            high *= 2
        while high - low > 1:
            middle = (low + high) // 2
            if self.self_score(middle) > target:
                low = middle
            else:
                high = middle
        return high


def padding(charset, marks, manifest=MANIFEST):
    """The line of marks that goes in front of a training text (empty for none)."""
    if not marks:
        return b""
    codec = encode.codec_for(charset, manifest)
    return codec.byte("\x7f") * marks + codec.encode("\n")


def ignored_set(charset, spaces, manifest=MANIFEST):
    """The byte values /collect ignores with the /ignore file of ``ignore_bytes``."""
    ignore = ignore_bytes(charset, spaces, manifest)
    return set(DEFAULT_IGNORED if ignore is None else ignore)


# ----------------------------------------------------------------- running

def threshold_text(percent):
    """A /threshold value in plain decimal notation (the tool reads no exponent)."""
    return f"{percent:.6f}".rstrip("0").rstrip(".") or "0"


def collect(tool, workdir, sample_path, pair, policy, ignore_path=None, percent=None):
    """Runs ``tool /collect`` in ``workdir``; returns the path of the .dat written.

    ``percent`` replaces the policy's /threshold (for a balanced text).
    Raises RuntimeError when the tool fails or the file does not appear.
    """
    target = os.path.join(workdir, dat_name(pair.charset, pair.tag))
    if os.path.exists(target):
        os.unlink(target)
    command = [tool, "/collect", sample_path, "/charset", pair.charset, "/language", pair.tag,
               "/threshold", threshold_text(policy.threshold if percent is None else percent)]
    if ignore_path is not None:
        command += ["/ignore", ignore_path]
    result = subprocess.run(command, cwd=workdir, capture_output=True, check=False)
    if result.returncode != 0 or not os.path.isfile(target):
        raise RuntimeError(f"{' '.join(command)} (in {workdir}): exit {result.returncode}, "
                           f"{'no ' if not os.path.isfile(target) else ''}{os.path.basename(target)}; "
                           f"output: {result.stdout.decode('utf-8', 'replace').strip()}")
    return target


def dat_entries(path):
    """The number of entries of a statistics file (from its header)."""
    with open(path, "rb") as handle:
        header = handle.read(16)
    if len(header) < 16 or header[:4] != b"STAT":
        raise ValueError(f"{path} is not a statistics file")
    return int.from_bytes(header[12:16], "little")


def dat_tables(path):
    """The three tables (single bytes, pairs, triples) of a statistics file as {key: frequency}."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:4] != b"STAT":
        raise ValueError(f"{path} is not a statistics file")
    tables = []
    offset = 16
    for _ in range(3):
        magic, _flags, count = struct.unpack_from("<4sII", data, offset)
        if magic != b"STBL":
            raise ValueError(f"{path}: block {len(tables)} does not start with STBL")
        offset += 12
        tables.append(dict(struct.iter_unpack("<Id", data[offset:offset + 12 * count])))
        offset += 12 * count
    return tables

"""Write the sample and the golden digests that hold the C++ charset encoder to the training encoder.

tests/charset/encoder_sample.txt is a UTF-8 text: lines written to reach the
encoder's corners (folds, marks, dropped lines, Arabic shaping, Vietnamese
tone marks, format characters, a NUL), then the first held-out lines of every
language of data/models.tsv.  tests/charset/encoder_golden.txt gives, for
every charset of the manifest, the length and the 64-bit FNV-1a digest of
modelset.training_bytes(sample, charset, policy) -- the bytes the models were
trained on.  tests/charset/charset_encoder_test.cc encodes the sample with
charset/charset_encoder.cc and must find the same; the tool tests check that
this file is current.

    python3 -m tools.models.encoder_golden           # rewrite both files
    python3 -m tools.models.encoder_golden --check   # exit 1 when out of date
"""

import argparse
import os
import sys

from tools.models import modelset
from tools.corpus import corpus

TESTS = os.path.join(modelset.ROOT, "tests", "charset")
SAMPLE = os.path.join(TESTS, "encoder_sample.txt")
GOLDEN = os.path.join(TESTS, "encoder_golden.txt")
LINES_PER_LANGUAGE = 4

CORNERS = [
    "\u201cQuoted\u201d \u2018text\u2019 \u2013 a dash\u2014and\u2026 more\u00a0words\u202fhere",
    "Stra\u00dfe \u00e4\u00f6\u00fc caf\u00e9 na\u00efve \u0153uvre \u20ac5 \u0160koda \u0219i \u021b",
    "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u0423\u043a\u0440\u0430\u0457\u043d\u0430 \u0491\u0430\u043d\u043e\u043a \u02bc",
    "mixed Latin \u0434\u043e\u043c and \u03c3\u03c0\u03af\u03c4\u03b9 in one line of mostly Latin words",
    "\u0434\u043e\u043c \u03c3\u03c0\u03af\u03c4\u03b9 \u05d1\u05d9\u05ea \u0e1a\u0e49\u0e32\u0e19 x",
    "half\u0434\u043e\u043c\u03c3 w\u00f6rd\u0434 \u0434\u00e4\u0434 ab\u0434cd\u03c3ef",
    "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645 \u0644\u0627 \u0628\u0640\u0628 \u06a9\u062a\u0627\u0628 \u06cc\u06a9 \u0641\u064e\u0639\u064e\u0644\u064e \u0622\u0645\u0646",
    "\u06a9\u0627\u0631 \u06cc\u06d4 \u0627\u0631\u062f\u0648\u060c \u067e\u0627\u06a9\u0633\u062a\u0627\u0646 \u0679\u06be\u06cc\u06a9",
    "Vi\u1ec7t Nam \u0111\u1eb9p l\u1eafm, ti\u1ebfng Vi\u1ec7t c\u00f3 d\u1ea5u",
    "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd \ufb2a\u05dc\u05d5\u05dd \u05be \u05f3\u05f4",
    "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e07\u0e48\u0e32\u0e22",
    "\u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5 \u03ba\u03cc\u03c3\u03bc\u03b5; \u037e \u0386\u03b8\u03ae\u03bd\u03b1",
    "zero\u200bwidth\u200d joiner \u2060 soft\u00adhyphen \ufeffmark",
    "a\u0000b \u4e2d\u6587\u5b57 \U0001f600 tab\there  two  spaces ",
    "",
    "   ",
    "\u4e2d\u6587 \u5b57 only marks here",
    "line one\r\nline two\rline three\u2028line four\x0bfive\x85six",
]


def sample_text():
    lines = list(CORNERS)
    for tag in modelset.languages():
        held = [line for line in corpus.heldout_text(tag).splitlines() if line.strip()]
        lines.extend(held[:LINES_PER_LANGUAGE])
    return "\n".join(lines) + "\n"


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def golden(text):
    rows = []
    for row in sorted(modelset.manifest_rows(), key=lambda r: r["id"]):
        rule = modelset.POLICY[row["script"]]
        data = modelset.training_bytes(text, row["charset"], rule.unencodable)
        rows.append(f"{row['id']}\t{len(data)}\t{fnv1a64(data):016x}\t{row['charset']}\n")
    return ("# charset id, length and FNV-1a 64 digest of the training encoder's bytes of\n"
            "# encoder_sample.txt; written by tools/models/encoder_golden.py\n" + "".join(rows))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args(argv)
    text = sample_text()
    wanted = {SAMPLE: text, GOLDEN: golden(text)}
    for path, content in wanted.items():
        if args.check:
            with open(path, encoding="utf-8", newline="") as handle:
                if handle.read() != content:
                    print(f"{path} is out of date: run python3 -m tools.models.encoder_golden", file=sys.stderr)
                    return 1
        else:
            with open(path, "w", encoding="utf-8", newline="") as handle:
                handle.write(content)
    return 0


if __name__ == "__main__":
    sys.exit(main())

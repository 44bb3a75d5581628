"""Tests of the real-world development set: skeletons, generator and its evaluation run.

    python3 -m unittest discover -s tools/models/tests -t .
"""

import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

from tools.models import evaluation
from tools.models import modelset
from tools.models import realworld
from tools.models import samples
from tools.corpus import encode

from tools.corpus import extract_skeletons

# Pairs of every kind of encoder path: plain Latin, EBCDIC, Cyrillic, Greek,
# Thai (no spaces between words), decomposed Vietnamese, shaped Arabic, a
# table charset and a left-out (byte-identical) pair.
PAIRS = [("DEU", "ISO-8859-1"), ("FRA", "EBCDIC-500"), ("RUS", "KOI8-R"), ("ELL", "DOS-737"),
         ("THA", "ISO-8859-11"), ("VIE", "Windows-1258"), ("URD", "CP1006"), ("ARA", "DOS-864"),
         ("ISL", "NeXT"), ("RUS", "KOI8-U")]


def pair(tag, charset):
    return next(p for p in modelset.all_pairs() if p.tag == tag and p.charset == charset)


def unescape(text, kind):
    if kind.endswith("po"):
        return text.replace('\\"', '"').replace("\\\\", "\\")
    if kind.endswith("html") or kind.endswith("feed"):
        return html.unescape(text)
    return text


class SkeletonTest(unittest.TestCase):
    OUTSIDE_TAGS = re.compile(r"<!--.*?-->|<(script|style)\b.*?</\1\s*>|<!\[CDATA\[.*?\]\]>|<[^>]*>",
                              re.S | re.I)

    def test_skeletons_hold_markup_and_no_prose(self):
        found = realworld.skeletons()
        self.assertGreaterEqual(len(found), 5)
        for name, text in found:
            with self.subTest(name):
                self.assertTrue(text.isascii())
                self.assertRegex(text, r"(?is)<head.*<title>.*</head>.*<body")
                self.assertIn("{{T:", text)
                outside = self.OUTSIDE_TAGS.sub(" ", realworld.SLOT_MARK.sub(" ", text))
                letters = re.findall(r"[^\W\d_]+", html.unescape(outside))
                self.assertEqual(letters, [])
                for comment in re.findall(r"<!--(.*?)-->", text, re.S):
                    self.assertLessEqual(len(re.findall(r"[^\W\d_]+", comment)),
                                         extract_skeletons.COMMENT_WORDS, comment)
                for value in re.findall(r"\s(?:title|alt|summary)=\"([^\"]*)\"", text):
                    self.assertRegex(value, r"^(\{\{A:\d+\}\})?[^A-Za-z]*$")

    def test_a_trimmed_head_keeps_its_essential_tags_and_closes_what_it_opens(self):
        for name, text in realworld.skeletons():
            head = text[:re.search(r"<body[^>]*>", text, re.I).end()]
            for budget in (0, 300, 900, 2500, len(head)):
                trimmed = realworld._trim_head(head, budget).lower()
                with self.subTest(name=name, budget=budget):
                    # Over the budget only by the essential tags and the text between tags.
                    essential = sum(len(unit) for unit in
                                    (m.group(0) for m in realworld.HEAD_UNIT.finditer(head))
                                    if not unit.startswith("<")
                                    or realworld.ESSENTIAL_HEAD.search(unit))
                    self.assertLessEqual(len(trimmed), budget + essential)
                    for tag in ("style", "script", "head"):
                        self.assertEqual(trimmed.count("<" + tag), trimmed.count("</" + tag))
                    self.assertIn("<title>", trimmed)
                    self.assertIn("<body", trimmed)

    def test_extraction_keeps_markup_and_takes_text_out(self):
        page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                "<title>Getting Started</title>\n<style>/* Default font */ body { margin: 0 }"
                "</style>\n<script>var a = \"x < y\";</script></head>\n"
                "<body class=\"x\"><!-- end of the header part of the page -->"
                "<a href=\"https://example.org/a?b=1&amp;c=2\" title=\"Next page\">Next</a>"
                " &raquo; <p>Caf\u00e9 &amp; more \u00b6</p>\n<img alt=\"Logo\" src=\"l.png\"/>"
                "<!-- top --></body></html>")
        skeleton = extract_skeletons.skeleton(page)
        self.assertEqual(
            skeleton,
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{{T:15}}</title>\n"
            "<style> body { margin: 0 }</style>\n<script>var a = \"x < y\";</script></head>\n"
            "<body class=\"x\"><!-- --><a href=\"https://example.org/a?b=1&amp;c=2\" "
            "title=\"{{A:9}}\">{{T:4}}</a> &raquo; <p>{{T:13}}</p>\n"
            "<img alt=\"{{A:4}}\" src=\"l.png\"/><!-- top --></body></html>")


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.samples = {key: realworld.samples_for(pair(*key)) for key in PAIRS}

    def test_every_kind_and_a_sample_count_per_pair(self):
        for key, items in self.samples.items():
            self.assertEqual(len(items), sum(realworld.PER_PAIR.values()), key)
            self.assertEqual({s.kind for s in items}, set(realworld.KINDS))

    def test_deterministic_whatever_the_hash_seed(self):
        code = ("import hashlib; from tools.models import modelset, realworld; "
                "p = [x for x in modelset.all_pairs() if (x.tag, x.charset) == ('ELL', 'DOS-737')];"
                "print(hashlib.sha256(b''.join(s.data for s in realworld.samples_for(p[0])))"
                ".hexdigest())")
        digests = set()
        for seed in ("1", "2"):
            env = dict(os.environ, PYTHONHASHSEED=seed)
            digests.add(subprocess.run([sys.executable, "-c", code], env=env, cwd=modelset.ROOT,
                                       check=True,
                                       capture_output=True, text=True).stdout.strip())
        here = hashlib.sha256(b"".join(s.data for s in self.samples[("ELL", "DOS-737")]))
        self.assertEqual(digests, {here.hexdigest()})

    def test_ascii_share_and_size_ranges(self):
        everything = [s for items in self.samples.values() for s in items]
        for sample in everything:
            self.assertGreaterEqual(sample.share, 0.45, sample.kind)
            self.assertLessEqual(sample.share, 0.995, sample.kind)
            self.assertEqual(sample.share, realworld.ascii_share(sample.segments))
            if sample.kind.startswith("short-"):
                self.assertTrue(60 <= len(sample.data) <= 400, (sample.kind, len(sample.data)))
            else:
                self.assertTrue(700 <= len(sample.data) <= 10000, (sample.kind, len(sample.data)))
            for segment in sample.segments:
                if not segment.prose:
                    self.assertTrue(segment.text.isascii(), segment.text)
        shares = [s.share for s in everything]
        self.assertLess(min(shares), 0.55)
        self.assertGreater(max(shares), 0.9)
        self.assertEqual({realworld.band_name(x) for x in shares}, set(realworld.band_names()))

    def test_samples_decode_to_their_text_with_held_out_prose(self):
        for (tag, charset), items in self.samples.items():
            lines = samples.encodable_lines(modelset.corpus.heldout_text(tag),
                                            encode.codec_for(charset))
            heldout = " ".join(lines)
            decoder = encode.codec_for(charset)
            for sample in items:
                with self.subTest(tag=tag, charset=charset, kind=sample.kind):
                    text = "".join(s.text for s in sample.segments)
                    if charset == "DOS-864":  # its byte 0x25 reads as the Arabic percent sign
                        text = text.replace("%", "\u066a")
                    self.assertEqual(decoder.decode(sample.data), text)
                    prose = [s.text for s in sample.segments if s.prose]
                    self.assertTrue(prose)
                    for piece in prose:
                        self.assertIn(unescape(piece, sample.kind), heldout)

    def test_phrases_keep_whole_words(self):
        prose = realworld.Prose(["alpha beta gamma", "delta epsilon"])
        rng = realworld.random.Random(3)
        for length in range(0, 30):
            phrase = prose.phrase(rng, length)
            self.assertLessEqual(len(phrase), length)
            self.assertTrue(set(phrase.split()) <= {"alpha", "beta", "gamma", "delta", "epsilon"})
        self.assertEqual(prose.phrase(rng, 3), "")  # no word is that short


class EvaluateRunTest(unittest.TestCase):
    """tools/evaluate on the real-world set with a stand-in for the tool."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_robust_ranking_passes_its_option_and_reports_every_sample(self):
        calls = os.path.join(self.dir, "calls")
        tool = os.path.join(self.dir, "fake")
        with open(tool, "w", encoding="ascii") as handle:
            handle.write(f"#!/bin/sh\necho \"$*\" >> {calls}\n"
                         "echo 'Found 1 dat files...'\n"
                         "echo 'Detected:      ISO-8859-1 (ISL) with 100.0000%'\n"
                         "echo 'Detected:    Windows-1252 (ENG) with  99.0000%'\n")
        os.chmod(tool, 0o755)
        models = os.path.join(self.dir, "models")
        os.makedirs(models)
        with open(os.path.join(models, "ISO-8859-1.ISL.dat"), "wb") as handle:
            handle.write(b"STAT" + bytes(12))
        out = os.path.join(self.dir, "results.json")
        result = subprocess.run(
            [os.path.join(modelset.ROOT, "tools", "evaluate"), "--set",
             "realworld", "--ranking", "robust", "--tool", tool, "--models", models,
             "--languages", "isl", "--json", out], capture_output=True, text=True, check=True)
        with open(calls, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        isl = [p for p in modelset.all_pairs() if p.tag == "ISL"]
        self.assertEqual(len(lines), len(isl) * sum(realworld.PER_PAIR.values()))
        self.assertTrue(all(line.startswith("/detect ") and line.endswith(" /robust")
                            for line in lines))
        with open(out, encoding="utf-8") as handle:
            rows = json.load(handle)["results"]
        self.assertEqual(len(rows), len(lines))
        self.assertEqual({r["ranking"] for r in rows}, {"robust"})
        self.assertTrue(all(r["language_ok"] for r in rows))
        by_charset = {}
        for row in rows:
            by_charset.setdefault(row["charset"], set()).add(row["charset_ok"])
        self.assertEqual(by_charset["ISO-8859-1"], {True})
        self.assertEqual(by_charset["EBCDIC-37"], {False})  # no EBCDIC text reads as Latin-1
        self.assertIn("real-world set, robust ranking:", result.stdout)
        self.assertIn("EBCDIC-37 (ISL) -> ISO-8859-1 (ISL): 15", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "accuracy.md")))


if __name__ == "__main__":
    unittest.main()

"""Speed of kestoanalyzer /detect on a 1 MiB UTF-8 text against the same text in a single-byte charset.

    bench/unicode/run [--tool PATH] [--models DIR] [--runs N]

A Unicode text is written in each model's charset before it is scored, so
it costs more per character than a single-byte text.  This builds 1 MiB of
UTF-8 from held-out corpus text (German, Russian; repeated to size, cut at a
space) and the same characters in ISO-8859-1 and Windows-1251, runs /detect
on each N times, alternating, against the full set of shipped statistics
files, and prints the median wall time and peak resident memory of each and
the ratio UTF-8 / single-byte (target: at most 1.5).  Not a test: the
figures depend on the machine and its load.

Uses the timing of bench/detect/run (GNU time for the peak memory).
"""

import os
import shutil
import statistics
import sys
import tempfile

from tools.bench import detect as bench
from tools.corpus import corpus, encode

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

TEXTS = (("DEU", "ISO-8859-1", "latin_1"), ("RUS", "Windows-1251", "cp1251"))
SIZE = 1024 * 1024
TARGET_RATIO = 1.5


def texts_of(tag, charset, codec):
    """(1 MiB of UTF-8, the same characters in ``charset``)."""
    text = encode.encode_text(corpus.heldout_text(tag), charset).decode(codec)
    whole = (text * (SIZE // len(text.encode("utf-8")) + 2)).encode("utf-8")
    cut = whole.rfind(b" ", 0, SIZE)
    utf8 = whole[:cut + 1]
    return utf8, utf8.decode("utf-8").encode(codec)


def main(argv=None):
    parser, args = bench.parse_arguments(argv, __doc__, 7,
                                         "directory of the .dat files (default: the release build's)")
    tool = os.path.abspath(args.tool or os.path.join(ROOT, "build", "release", "app",
                                                     "kestoanalyzer"))
    models = args.models or os.path.join(ROOT, "build", "release", "models")
    if not bench.ensure(bench.GNU_TIME, "time"):
        parser.error(f"{bench.GNU_TIME} is missing (Debian package time)")
    scratch = tempfile.mkdtemp(prefix="kesto-unicode-bench-")
    try:
        work = os.path.join(scratch, "run")
        os.makedirs(work)
        for name in os.listdir(models):
            if name.lower().endswith(".dat"):
                shutil.copyfile(os.path.join(models, name), os.path.join(work, name))
        report = os.path.join(scratch, "time.txt")
        print(f"kestoanalyzer /detect, medians of {args.runs} runs (whole process)")
        print(f"{'text':<30} {'bytes':>9} {'ms':>8} {'peak MiB':>9}")
        ratios = []
        for tag, charset, codec in TEXTS:
            medians = []
            for label, data in zip(("UTF-8", charset), texts_of(tag, charset, codec)):
                path = os.path.join(scratch, f"{tag}-{label}.txt")
                with open(path, "wb") as handle:
                    handle.write(data)
                medians.append((label, path, len(data)))
            runs = {path: [] for _, path, _ in medians}
            for _ in range(args.runs):
                for _, path, _ in medians:
                    runs[path].append(bench.measure([tool, "/detect", path], work, report))
            times = []
            for label, path, size in medians:
                ms = statistics.median(t for t, _, _ in runs[path]) * 1000
                mib = statistics.median(m for _, _, m in runs[path]) / 1024
                times.append(ms)
                print(f"{tag + ' ' + label:<30} {size:9d} {ms:8.1f} {mib:9.1f}")
            ratios.append((tag, times[0] / times[1]))
        print()
        for tag, ratio in ratios:
            verdict = "met" if ratio <= TARGET_RATIO else "NOT met"
            print(f"{tag}: UTF-8 / single-byte = {ratio:.2f} (target {TARGET_RATIO}: {verdict})")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""Throughput of kestoanalyzer /batch against one process per text.

    bench/batch/run [--tool PATH] [--models DIR] [--texts N] [--size BYTES] [--processes K]

Cuts N texts of BYTES bytes (default 1,000 of 1 KiB) from held-out corpus
text in five languages and charsets, then times

  - one `kestoanalyzer /detect TEXT /top 1` process per text, for K of the
    texts (default 200; the rate is per text, so K only sets the precision);
  - one `kestoanalyzer /batch LIST /top 1` run over all N texts;

both against the same statistics files (by default the release build's
build/release/models, named with /models), and prints texts per second of
each and their ratio.  It also checks that the batch run's report of every
timed text is the one its own process printed.  Not a test: the figures
depend on the machine and its load.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

from tools.corpus import corpus, encode

TEXTS = (("DEU", "ISO-8859-1"), ("RUS", "Windows-1251"), ("FRA", "ISO-8859-15"),
         ("ELL", "ISO-8859-7"), ("CES", "ISO-8859-2"))
TARGET_RATIO = 10.0


def cut_texts(count, size):
    """``count`` texts of ``size`` bytes, taken in turn from each language."""
    sources = [encode.encode_text(corpus.heldout_text(tag), charset) for tag, charset in TEXTS]
    texts = []
    for i in range(count):
        source = sources[i % len(sources)]
        span = max(1, len(source) - size)
        start = (i // len(sources)) * 7919 % span
        texts.append((source * 2)[start:start + size])
    return texts


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "release", "app",
                                                       "kestoanalyzer"))
    parser.add_argument("--models", default=os.path.join(ROOT, "build", "release", "models"))
    parser.add_argument("--texts", type=int, default=1000)
    parser.add_argument("--size", type=int, default=1024)
    parser.add_argument("--processes", type=int, default=200)
    args = parser.parse_args(argv)
    tool, models = os.path.abspath(args.tool), os.path.abspath(args.models)
    if not os.access(tool, os.X_OK):
        parser.error(f"no executable {tool} (build the release preset, or give --tool)")
    dat = [n for n in os.listdir(models) if n.lower().endswith(".dat")]
    if not dat:
        parser.error(f"no statistics files in {models}")

    scratch = tempfile.mkdtemp(prefix="kesto-batch-bench-")
    try:
        paths = []
        for i, text in enumerate(cut_texts(args.texts, args.size)):
            path = os.path.join(scratch, f"text{i:05}.txt")
            with open(path, "wb") as handle:
                handle.write(text)
            paths.append(path)
        listing = os.path.join(scratch, "list.txt")
        with open(listing, "w", encoding="ascii") as handle:
            handle.write("".join(p + "\n" for p in paths))
        print(f"{args.texts} texts of {args.size} bytes, {len(dat)} statistics files in {models}")

        timed = paths[:max(1, min(args.processes, len(paths)))]
        single = {}
        start = time.perf_counter()
        for path in timed:
            result = subprocess.run([tool, "/detect", path, "/top", "1", "/models", models],
                                    cwd=scratch, capture_output=True, check=True)
            single[path] = result.stdout
        per_process = len(timed) / (time.perf_counter() - start)

        start = time.perf_counter()
        result = subprocess.run([tool, "/batch", listing, "/top", "1", "/models", models],
                                cwd=scratch, capture_output=True, check=True)
        batch = len(paths) / (time.perf_counter() - start)

        lines = result.stdout.split(b"\n")
        records = {lines[k][len(b'Text: "'):-1].decode(): lines[k + 1] + b"\n"
                   for k in range(0, len(lines) - 1, 2)}
        differing = [p for p in timed if records.get(p) != single[p]]
        print(f"one process per text ({len(timed)} timed): {per_process:8.1f} texts/s")
        print(f"/batch over all {len(paths)}:{' ' * max(1, 17 - len(str(len(paths))))}"
              f"{batch:8.1f} texts/s")
        ratio = batch / per_process
        print(f"ratio: {ratio:.1f}x (target >= {TARGET_RATIO:.0f}x: "
              f"{'met' if ratio >= TARGET_RATIO else 'NOT met'})")
        if differing:
            print(f"{len(differing)} texts reported differently, first {differing[0]}")
            return 1
        print(f"the reports of all {len(timed)} timed texts agree")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Whole-process speed of kestoanalyzer /collect on a 10 MiB sample.

    bench/collect/run [--tool PATH] [--runs N] [--size MIB]

Builds a sample of German text in ISO-8859-1 from the corpus (training and
held-out text, repeated up to the size), runs `kestoanalyzer /collect` on it N
times in a scratch directory with the default ignore set and threshold, and
prints the median wall time, the median CPU time (user + system) and the
throughput in MB/s (10^6 bytes per second) of both.  Not a test: the figures
depend on the machine and its load.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

from tools.corpus import corpus, encode

TAG, CHARSET = "DEU", "ISO-8859-1"
TARGET_MB_S = 300.0


def sample(size):
    """``size`` bytes of German text in ISO-8859-1, repeated when short."""
    text = corpus.training_text(TAG) + "\n" + corpus.heldout_text(TAG)
    data = encode.encode_text(text, CHARSET)
    return (data * (size // len(data) + 1))[:size]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def measure(command, cwd):
    """(wall seconds, CPU seconds) of one run of ``command``."""
    cpu = children_cpu()
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}")
    return elapsed, children_cpu() - cpu


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "release", "app",
                                                       "kestoanalyzer"),
                        help="kestoanalyzer (default: the release build)")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--size", type=float, default=10.0, help="sample size in MiB")
    args = parser.parse_args(argv)
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        parser.error(f"no executable {tool} (build it, or give --tool)")

    scratch = tempfile.mkdtemp(prefix="kesto-bench-")
    try:
        size = int(args.size * 2**20)
        path = os.path.join(scratch, "sample.txt")
        with open(path, "wb") as handle:
            handle.write(sample(size))
        command = [tool, "/collect", path, "/charset", CHARSET.lower(), "/language", TAG.lower()]
        measure(command, scratch)  # warm-up: the sample into the page cache
        runs = [measure(command, scratch) for _ in range(args.runs)]
        wall = statistics.median(w for w, _ in runs)
        cpu = statistics.median(c for _, c in runs)
        print(f"kestoanalyzer /collect of {size / 2**20:g} MiB of {TAG} {CHARSET} text, "
              f"medians of {args.runs} runs of the whole process")
        print(f"{'':6} {'seconds':>8} {'MB/s':>8}")
        print(f"{'wall':6} {wall:8.4f} {size / wall / 1e6:8.1f}")
        print(f"{'cpu':6} {cpu:8.4f} {size / cpu / 1e6:8.1f}")
        print(f"target: at least {TARGET_MB_S:g} MB/s of CPU time (the wall time adds the two fsync "
              "calls of the safe file replacement and any wait for a processor)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

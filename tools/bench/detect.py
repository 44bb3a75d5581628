"""Whole-process speed and peak memory of kestoanalyzer /detect, beside uchardet.

    bench/detect/run [--tool PATH] [--models DIR] [--runs N] [--no-image] [--robust]

Builds texts of 10 KiB and 1 MiB from held-out corpus text (German in
ISO-8859-1 and Russian in Windows-1251; the 1 MiB texts repeat the held-out
text), runs `kestoanalyzer /detect` on each against the full set of shipped
statistics files, and Debian's `uchardet` (installed with apt-get when missing)
on the same files in the same run, N times each, alternating, with the robust
ranking (/robust) in between.  Prints the median wall time, the median peak
resident memory (from the kernel's rusage of each child), the median of the
pairwise ratios of whole-process CPU time (user + system) kestoanalyzer /
uchardet, and the median of the pairwise ratios robust / plain.  Then the
peak memory of the plain detect of a 100 MiB text (the German text
repeated).  Not a test: the figures depend on the machine and its load: run
it on an otherwise idle machine.

With --robust, only what the robust ranking costs beside the plain one:
the same German and Russian texts at 100 B, 10 KiB, 100 KiB and 1 MiB, each
ranked N times plainly and N times with /robust, alternating; prints the
median whole-process CPU time (user + system) of each and the median of the
pairwise ratios robust / plain (target: at most 1.2 at 10 KiB and 1 MiB).

Statistics files: by default the release build's build/release/models,
copied into the working directory of the runs and compiled there into their
image (kestoanalyzer /compile), as an installation does; --no-image leaves
the image out, so that every run reads the files.  --tool PATH alone runs an
installed tool in an empty directory, so that it reads <prefix>/share/kesto
(and its image, if the installation made one).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

from tools.models import modelset
from tools.corpus import corpus, encode

TEXTS = (("DEU", "ISO-8859-1"), ("RUS", "Windows-1251"))
SIZES = ((10 * 1024, "10 KiB"), (1024 * 1024, "1 MiB"))
TARGET_CPU_RATIO = 3.0
TARGET_PEAK_MIB = 64.0
ROBUST_SIZES = ((100, "100 B"), (10 * 1024, "10 KiB"), (100 * 1024, "100 KiB"),
                (1024 * 1024, "1 MiB"))
TARGET_ROBUST_RATIO = 1.2
LARGE_SIZE = 100 * 1024 * 1024
GNU_TIME = "/usr/bin/time"


def text_of(tag, charset, size):
    """``size`` bytes of held-out text, repeated when short, cut after a space."""
    data = encode.encode_text(corpus.heldout_text(tag), charset)
    whole = data * (size // len(data) + 2)
    space = encode.codec_for(charset).encode(" ")
    cut = whole.rfind(space, 0, size)
    return whole[:size] if cut < size - 64 else whole[:cut] + space * (size - cut)


def measure(command, cwd, report=None):
    """(wall seconds, CPU seconds, peak resident KiB) of ``command``.

    The wall and CPU time (user + system, to the microsecond) come from the
    kernel's rusage of one run spawned here; the peak from a second run under
    GNU time, as the rusage of a child spawned from this Python process would
    count pages it shared with Python before its exec.  Without ``report`` no
    second run: the peak is None.
    """
    devnull = os.open(os.devnull, os.O_RDWR)
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, dict(os.environ), file_actions=[
            (os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(here)
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {os.waitstatus_to_exitcode(status)}")
    if report is None:
        return elapsed, usage.ru_utime + usage.ru_stime, None
    result = subprocess.run([GNU_TIME, "-f", "%M", "-o", report] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}")
    with open(report, encoding="ascii") as handle:
        peak = int(handle.read().split()[-1])
    return elapsed, usage.ru_utime + usage.ru_stime, peak


def ensure(program, package):
    """Whether ``program`` is there, installing Debian's ``package`` when it is not."""
    if shutil.which(program):
        return True
    prefix = [] if os.geteuid() == 0 else (["sudo"] if shutil.which("sudo") else None)
    if prefix is not None:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(prefix + ["apt-get", "update", "-q"], check=False, env=env)
        subprocess.run(prefix + ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                                 package], check=False, env=env)
    return shutil.which(program) is not None


def parse_arguments(argv, description, runs, models_help, flags=()):
    """The parser and the arguments of a benchmark of /detect: --tool, --models, --runs,
    and ``flags``, (name, help) pairs of options without a value."""
    parser = argparse.ArgumentParser(description=description.split("\n\n")[0])
    parser.add_argument("--tool", help="kestoanalyzer (default: the release build)")
    parser.add_argument("--models", help=models_help)
    parser.add_argument("--runs", type=int, default=runs)
    for name, help_text in flags:
        parser.add_argument(name, action="store_true", help=help_text)
    return parser, parser.parse_args(argv)


def robust_cost(tool, work, scratch, runs):
    """Prints the CPU time of the plain and the robust ranking of each text, and their ratio."""
    print(f"{'text':<24} {'plain CPU ms':>13} {'robust CPU ms':>14} {'robust/plain':>13}")
    verdicts = []
    for byte_size, label in ROBUST_SIZES:
        for tag, charset in TEXTS:
            path = os.path.join(scratch, f"{tag}-{charset}-{byte_size}.txt")
            with open(path, "wb") as handle:
                handle.write(text_of(tag, charset, byte_size))
            plain, robust = [], []
            for _ in range(runs):
                plain.append(measure([tool, "/detect", path], work)[1])
                robust.append(measure([tool, "/detect", path, "/robust"], work)[1])
            ratio = statistics.median(r / p for r, p in zip(robust, plain))
            print(f"{label + ' ' + tag + ' ' + charset:<24} {statistics.median(plain) * 1000:13.1f} "
                  f"{statistics.median(robust) * 1000:14.1f} {ratio:12.2f}x", flush=True)
            if byte_size in (10 * 1024, 1024 * 1024):
                verdicts.append((f"{label} {tag}: robust {ratio:.2f} x plain <= "
                                 f"{TARGET_ROBUST_RATIO} x", ratio <= TARGET_ROBUST_RATIO))
    print()
    for what, met in verdicts:
        print(f"target {what}: {'met' if met else 'NOT met'}")


def main(argv=None):
    parser, args = parse_arguments(argv, __doc__, 11,
                                   "directory of the .dat files to detect against",
                                   [("--no-image", "read the .dat files, without their image"),
                                    ("--robust", "only the cost of /robust beside the plain ranking")])
    tool, models = args.tool, args.models
    if tool is None:
        tool = os.path.join(ROOT, "build", "release", "app", "kestoanalyzer")
        models = models or os.path.join(ROOT, "build", "release", "models")
    tool = os.path.abspath(tool)
    if not os.access(tool, os.X_OK):
        parser.error(f"no executable {tool} (build it, or give --tool)")
    if not args.robust and not ensure(GNU_TIME, "time"):
        parser.error(f"{GNU_TIME} is missing (Debian package time)")
    have_uchardet = not args.robust and ensure("uchardet", "uchardet")

    scratch = tempfile.mkdtemp(prefix="kesto-bench-")
    try:
        work = os.path.join(scratch, "run")
        os.makedirs(work)
        share = models if models else os.path.join(os.path.dirname(os.path.dirname(tool)),
                                                    "share", "kesto")
        dat = sorted(n for n in os.listdir(share) if n.lower().endswith(".dat"))
        if models:
            for name in dat:
                shutil.copyfile(os.path.join(models, name), os.path.join(work, name))
            if not args.no_image:
                subprocess.run([tool, "/compile", work], stdout=subprocess.DEVNULL, check=True)
        image = os.path.join(work if models else share, "models.image")
        entries = sum(modelset.dat_entries(os.path.join(share, n)) for n in dat)
        size = sum(os.path.getsize(os.path.join(share, n)) for n in dat)
        print(f"kestoanalyzer /detect against {len(dat)} statistics files ({entries} entries, "
              f"{size / 2**20:.1f} MiB) from {share}, "
              + (f"through their image ({os.path.getsize(image) / 2**20:.1f} MiB)"
                 if os.path.exists(image) else "without an image"))
        if args.robust:
            print(f"medians of {args.runs} runs of each, alternating")
            print()
            robust_cost(tool, work, scratch, args.runs)
            return 0
        print(f"medians of {args.runs} runs; wall time of the whole process, peak resident memory")
        print()
        header = f"{'text':<24} {'kesto ms':>9} {'peak MiB':>9} {'robust ms':>10} {'/plain':>7}"
        if have_uchardet:
            header += f" {'uchardet ms':>12} {'peak MiB':>9} {'CPU ratio':>10}"
        print(header)
        verdicts = []
        report = os.path.join(scratch, "time.txt")
        for byte_size, label in SIZES:
            for tag, charset in TEXTS:
                path = os.path.join(scratch, f"{tag}-{charset}-{byte_size}.txt")
                with open(path, "wb") as handle:
                    handle.write(text_of(tag, charset, byte_size))
                kesto, robust, uchar = [], [], []
                for _ in range(args.runs):
                    kesto.append(measure([tool, "/detect", path], work, report))
                    robust.append(measure([tool, "/detect", path, "/robust"], work, report))
                    if have_uchardet:
                        uchar.append(measure(["uchardet", path], work, report))
                k_ms = statistics.median(t for t, _, _ in kesto) * 1000
                k_mib = statistics.median(m for _, _, m in kesto) / 1024
                r_ms = statistics.median(t for t, _, _ in robust) * 1000
                r_ratio = statistics.median(r / k for (r, _, _), (k, _, _) in zip(robust, kesto))
                line = (f"{label + ' ' + tag + ' ' + charset:<24} {k_ms:9.1f} {k_mib:9.1f} "
                        f"{r_ms:10.1f} {r_ratio:6.2f}x")
                if have_uchardet:
                    u_ms = statistics.median(t for t, _, _ in uchar) * 1000
                    u_mib = statistics.median(m for _, _, m in uchar) / 1024
                    ratio = statistics.median(k / u for (_, k, _), (_, u, _) in zip(kesto, uchar))
                    line += f" {u_ms:12.1f} {u_mib:9.1f} {ratio:9.1f}x"
                    verdicts.append((f"{label} {tag}: CPU time {ratio:.1f} x uchardet's <= "
                                     f"{TARGET_CPU_RATIO:.0f} x", ratio <= TARGET_CPU_RATIO))
                print(line, flush=True)

        # Memory at a size no text of the samples has: the German text repeated.
        tag, charset = TEXTS[0]
        path = os.path.join(scratch, f"{tag}-{charset}-{LARGE_SIZE}.txt")
        with open(path, "wb") as handle:
            handle.write(text_of(tag, charset, LARGE_SIZE))
        large = [measure([tool, "/detect", path], work, report) for _ in range(max(1, args.runs // 4))]
        large_mib = statistics.median(m for _, _, m in large) / 1024
        print(f"{'100 MiB ' + tag + ' ' + charset:<24} "
              f"{statistics.median(t for t, _, _ in large) * 1000:9.1f} {large_mib:9.1f}")
        verdicts.append((f"100 MiB: peak {large_mib:.1f} MiB <= {TARGET_PEAK_MIB:.0f} MiB",
                         large_mib <= TARGET_PEAK_MIB))
        print()
        for what, met in verdicts:
            print(f"target {what}: {'met' if met else 'NOT met'}")
        if not have_uchardet:
            print("uchardet is not installed and could not be installed: no comparison")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

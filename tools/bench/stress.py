"""Load runs of kestoanalyzer: wall time and peak memory, not a test.

1. Builds N statistics files (default 2000) with the tool itself, one
   `/collect` each, from varied texts: slices of 8 to 64 KiB of the corpus
   texts in data/corpus, each with bytes and letters permuted its own way,
   under ten charset names and N language tags.
2. Builds one large statistics file (random text of 4 MiB over 200 byte
   values, `/threshold 0`): the largest single file.
3. Runs `/detect` on a 100 KiB text over the first N/10 files and over all N,
   each with and without the large file, R times each (default 3).
4. Runs `/collect` on a text of G GiB (default 1), built from the corpus
   texts with a permutation per 16 MiB block, and on M MiB of random bytes
   (default 256) with `/threshold 0`: a model of nearly every triple, the
   largest a collect can make.

Each run goes through `/usr/bin/time -v` (apt-get install time when it is
missing): wall time and maximum resident set size; the medians are printed
as a table, with the checks:

- detect: the peak over N files stays within 25 % (+16 MiB) of the peak over
  N/10 files: memory follows the largest single file and the text, not the
  number of files;
- collect: the peak stays within the text's size plus 64 MiB plus 8 times
  the size of the statistics file written.

    bench/stress/run [--tool PATH] [--work DIR] [--files N] [--gib G] [--random-mib M]
                     [--runs R] [--keep]

The exit status is 1 when a check fails. The figures depend on the machine
and its load. Scratch files (about G GiB plus N small files) go to a
temporary directory under --work (default: the system's temporary folder),
removed at the end unless --keep.
"""

import argparse
import glob
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TIME = "/usr/bin/time"
CHARSETS = ["iso-8859-1", "iso-8859-2", "iso-8859-5", "iso-8859-7", "koi8-r", "cp1250",
            "cp1251", "cp1252", "cp1253", "macintosh"]
MIB = 1 << 20


def ensure_time():
    if os.access(TIME, os.X_OK):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "time"], check=True)


def ensure_tool(tool):
    if tool:
        return os.path.abspath(tool)
    tool = os.path.join(ROOT, "build", "release", "app", "kestoanalyzer")
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "kestoanalyzer"],
                   cwd=ROOT, check=True)
    return tool


def measured(arguments, cwd):
    """Runs one command under /usr/bin/time -v: (wall seconds, peak RSS bytes, stdout)."""
    result = subprocess.run([TIME, "-v"] + arguments, cwd=cwd, capture_output=True)
    err = result.stderr.decode("utf-8", "replace")
    if result.returncode != 0:
        sys.exit(f"{arguments[:2]} failed with {result.returncode}:\n{err}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", err)
    hours = int(wall.group(1) or 0)
    seconds = hours * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1)) * 1024
    return seconds, rss, result.stdout


def corpus_texts():
    texts = []
    for path in sorted(glob.glob(os.path.join(ROOT, "data", "corpus", "*.txt"))):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) >= 4096:
            texts.append(data)
    if not texts:
        sys.exit("no corpus texts in data/corpus")
    return texts


def permutation(rng):
    """A byte table: letters permuted among themselves, bytes >= 0x80 too."""
    table = list(range(256))
    for first, last in ((0x41, 0x5A), (0x61, 0x7A), (0x80, 0xFF)):
        part = table[first:last + 1]
        rng.shuffle(part)
        table[first:last + 1] = part
    return bytes(table)


def varied_text(corpus, index):
    rng = random.Random(index)
    base = corpus[index % len(corpus)]
    size = rng.randint(8 << 10, 64 << 10)
    start = rng.randrange(len(base))
    data = (base[start:] + base) * (size // len(base) + 2)
    return data[:size].translate(permutation(rng))


def tag(index):
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return "T" + digits[index // 1296 % 36] + digits[index // 36 % 36] + digits[index % 36]


def build_models(tool, work, count, corpus):
    models = os.path.join(work, "models")
    texts = os.path.join(work, "texts")
    os.makedirs(models)
    os.makedirs(texts)
    for index in range(count):
        text = os.path.join(texts, f"{index}.txt")
        with open(text, "wb") as f:
            f.write(varied_text(corpus, index))
        subprocess.run([tool, "/collect", text, "/charset", CHARSETS[index % len(CHARSETS)],
                        "/language", tag(index)], cwd=models, check=True,
                       stdout=subprocess.DEVNULL)
    names = sorted(os.listdir(models))
    if len(names) != count:
        sys.exit(f"{len(names)} statistics files for {count} collects")
    return models, names


def build_large_model(tool, work):
    rng = random.Random(7)
    text = os.path.join(work, "large.txt")
    with open(text, "wb") as f:
        f.write(bytes(0x21 + rng.randrange(200) for _ in range(4 * MIB)))
    out = os.path.join(work, "large")
    os.makedirs(out)
    subprocess.run([tool, "/collect", text, "/threshold", "0", "/language", "zzzz"], cwd=out,
                   check=True, stdout=subprocess.DEVNULL)
    (name,) = os.listdir(out)
    return os.path.join(out, name)


def linked_set(work, label, models, names, large):
    """A directory of hard links (regular files, as the search wants) to some files."""
    directory = os.path.join(work, label)
    os.makedirs(directory)
    for name in names:
        os.link(os.path.join(models, name), os.path.join(directory, name))
    if large:
        os.link(large, os.path.join(directory, os.path.basename(large)))
    return directory


def huge_text(path, gib, corpus):
    block = b"\n".join(corpus)
    block = (block * (16 * MIB // len(block) + 1))[:16 * MIB]
    rng = random.Random(11)
    with open(path, "wb") as f:
        for _ in range(gib * 64):
            f.write(block.translate(permutation(rng)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", help="the program (default: the release build, built here)")
    parser.add_argument("--work", default=tempfile.gettempdir(), help="where scratch files go")
    parser.add_argument("--files", type=int, default=2000, help="statistics files for detect")
    parser.add_argument("--gib", type=int, default=1, help="GiB of text for the collect")
    parser.add_argument("--random-mib", type=int, default=256,
                        help="MiB of random bytes for the largest model")
    parser.add_argument("--runs", type=int, default=3, help="runs of each detect")
    parser.add_argument("--keep", action="store_true", help="keep the scratch files")
    options = parser.parse_args()

    ensure_time()
    tool = ensure_tool(options.tool)
    corpus = corpus_texts()
    work = tempfile.mkdtemp(prefix="kesto-stress-", dir=options.work)
    rows = []
    failed = []
    try:
        print(f"building {options.files} statistics files in {work} ...", flush=True)
        models, names = build_models(tool, work, options.files, corpus)
        large = build_large_model(tool, work)
        few = max(1, options.files // 10)
        sizes = [os.path.getsize(os.path.join(models, n)) for n in names]
        text = os.path.join(work, "text.txt")
        with open(text, "wb") as f:
            f.write((corpus[0] * (100 * 1024 // len(corpus[0]) + 1))[:100 * 1024])

        peaks = {}
        for label, subset, with_large in ((f"{few} files", names[:few], False),
                                          (f"{options.files} files", names, False),
                                          (f"{few} files + large", names[:few], True),
                                          (f"{options.files} files + large", names, True)):
            directory = linked_set(work, label.replace(" ", "_").replace("+", "plus"), models,
                                   subset, large if with_large else None)
            walls, rss = [], []
            for _ in range(options.runs):
                wall, peak, out = measured([tool, "/detect", text], directory)
                found = len(subset) + (1 if with_large else 0)
                if not out.startswith(f"Found {found} dat files...".encode()):
                    sys.exit(f"detect over {label}: unexpected output {out[:80]!r}")
                walls.append(wall)
                rss.append(peak)
            largest = max(os.path.getsize(os.path.join(directory, n)) for n in os.listdir(directory))
            total = sum(os.path.getsize(os.path.join(directory, n)) for n in os.listdir(directory))
            peaks[label] = statistics.median(rss)
            rows.append((f"detect, {label}", statistics.median(walls), peaks[label],
                         f"{total / MIB:.1f} MiB in all, largest {largest / MIB:.2f} MiB, "
                         "text 0.1 MiB"))
        for suffix in ("", " + large"):
            small, big = peaks[f"{few} files{suffix}"], peaks[f"{options.files} files{suffix}"]
            if big > small * 1.25 + 16 * MIB:
                failed.append(f"detect{suffix}: {big / MIB:.1f} MiB over {options.files} files "
                              f"against {small / MIB:.1f} MiB over {few}")

        shutil.rmtree(os.path.join(work, "texts"))
        print(f"building a text of {options.gib} GiB ...", flush=True)
        big_text = os.path.join(work, "huge.txt")
        huge_text(big_text, options.gib, corpus)
        random_text = os.path.join(work, "random.bin")
        with open(random_text, "wb") as f:
            for _ in range(options.random_mib):
                f.write(os.urandom(MIB))
        for label, path, extra in ((f"collect, {options.gib} GiB text", big_text, []),
                                   (f"collect, {options.random_mib} MiB random, /threshold 0",
                                    random_text, ["/threshold", "0"])):
            print(f"{label} ...", flush=True)
            out = os.path.join(work, "collect")
            os.makedirs(out)
            wall, peak, _ = measured([tool, "/collect", path] + extra, out)
            (written,) = os.listdir(out)
            model = os.path.getsize(os.path.join(out, written))
            shutil.rmtree(out)
            text_size = os.path.getsize(path)
            rows.append((label, wall, peak,
                         f"statistics file {model / MIB:.2f} MiB; peak - text = "
                         f"{(peak - text_size) / MIB:.1f} MiB "
                         f"({(peak - text_size) / model:.1f} x the file)"))
            if peak > text_size + 64 * MIB + 8 * model:
                failed.append(f"{label}: {peak / MIB:.1f} MiB for a text of "
                              f"{text_size / MIB:.0f} MiB and a file of {model / MIB:.2f} MiB")
            os.remove(path)
    finally:
        if options.keep:
            print(f"scratch files kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"statistics files: {options.files}, {statistics.median(sizes) / 1024:.1f} KiB median, "
          f"{max(sizes) / 1024:.1f} KiB largest; the large one {os.path.basename(large)}")
    print("| run | wall time (s, median) | peak RSS (MiB) | notes |")
    print("|---|---|---|---|")
    for name, wall, peak, notes in rows:
        print(f"| {name} | {wall:.2f} | {peak / MIB:.1f} | {notes} |")
    for failure in failed:
        print(f"CHECK FAILED: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

"""Measure how often kestoanalyzer /detect names the right charset and language.

    tools/evaluate [--tool PATH] [--models DIR] [--set all|clean|realworld]
                   [--ranking both|default|robust] [--out docs/accuracy.md] [--json FILE]
    tools/evaluate --write-samples DIR [--set ...]
    tools/evaluate --from-json FILE... --out REPORT      # report on saved results
    tools/evaluate --set unicode [--tool PATH] [--models DIR]   # docs/unicode-accuracy.md

Two sets of samples, for every (language, charset) pair of data/models.tsv,
both from the held-out part of the corpus and encoded as the model build
encodes:
  * clean: pieces of prose of about 100 bytes, 1 KB and 10 KB;
  * realworld: prose inside HTML pages, feeds, message catalogues,
    configuration files and subtitles, and snippets of each
    (tools/models/realworld.py), reported by kind and by ASCII share.
Each sample is ranked by /detect (two runs at a time) with the default
ranking and with the robust one ("/robust" appended to the command line) and
judged by the first report line.

The full run (--set all) writes a Markdown report (--out) and the charset
confusion matrix of the clean set as a PNG beside it (confusion.png; drawn
with Debian's python3-matplotlib, installed with apt-get when missing).
A partial run (one set, or one ranking) writes no report unless --out is
given; all runs print a summary and the most frequent confusions.
--write-samples writes the samples of the chosen set(s) as files, with an
index.tsv, and exits.

Which statistics files are used:
  * default: the tool build/release/app/kestoanalyzer with the files of
    build/release/models, copied into the working directory of the runs;
  * --tool PATH alone: an installed tool, run in an empty directory, so that it
    reads its shared folder <prefix>/share/kesto;
  * --models DIR: the files of DIR, copied into the working directory.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

from tools.models import evaluation
from tools.models import realworld
from tools.models import report
from tools.models import samples
from tools.models import unicode_variants

SYSTEM_PYTHON = "/usr/bin/python3"


def ensure_matplotlib():
    probe = [SYSTEM_PYTHON, "-c", "import matplotlib"]
    if os.path.exists(SYSTEM_PYTHON) and subprocess.run(probe, capture_output=True).returncode == 0:
        return True
    prefix = [] if os.geteuid() == 0 else (["sudo"] if shutil.which("sudo") else None)
    if prefix is None:
        print("evaluate: python3-matplotlib is missing and cannot be installed (no root)",
              file=sys.stderr)
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(prefix + ["apt-get", "update", "-q"], check=False, env=env)
    subprocess.run(prefix + ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                             "python3-matplotlib"], check=False, env=env)
    return subprocess.run(probe, capture_output=True).returncode == 0


def plot(results, target, title):
    names, counts = report.confusion(results)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as handle:
        json.dump({"names": names, "title": title,
                   "counts": [[a, b, n] for (a, b), n in sorted(counts.items())]}, handle)
    try:
        subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "plot_confusion.py"),
                        handle.name, target], check=True)
    finally:
        os.unlink(handle.name)


def sample_sets(which, languages, texts_dir=None):
    """{set name: samples} for --set ``which``; clean ones from ``texts_dir`` when given."""
    sets = {}
    if which in ("all", "clean"):
        sets["clean"] = (evaluation.all_samples(classes=samples.DEVSET_CLASSES, texts_dir=texts_dir)
                         if texts_dir else evaluation.all_samples())
    if which in ("all", "realworld"):
        sets["realworld"] = realworld.all_samples(languages=languages)
    if languages:
        sets = {name: [x for x in items if x.pair.tag in languages]
                for name, items in sets.items()}
    return sets


def write_samples(sets, directory):
    for name, items in sets.items():
        target = os.path.join(directory, name)
        evaluation.write_samples(items, target)
        print(f"evaluate: wrote {len(items)} samples to {target}")


def load_results(path):
    with open(path, encoding="utf-8") as handle:
        saved = json.load(handle)
    return [evaluation.Result(**{k: tuple(v) if k == "first" else v for k, v in row.items()})
            for row in saved["results"]]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", help="kestoanalyzer to run (default: the release build)")
    parser.add_argument("--models", help="directory of .dat files to run against")
    parser.add_argument("--set", default="all", choices=("all", "clean", "realworld", "unicode"),
                        help="which samples (default: all)")
    parser.add_argument("--ranking", default="both", choices=("both",) + tuple(
        evaluation.RANKINGS), help="which ranking of /detect (default: both)")
    parser.add_argument("--out", help="Markdown report (default for a full run: "
                        "docs/accuracy.md)")
    parser.add_argument("--texts", help="cut the clean samples from DIR/<tag>.txt (e.g. "
                        "data/genres, prose of other genres) instead of the held-out text")
    parser.add_argument("--png", help="confusion matrix (default: confusion.png beside --out)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--json", help="also write every sample's result to this file")
    parser.add_argument("--languages", help="only these languages (comma-separated), for trials")
    parser.add_argument("--from-json", nargs="+", metavar="FILE",
                        help="report on the results of earlier --json files (merged)")
    parser.add_argument("--write-samples", metavar="DIR",
                        help="write the samples to DIR/<set>/ (with index.tsv) and exit")
    parser.add_argument("--no-plot", action="store_true", help="skip the PNG")
    args = parser.parse_args(argv)
    languages = set(args.languages.upper().split(",")) if args.languages else None

    started = time.monotonic()
    if args.write_samples:
        write_samples(sample_sets(args.set, languages, args.texts), args.write_samples)
        return 0

    tool, models = args.tool, args.models
    if tool is None:
        tool = os.path.join(ROOT, "build", "release", "app", "kestoanalyzer")
        if models is None:
            models = os.path.join(ROOT, "build", "release", "models")
    tool = os.path.abspath(tool)
    if not os.access(tool, os.X_OK) and not args.from_json:
        parser.error(f"no executable {tool} (build it, or give --tool)")
    share = os.path.abspath(models) if models else evaluation.installed_share(tool)
    dat_files = sorted(evaluation.dat_index(share).values()) if os.path.isdir(share) else []
    if not dat_files:
        parser.error(f"no statistics files in {share}")
    if args.set == "unicode":
        out = args.out if "--out" in (argv or sys.argv) else os.path.join(ROOT, "docs",
                                                                          "unicode-accuracy.md")
        wanted = set(args.languages.upper().split(",")) if args.languages else None
        for line in unicode_variants.evaluate(tool, os.path.abspath(models) if models else None,
                                              args.jobs, os.path.abspath(out),
                                              "tools/evaluate --set unicode", wanted):
            print("  " + line)
        return 0

    if args.from_json:
        results = [r for path in args.from_json for r in load_results(path)
                   if args.ranking in ("both", r.ranking)
                   and args.set in ("all", "clean" if r.kind == "prose" else "realworld")]
    else:
        sets = sample_sets(args.set, languages, args.texts)
        names = list(evaluation.RANKINGS) if args.ranking == "both" else [args.ranking]
        results = []
        for ranking in names:
            for set_name, items in sets.items():
                print(f"evaluate: {set_name}, {ranking} ranking: {len(items)} samples, "
                      f"{len(dat_files)} statistics files in {share}", flush=True)
                results += evaluation.run(
                    tool, os.path.abspath(models) if models else None, items, args.jobs,
                    ranking=ranking,
                    progress=lambda done, total: print(f"  {done}/{total}", flush=True))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as handle:
            json.dump({"results": [r._asdict() for r in results]}, handle)

    full = args.from_json is None and args.set == "all" and args.ranking == "both"
    out = args.out or (os.path.join(ROOT, "docs", "accuracy.md") if full else None)
    if out:
        out = os.path.abspath(out)
        png = os.path.abspath(args.png) if args.png else os.path.join(os.path.dirname(out),
                                                                      "confusion.png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        command = "tools/evaluate" + ("" if args.tool is None else " --tool <installed tool>")
        with open(out, "w", encoding="utf-8") as handle:
            handle.write(report.markdown(results, dat_files, command,
                                         os.path.relpath(png, os.path.dirname(out))))
        prose = report.clean(results)
        if prose and not args.no_plot:
            if ensure_matplotlib():
                plot(prose, png, "Charset confusion matrix, clean samples, default ranking")
            else:
                print("evaluate: no PNG drawn", file=sys.stderr)

    count, entries, size = report.models_summary(dat_files)
    print(f"evaluate: {count} statistics files, {entries} entries, {size} bytes")
    for ranking in report.rankings(results):
        if report.clean(results, ranking):
            for line in report.clean_summary(results, ranking):
                print("  " + line)
        if report.realworld_rows(results, ranking):
            for line in report.realworld_summary(results, ranking):
                print("  " + line)
    print(f"evaluate: {'wrote ' + out + ', ' if out else ''}{len(results)} runs judged in "
          f"{time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

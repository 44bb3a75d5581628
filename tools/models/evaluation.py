"""Running /detect on evaluation samples and judging its answers.

See tools/evaluate for the command.  A report line of /detect reads
"Detected: <charset> (<TAG>) with <percent>%"; the answer is the first line,
as a user reads it (equal scores come in ascending charset id, so the first
line is always defined).  The charset is right when the sample decodes to the
same text in the guessed charset as in its true one.

A ranking is the extra arguments given to /detect: the default ranking none,
the robust one "/robust".
"""

import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import tempfile

from tools.corpus import encode
from tools.models import modelset
from tools.models import samples

LINE = re.compile(r"^Detected: +(\S+) \(([^)]*)\) with +(\S+)%$")
RANKINGS = collections.OrderedDict([("default", ()), ("robust", ("/robust",))])

Guess = collections.namedtuple("Guess", "charset tag percent")
# kind: "prose" for the clean samples, else the real-world kind; share: the
# ASCII share of a real-world sample (None for clean prose).
Result = collections.namedtuple(
    "Result", "ranking tag charset kind length index size share first charset_ok language_ok "
              "both_ok fallback")


def parse_report(output):
    """The "Detected:" lines of a /detect run, as Guesses in report order."""
    guesses = []
    for line in output.splitlines():
        match = LINE.match(line)
        if match:
            guesses.append(Guess(match.group(1), match.group(2), match.group(3)))
    return guesses


def dat_index(directory):
    """{(charset name, TAG): path} of the statistics files in ``directory``."""
    index = {}
    for name in sorted(os.listdir(directory)):
        if name.lower().endswith(".dat"):
            charset, tag = name[:-4].rsplit(".", 1)
            index[(charset, tag)] = os.path.join(directory, name)
    return index


def judge(sample, guesses, ranking="default", manifest=modelset.MANIFEST):
    """The Result of one report on one sample, by its first line."""
    if not guesses:
        raise RuntimeError("no report lines")
    pair = sample.pair
    first = guesses[0]
    fallback = (first.charset, first.tag) == ("ISO-8859-15", "ENG") and all(
        float(g.percent) == 0.0 for g in guesses[1:])
    truth = encode.codec_for(pair.charset, manifest).decode(sample.data)
    charset_ok = encode.codec_for(first.charset, manifest).decode(sample.data) == truth
    language_ok = first.tag == pair.tag
    return Result(ranking, pair.tag, pair.charset, getattr(sample, "kind", "prose"),
                  sample.length, sample.index, len(sample.data), getattr(sample, "share", None),
                  (first.charset, first.tag), charset_ok, language_ok,
                  charset_ok and language_ok, fallback)


def all_samples(manifest=modelset.MANIFEST, classes=samples.CLASSES, texts_dir=None):
    """Samples of every manifest pair from the held-out text of its language.

    With ``texts_dir``, from the file <texts_dir>/<tag>.txt instead (UTF-8, one
    paragraph a line), for the languages that have one: a development set of
    another kind of text than the training corpus.
    """
    result = []
    texts = {}
    for pair in modelset.all_pairs(manifest):
        if pair.tag not in texts:
            texts[pair.tag] = _text(pair.tag, texts_dir)
        if texts[pair.tag]:
            result.extend(samples.samples_for(pair, texts[pair.tag], classes, manifest))
    return result


def _text(tag, texts_dir):
    if texts_dir is None:
        return modelset.corpus.heldout_text(tag)
    path = os.path.join(texts_dir, tag.lower() + ".txt")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def run(tool, models, sample_list, jobs=2, manifest=modelset.MANIFEST, progress=None,
        ranking="default"):
    """Runs /detect (with the arguments of ``ranking``) on every sample; returns the Results.

    ``models``: a directory whose .dat files are copied into the working
    directory of the runs, or None to run in an empty directory, so that the
    tool uses the statistics files of its installation.
    """
    scratch = tempfile.mkdtemp(prefix="kesto-eval-")
    try:
        work = os.path.join(scratch, "run")
        texts = os.path.join(scratch, "samples")
        os.makedirs(work)
        os.makedirs(texts)
        if models is not None:
            for path in dat_index(models).values():
                shutil.copyfile(path, os.path.join(work, os.path.basename(path)))
        paths = []
        for number, sample in enumerate(sample_list):
            path = os.path.join(texts, f"{number:05d}.txt")
            with open(path, "wb") as handle:
                handle.write(sample.data)
            paths.append(path)
        extra = list(RANKINGS[ranking])

        def detect(path):
            result = subprocess.run([tool, "/detect", path] + extra, cwd=work,
                                    capture_output=True, check=False)
            if result.returncode != 0:
                raise RuntimeError(f"{tool} /detect {path}: exit {result.returncode}")
            return result.stdout.decode("utf-8", "replace")

        results = []
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for number, output in enumerate(pool.map(detect, paths)):
                results.append(judge(sample_list[number], parse_report(output), ranking,
                                     manifest))
                if progress and (number + 1) % 500 == 0:
                    progress(number + 1, len(paths))
        return results
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def write_samples(sample_list, directory):
    """Writes each sample as a file, and index.tsv describing them; returns the file names.

    A name tells the sample: <number>.<TAG>.<charset>.<kind>.<index>.txt.
    """
    os.makedirs(directory, exist_ok=True)
    names = []
    with open(os.path.join(directory, "index.tsv"), "w", encoding="utf-8") as index:
        index.write("file\tlanguage\tcharset\tkind\tlength\tindex\tbytes\tascii_share\n")
        for number, sample in enumerate(sample_list):
            kind = getattr(sample, "kind", "prose")
            share = getattr(sample, "share", None)
            name = f"{number:05d}.{sample.pair.tag}.{sample.pair.charset}.{kind}.{sample.index}.txt"
            with open(os.path.join(directory, name), "wb") as handle:
                handle.write(sample.data)
            index.write(f"{name}\t{sample.pair.tag}\t{sample.pair.charset}\t{kind}\t"
                        f"{sample.length}\t{sample.index}\t{len(sample.data)}\t"
                        f"{'' if share is None else f'{share:.3f}'}\n")
            names.append(name)
    return names


def installed_share(tool):
    """<prefix>/share/kesto of an installed tool at <prefix>/bin/kestoanalyzer."""
    prefix = os.path.dirname(os.path.dirname(os.path.abspath(tool)))
    return os.path.join(prefix, "share", "kesto")

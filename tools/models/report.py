"""The Markdown accuracy report, the stdout summaries and the data of the confusion matrix.

Results come from evaluation.py; each carries its ranking ("default" or
"robust") and its kind ("prose" for the clean samples, else a kind of
realworld.py).
"""

import collections
import os

from tools.models import modelset
from tools.models import realworld
from tools.models import samples

TARGETS = (
    ("charset right, samples of 1 KB and more", "1k+", "charset_ok", 97.0),
    ("language right, samples of 1 KB and more", "1k+", "language_ok", 97.0),
    ("both right, samples of 1 KB and more", "1k+", "both_ok", 95.0),
    ("both right, 100-byte samples", 100, "both_ok", 80.0),
)

TUNING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tuning.md")


def pct(part, whole):
    return 100.0 * part / whole if whole else 0.0


def clean(results, ranking="default"):
    return [r for r in results if r.kind == "prose" and r.ranking == ranking]


def realworld_rows(results, ranking="default"):
    return [r for r in results if r.kind != "prose" and r.ranking == ranking]


def rankings(results):
    return [name for name in ("default", "robust") if any(r.ranking == name for r in results)]


def select(results, group):
    """Clean samples of one length class, "1k+" or "all"."""
    if group == "1k+":
        return [r for r in results if r.length >= 1000]
    if group == "all":
        return list(results)
    return [r for r in results if r.length == group]


def rates(rows):
    n = len(rows)
    return (n, pct(sum(r.charset_ok for r in rows), n), pct(sum(r.language_ok for r in rows), n),
            pct(sum(r.both_ok for r in rows), n))


def class_name(length):
    if length in ("1k+", "all"):
        return {"1k+": "1 KB and more", "all": "all"}[length]
    return f"{length} B" if length < 1000 else f"{length // 1000} KB"


def targets(results):
    """[(description, measured %, target %, met)] over clean samples of one ranking."""
    out = []
    for text, group, field, goal in TARGETS:
        rows = select(results, group)
        value = pct(sum(getattr(r, field) for r in rows), len(rows))
        out.append((text, value, goal, value >= goal))
    return out


def summary_lines(results):
    lines = []
    for text, value, goal, met in targets(results):
        lines.append(f"{text}: {value:.1f} % (target {goal:.0f} %: {'met' if met else 'NOT met'})")
    return lines


def band(result):
    return realworld.band_name(result.share)


def confusions(results, count=15):
    """[((true charset, TAG), (guessed charset, TAG), samples)] of wrong answers, most first.

    A guess counts here when it is wrong in language or decodes to another text.
    """
    counter = collections.Counter(((r.charset, r.tag), tuple(r.first))
                                  for r in results if not r.both_ok)
    return [(a, b, n) for (a, b), n in counter.most_common(count)]


def pair_name(pair):
    return f"{pair[0]} ({pair[1]})"


def _table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "|".join("---" if i == 0 else "---:"
                                                         for i in range(len(header))) + "|"]
    out += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return out


def _breakdown(results, key, names):
    rows = []
    for name in names:
        mine = [r for r in results if key(r) == name]
        if not mine:
            continue
        n, c, l, b = rates(mine)
        per = [f"{rates(select(mine, length))[3]:.0f}" for length in samples.CLASSES]
        rows.append([name, n, f"{c:.1f}", f"{l:.1f}", f"{b:.1f}"] + per)
    return rows


def models_summary(dat_files):
    entries = sum(modelset.dat_entries(p) for p in dat_files)
    size = sum(os.path.getsize(p) for p in dat_files)
    return len(dat_files), entries, size


def confusion(results):
    """(charset names, {(true, guessed): count}) over the given results, guesses by first line."""
    names = [row["charset"] for row in sorted(modelset.manifest_rows(), key=lambda r: r["id"])]
    counts = collections.Counter((r.charset, r.first[0]) for r in results)
    return names, counts


# ----------------------------------------------------------- real-world set

def realworld_groups(results, ranking):
    """[(label, rows)]: all, then each kind, each band of ASCII share, each script."""
    rows = realworld_rows(results, ranking)
    script = {row["charset"]: row["script"] for row in modelset.manifest_rows()}
    groups = [("all", rows)]
    groups += [(kind, [r for r in rows if r.kind == kind]) for kind in realworld.KINDS]
    groups += [(f"ASCII {name}", [r for r in rows if band(r) == name])
               for name in realworld.band_names()]
    groups += [(f"script {name}", [r for r in rows if script[r.charset] == name])
               for name in modelset.POLICY]
    return [(label, mine) for label, mine in groups if mine]


def realworld_summary(results, ranking, confusion_count=15):
    """Compact text lines of one ranking on the real-world set."""
    lines = [f"real-world set, {ranking} ranking:"]
    for label, mine in realworld_groups(results, ranking):
        n, c, l, b = rates(mine)
        lines.append(f"  {label:>16}: {n:5d} samples, charset {c:5.1f} %, language {l:5.1f} %, "
                     f"both {b:5.1f} %")
    wrong = collections.Counter(r.first[1] for r in realworld_rows(results, ranking)
                                if not r.language_ok)
    lines.append("  wrong languages guessed (samples): " + ", ".join(
        f"{tag} {n}" for tag, n in wrong.most_common(8)))
    lines.append("  most frequent confusions (true -> first line, samples):")
    for truth, guess, n in confusions(realworld_rows(results, ranking), confusion_count):
        lines.append(f"    {pair_name(truth)} -> {pair_name(guess)}: {n}")
    return lines


def clean_summary(results, ranking):
    lines = [f"clean prose, {ranking} ranking:"]
    rows = clean(results, ranking)
    for length in list(samples.CLASSES) + ["1k+"]:
        n, c, l, b = rates(select(rows, length))
        lines.append(f"  {class_name(length):>16}: {n:5d} samples, charset {c:5.1f} %, "
                     f"language {l:5.1f} %, both {b:5.1f} %")
    lines += ["  " + line for line in summary_lines(rows)]
    return lines


def _realworld_section(results):
    names = rankings(results)
    heads = [f"{field} ({name})" for name in names for field in ("charset %", "language %",
                                                                  "both %")]
    out = ["## Real-world set", "",
           "Held-out prose inside the ASCII text of real files (`tools/models/realworld.py`, "
           "`data/README.md`): HTML pages built on markup skeletons of Debian documentation, RSS "
           "and Atom feeds, message catalogues (English msgid, translated msgstr), configuration "
           "files with comments in the language, subtitles, and snippets of 100-300 bytes of "
           "each. The ASCII share is the share of a sample's bytes that are not the language's "
           "prose (markup, English, URLs, numbers). Judged by the first report line; the robust "
           "ranking appends `/robust` to the `/detect` command line.", ""]
    groups = {name: dict(realworld_groups(results, name)) for name in names}
    labels = [label for label, _ in realworld_groups(results, names[0])]
    rows = []
    for label in labels:
        row = [label, len(groups[names[0]][label])]
        for name in names:
            row += [f"{x:.1f}" for x in rates(groups[name].get(label, []))[1:]]
        rows.append(row)
    out += _table(["kind / ASCII share / script", "samples"] + heads, rows)
    for name in names:
        out += ["", f"Both right by kind and ASCII share, {name} ranking (%):", ""]
        mine = realworld_rows(results, name)
        bands = realworld.band_names()
        table = []
        for kind in realworld.KINDS:
            of_kind = [r for r in mine if r.kind == kind]
            if of_kind:
                cells = [[r for r in of_kind if band(r) == b] for b in bands]
                table.append([kind] + [f"{rates(c)[3]:.0f}" if c else "–" for c in cells])
        out += _table(["kind"] + bands, table)
        out += ["", f"Most frequent confusions, {name} ranking (true → first line):", ""]
        out += _table(["true", "guessed", "samples"],
                      [[pair_name(a), pair_name(b), n] for a, b, n in confusions(mine)])
    return out + [""]


# ------------------------------------------------------------------ report

def markdown(results, dat_files, command, png_name):
    count, entries, size = models_summary(dat_files)
    names = rankings(results)
    prose = clean(results)
    out = ["# Accuracy of the shipped statistics files", "",
           f"Generated by `{command}`; do not edit by hand (the tuning history comes from "
           "`tools/models/tuning.md`).", "",
           f"Statistics files: {count} files, {entries} entries, {size} bytes. Rankings measured: "
           + ", ".join(f"{name} (`/detect <file>{''.join(' ' + a for a in arguments)}`)"
                       for name, arguments in (("default", ()), ("robust", ("/robust",)))
                       if name in names) + ".", "",
           "Every answer is the first report line, as a user reads it (equal scores are "
           "reported in ascending charset id, so it is always defined).", "",
           "- **charset right**: the sample decodes to exactly the same Unicode text with the "
           "guessed charset as with its true one (so ISO-8859-1 for a German text without the "
           "letters where it differs from ISO-8859-15 is right);",
           "- **language right**: the guessed language tag is the true one;",
           "- **both right**: the first line is right in both.",
           "",
           "A **fallback** is the report's `ISO-8859-15 (ENG)` line for a text that matched no "
           "model at all.", ""]
    if prose:
        out += ["## Clean prose", "",
                "Samples are cut from the held-out part of each language's corpus text (every "
                "10th line, never used for training), at line or word boundaries, and encoded "
                "with the same encoder as the training text. Every (language, charset) pair of "
                "`data/models.tsv` is tested, also the pairs whose model was left out because "
                "its training bytes equal those of another charset. Per pair: " + ", ".join(
                    f"{n} samples of about {class_name(length)}"
                    for length, n in samples.CLASSES.items()) + ".", ""]
        out += ["### Targets (default ranking)", ""]
        out += _table(["target", "measured", "goal", ""],
                      [[t, f"{v:.1f} %", f"{g:.0f} %", "met" if m else "**not met**"]
                       for t, v, g, m in targets(prose)])
        out += ["", "### By length", ""]
        rows = []
        for name in names:
            for group in list(samples.CLASSES) + ["1k+", "all"]:
                mine = select(clean(results, name), group)
                n, c, l, b = rates(mine)
                rows.append([class_name(group), name, n, f"{c:.1f}", f"{l:.1f}", f"{b:.1f}",
                             sum(r.fallback for r in mine)])
        out += _table(["samples", "ranking", "count", "charset %", "language %", "both %",
                       "fallbacks"], rows)
        length_heads = [f"both {class_name(length)}" for length in samples.CLASSES]
        out += ["", "### By language (default ranking)", "",
                "Percentages over all lengths, then \"both\" per length.", ""]
        out += _table(["language", "samples", "charset %", "language %", "both %"] + length_heads,
                      _breakdown(prose, lambda r: r.tag, modelset.languages()))
        out += ["", "### By charset (default ranking)", ""]
        charsets = [row["charset"] for row in modelset.manifest_rows()]
        out += _table(["charset", "samples", "charset %", "language %", "both %"] + length_heads,
                      _breakdown(prose, lambda r: r.charset, charsets))
        out += ["", "### Confusions that cost most (default ranking)", "",
                "Wrong language (true → guessed), by samples lost; ≥ 1 KB in the last column.",
                ""]
        wrong = [r for r in prose if not r.language_ok]
        lang = collections.Counter((r.tag, r.first[1]) for r in wrong)
        lang_big = collections.Counter((r.tag, r.first[1]) for r in wrong if r.length >= 1000)
        out += _table(["true", "guessed", "samples", "≥ 1 KB"],
                      [[a, b, n, lang_big[(a, b)]] for (a, b), n in lang.most_common(25)])
        out += ["", "Wrong charset (true → guessed: decodes to a different text), by samples "
                "lost.", ""]
        wrong = [r for r in prose if not r.charset_ok]
        cs = collections.Counter((r.charset, r.first[0]) for r in wrong)
        cs_big = collections.Counter((r.charset, r.first[0]) for r in wrong if r.length >= 1000)
        out += _table(["true", "guessed", "samples", "≥ 1 KB"],
                      [[a, b, n, cs_big[(a, b)]] for (a, b), n in cs.most_common(25)])
        out += ["", "### Charset confusion matrix", "",
                f"![charset confusion matrix]({png_name})", "",
                "Rows: true charset; columns: charset of the first report line; all clean "
                "samples, default ranking; the colour is the share of the row's samples (log "
                "scale). Off-diagonal cells include guesses that count as right because they "
                "decode the sample to the same text.", ""]
    if any(r.kind != "prose" for r in results):
        out += _realworld_section(results)
    if prose and os.path.exists(TUNING):
        with open(TUNING, encoding="utf-8") as handle:
            out += [handle.read().rstrip("\n"), ""]
    return "\n".join(out) + "\n"

"""Extract the second-genre development set: prose the models are never trained on.

The training corpus is the declaration, GNOME help and application message
catalogues.  Texts met in use are of other kinds (books, guides, web pages),
and close neighbours (Czech and Slovak against Slovenian, Bulgarian and
Serbian against Macedonian, ...) are told apart less well on them.  This set
measures that: it is read from Debian packages that the corpus does not use
(tools/corpus/genre_packages.txt), preferring book-like documentation:

  book        The Debian Administrator's Handbook (debian-handbook) and the
              Debian installation guide: paragraphs of their HTML pages;
  help        LibreOffice help (libreoffice-help-<locale>) and the aptitude
              manual: paragraphs of their HTML pages;
  catalogue   message catalogues (.mo) of GNU and Debian tools, for the
              languages without translated documentation.

Every line must pass textclean.is_prose and must not be a line of the
training corpus.  Each language gets at most TOTAL_CHARS characters, book text
first, sampled evenly across each source.  Writes data/genres/<tag>.txt.

    apt-get download $(grep -v '^#' tools/corpus/genre_packages.txt)   # in /tmp/genre-debs
    python3 -m tools.corpus.extract_genres --debs /tmp/genre-debs

Never used by the model build: tools/evaluate --texts data/genres measures it.
The output depends only on the package files.
"""

import argparse
import html.parser
import os
import re
import sys

from tools.corpus import corpus
from tools.corpus import debfile
from tools.corpus import extract_extra
from tools.corpus import languages
from tools.corpus import textclean

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TOTAL_CHARS = 12_000

# Language tag -> locale names of the documentation paths and catalogues.
LOCALES = {
    "ENG": ["en-US", "en"], "DEU": ["de-DE", "de"], "FRA": ["fr-FR", "fr"],
    "SPA": ["es-ES", "es"], "ITA": ["it-IT", "it"], "POR": ["pt-BR", "pt", "pt_BR"],
    "NLD": ["nl-NL", "nl"], "CES": ["cs-CZ", "cs"], "SLK": ["sk"], "SLV": ["sl"],
    "HRV": ["hr-HR", "hr"], "POL": ["pl-PL", "pl"], "RON": ["ro-RO", "ro"],
    "BUL": ["bg"], "SRP": ["sr"], "GLE": ["ga"], "HEB": ["he"], "ELL": ["el-GR", "el"],
}

_BOOK = re.compile(r"^usr/share/doc/(?:debian-handbook/html|installation-guide-amd64)/([^/]+)/.*\.html$")
_HELP = re.compile(r"^usr/share/(?:libreoffice/help|doc/aptitude/html)/([^/]+)/.*\.html$")
_MO = re.compile(r"^usr/share/locale/([^/]+)/LC_MESSAGES/[^/]+\.mo$")

# Inline elements whose content is not prose: the paragraph holding one is left out.
_CODE_TAGS = {"code", "pre", "tt", "kbd", "samp", "var"}
_CODE_CLASSES = {"command", "filename", "literal", "replaceable", "userinput", "computeroutput",
                 "varname", "option", "parameter", "function", "systemitem", "envar", "code",
                 "input", "keycode", "email", "uri"}


class _Paragraphs(html.parser.HTMLParser):
    """Collects the text of every <p> that holds no code-like inline element."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paragraphs = []
        self._depth = 0
        self._parts = None
        self._spoilt = False

    def handle_starttag(self, tag, attrs):
        if tag == "p":
            self._depth += 1
            if self._depth == 1:
                self._parts, self._spoilt = [], False
        elif self._depth:
            classes = dict(attrs).get("class") or ""
            if tag in _CODE_TAGS or set(classes.split()) & _CODE_CLASSES:
                self._spoilt = True
            if tag == "br":
                self._parts.append(" ")

    def handle_endtag(self, tag):
        if tag == "p" and self._depth:
            self._depth -= 1
            if self._depth == 0:
                if not self._spoilt:
                    self.paragraphs.append(textclean.normalise("".join(self._parts)))
                self._parts = None

    def handle_data(self, data):
        if self._depth:
            self._parts.append(data)


def html_paragraphs(data):
    parser = _Paragraphs()
    parser.feed(data.decode("utf-8", "replace"))
    parser.close()
    return [p for p in parser.paragraphs if p]


def read_sources(debs_dir, names):
    """{(kind, locale): [lines]} and [(package, version)] of the named packages."""
    pools, versions = {}, []
    for name in names:
        found = sorted(f for f in os.listdir(debs_dir) if f.startswith(name + "_") and f.endswith(".deb"))
        if not found:
            raise SystemExit(f"{name}: no .deb in {debs_dir}")
        deb = debfile.DebPackage(os.path.join(debs_dir, found[-1]))
        versions.append((deb.package, deb.version))
        wanted = lambda p: bool(_BOOK.match(p) or _HELP.match(p) or _MO.match(p))  # noqa: E731
        for path, data in deb.files(wanted):
            for kind, pattern in (("book", _BOOK), ("help", _HELP), ("catalogue", _MO)):
                match = pattern.match(path)
                if not match:
                    continue
                if kind == "catalogue":
                    lines = [line for msgid, msgstr in extract_extra.read_mo(data) if msgstr
                             and textclean.normalise(msgstr) != textclean.normalise(msgid)
                             for line in extract_extra.catalogue_lines(msgstr)]
                else:
                    lines = html_paragraphs(data)
                pools.setdefault((kind, match.group(1)), []).extend(lines)
                break
    return pools, versions


_FINAL_FORMS = set("\u05da\u05dd\u05df\u05e3\u05e5")  # ך ם ן ף ץ


def visual_hebrew(line):
    """Whether a Hebrew line is stored in visual order (reversed), as old catalogues have it.

    Final letter forms end words; a line where they start more words than they
    end is written backwards.
    """
    words = [w.strip(".,:;!?()\"'") for w in line.split()]
    starts = sum(1 for w in words if w and w[0] in _FINAL_FORMS)
    ends = sum(1 for w in words if w and w[-1] in _FINAL_FORMS)
    return starts > ends


def select(tag, pools, known):
    """The development lines of one language: book text first, then help, then catalogues."""
    lang = languages.BY_TAG[tag]
    seen = set(known)
    chosen = []
    for kind in ("book", "help", "catalogue"):
        lines = []
        for locale in LOCALES[tag]:
            for line in pools.get((kind, locale), []):
                if line in seen or (lang.script == "Hebrew" and visual_hebrew(line)):
                    continue
                if textclean.is_prose(line, lang.script, tag == "ENG"):
                    seen.add(line)
                    lines.append(line)
        budget = TOTAL_CHARS - sum(map(len, chosen))
        if budget <= 0:
            break
        chosen += extract_extra.sample(lines, budget)
    return chosen


def package_names(path):
    return extract_extra.package_names(path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debs", required=True, help="directory with the downloaded .deb files")
    parser.add_argument("--packages", default=os.path.join(HERE, "genre_packages.txt"))
    parser.add_argument("--out", default=os.path.join(ROOT, "data", "genres"))
    args = parser.parse_args(argv)
    pools, versions = read_sources(args.debs, package_names(args.packages))
    os.makedirs(args.out, exist_ok=True)
    for tag in LOCALES:
        known = set()
        for path in corpus.files(tag):
            with open(path, encoding="utf-8") as handle:
                known.update(handle.read().splitlines())
        lines = select(tag, pools, known)
        with open(os.path.join(args.out, tag.lower() + ".txt"), "w", encoding="utf-8",
                  newline="\n") as handle:
            handle.write("".join(line + "\n" for line in lines))
        print(f"{tag}: {len(lines)} lines, {sum(map(len, lines))} characters")
    with open(os.path.join(args.out, "SOURCES.tsv"), "w", encoding="utf-8", newline="\n") as handle:
        handle.write("package\tversion\n")
        handle.writelines(f"{p}\t{v}\n" for p, v in versions)
    return 0


if __name__ == "__main__":
    sys.exit(main())

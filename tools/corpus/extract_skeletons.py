"""Markup skeletons of real HTML pages: every tag, script and style kept, the prose taken out.

    apt-get download debian-reference-en sphinx-doc doxygen-doc git-doc libglib2.0-doc
    python3 -m tools.corpus.extract_skeletons --debs DIR [--out data/devset]

reads the pages listed in PAGES from the .deb files in DIR (nothing is
unpacked to disk) and writes, for each, data/devset/html/<package>_<page>.html
plus data/devset/SOURCES.tsv (package, version, page, licence).  The
development set (tools/models/realworld.py) fills the skeletons with held-out
prose of the language under test.

What is kept and what is replaced:
  * tags with their attributes (URLs, classes, ids), the doctype, the XML
    declaration, entities between tags (&raquo;, &#169;, ...), script bodies;
  * style bodies without their /* comments */, cut after about STYLE_CAP bytes
    at the end of a rule;
  * a text node holding a letter becomes {{T:n}}, n being the length of its
    text (white space collapsed), so the generator can give long paragraphs
    long text; the white space around it stays;
  * the value of an attribute written for readers (title, alt, summary,
    aria-label, placeholder, label) becomes {{A:n}} when it holds a letter;
  * a comment of more than COMMENT_WORDS words becomes an empty comment;
  * any other character outside ASCII (the pilcrow of a heading link, ...)
    becomes a numeric character reference, so a skeleton is plain ASCII, as
    the markup of a page in a single-byte charset is.
The body is cut after about BODY_CAP bytes of markup and closed with
</body></html>.  The same .deb files give the same bytes.
"""

import argparse
import html
import os
import re
import sys

from tools.corpus import debfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# (package, path inside it, licence as its copyright file states it)
PAGES = [
    ("debian-reference-en", "usr/share/debian-reference/ch01.en.html", "GPL-2+"),
    ("debian-reference-en", "usr/share/debian-reference/ch02.en.html", "GPL-2+"),
    ("sphinx-doc", "usr/share/doc/sphinx-doc/html/usage/quickstart.html", "BSD-2-clause"),
    ("sphinx-doc", "usr/share/doc/sphinx-doc/html/usage/installation.html", "BSD-2-clause"),
    ("doxygen-doc", "usr/share/doc/doxygen/html/starting.html", "GPL-2"),
    ("doxygen-doc", "usr/share/doc/doxygen/html/install.html", "GPL-2"),
    ("git-doc", "usr/share/doc/git-doc/gittutorial.html", "GPL-2"),
    ("git-doc", "usr/share/doc/git-doc/everyday.html", "GPL-2"),
    ("libglib2.0-doc", "usr/share/gtk-doc/html/glib/glib-Strings.html", "LGPL-2.1+"),
    ("libglib2.0-doc", "usr/share/gtk-doc/html/glib/index.html", "LGPL-2.1+"),
]

BODY_CAP = 16000
STYLE_CAP = 2000
COMMENT_WORDS = 5

TOKEN = re.compile(
    r"<!--.*?-->|<!\[CDATA\[.*?\]\]>|<![^>]*>|<\?.*?\?>"
    r"|<(script|style)\b[^>]*>.*?</\1\s*>|<[A-Za-z/][^>]*>",
    re.S | re.I)
READER_ATTRIBUTE = re.compile(
    r"(\s(?:title|alt|summary|aria-label|placeholder|label)\s*=\s*)([\"'])(.*?)\2", re.S | re.I)
LETTER = re.compile(r"[^\W\d_]")
WORD = re.compile(r"[^\W\d_]+")
CSS_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def _has_letter(text):
    return LETTER.search(html.unescape(text)) is not None


def _text_node(text):
    """A text node as it goes into the skeleton."""
    if not _has_letter(text):
        return text
    inner = text.strip()
    lead = text[:len(text) - len(text.lstrip())]
    trail = text[len(text.rstrip()):]
    size = len(" ".join(html.unescape(inner).split()))
    return f"{lead}{{{{T:{size}}}}}{trail}"


def _reader_value(match):
    value = match.group(3)
    if not _has_letter(value):
        return match.group(0)
    size = len(" ".join(html.unescape(value).split()))
    return f"{match.group(1)}{match.group(2)}{{{{A:{size}}}}}{match.group(2)}"


def _style(token):
    """A style element without comments, its body cut at a rule end after STYLE_CAP bytes."""
    open_end = token.index(">") + 1
    close = token.lower().rindex("</style")
    body = CSS_COMMENT.sub("", token[open_end:close])
    body = re.sub(r"\n\s*\n+", "\n", body)
    if len(body) > STYLE_CAP:
        end = body.find("}", STYLE_CAP)
        body = body[:end + 1] + "\n" if end >= 0 else body[:STYLE_CAP]
    return token[:open_end] + body + token[close:]


def _markup(token):
    lower = token[:8].lower()
    if token.startswith("<!--"):
        return token if len(WORD.findall(token)) <= COMMENT_WORDS else "<!-- -->"
    if lower.startswith("<style"):
        return _style(token)
    if lower.startswith("<script") or token.startswith("<!") or token.startswith("<?"):
        return token
    return READER_ATTRIBUTE.sub(_reader_value, token)


def skeleton(page):
    """The skeleton of one HTML page (text)."""
    out = []
    body_bytes = None
    position = 0
    for match in TOKEN.finditer(page):
        if match.start() > position:
            out.append(_text_node(page[position:match.start()]))
        token = _markup(match.group(0))
        out.append(token)
        position = match.end()
        if body_bytes is None and token[:5].lower() == "<body":
            body_bytes = 0
        elif body_bytes is not None:
            body_bytes += len(token)
            if body_bytes > BODY_CAP:
                out.append("\n</body>\n</html>\n")
                return _ascii("".join(out))
    out.append(_text_node(page[position:]))
    return _ascii("".join(out))


def _ascii(text):
    return "".join(ch if ord(ch) < 0x80 else f"&#{ord(ch)};" for ch in text)


def skeleton_name(package, path):
    return f"{package}_{os.path.splitext(os.path.basename(path))[0]}.html"


def extract(debs, out):
    packages = {}
    for name in sorted(os.listdir(debs)):
        if name.endswith(".deb"):
            deb = debfile.DebPackage(os.path.join(debs, name))
            packages[deb.package] = deb
    html_dir = os.path.join(out, "html")
    os.makedirs(html_dir, exist_ok=True)
    rows = []
    for package, path, licence in PAGES:
        if package not in packages:
            raise SystemExit(f"extract_skeletons: no .deb of {package} in {debs}")
        deb = packages[package]
        found = dict(deb.files(lambda p, wanted=path: p == wanted))
        if path not in found:
            raise SystemExit(f"extract_skeletons: {package} {deb.version} has no {path}")
        text = skeleton(found[path].decode("utf-8"))
        name = skeleton_name(package, path)
        with open(os.path.join(html_dir, name), "w", encoding="utf-8", newline="\n") as handle:
            handle.write(text)
        rows.append((package, deb.version, "/" + path, "html/" + name, licence))
    with open(os.path.join(out, "SOURCES.tsv"), "w", encoding="utf-8", newline="\n") as handle:
        handle.write("package\tversion\tpage\tskeleton\tlicence\n")
        for row in rows:
            handle.write("\t".join(row) + "\n")
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debs", required=True, help="directory of the downloaded .deb files")
    parser.add_argument("--out", default=os.path.join(ROOT, "data", "devset"))
    args = parser.parse_args(argv)
    for row in extract(args.debs, args.out):
        print("\t".join(row))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Write charset/charset_maps.inc: how the C++ encoder writes Unicode text in each charset.

The detect command scores a Unicode text against each model in the model's
own charset, so it must turn the text into exactly the bytes the training
encoder (tools/models/modelset.py training_bytes, on tools/corpus/encode.py)
would have written.  This generator asks that encoder itself, charset by
charset, from the converter data/models.tsv names:

  * every character the charset encodes, with its byte;
  * every character the charset lacks that encode.fold_word still writes
    without looking at its neighbours (a fold such as an ellipsis to "...",
    a precomposed letter as letter plus combining marks), with those bytes;
  * the Persian/Urdu letters that are first rewritten to their Arabic
    counterpart (then shaped);
  * the presentation forms of each Arabic letter and lam-alef ligature the
    charset has (isolated, final, initial, medial), for the shaped code pages;
  * the mark written for a character still unencodable: the DEL byte, or
    byte 0 (a gap) for the scripts whose policy says so (modelset.POLICY);
and, for all charsets, the joining type of the Arabic letters and the ranges
of non-spacing marks (skipped when shaping looks for a neighbour) and of
format characters (left out when the charset lacks them), from Python's
Unicode database.  Only the context rules stay in C++ code
(charset/charset_encoder.cc, mirroring encode.fold_word and
modelset.training_bytes); tools/models/tests/test_charset_maps.py holds the
two equal on real text for every charset.

    python3 -m tools.models.make_charset_maps            # rewrite charset/charset_maps.inc
    python3 -m tools.models.make_charset_maps --check    # exit 1 when it is out of date
"""

import argparse
import os
import sys
import unicodedata

from tools.models import modelset
from tools.corpus import encode

OUTPUT = os.path.join(modelset.ROOT, "charset", "charset_maps.inc")
FORM_KINDS = ("isolated", "final", "initial", "medial")
MAX_BYTES = 4  # the longest replacement a table entry holds


def _ranges(predicate):
    ranges = []
    for code in range(0x110000):
        if 0xD800 <= code <= 0xDFFF or not predicate(chr(code)):
            continue
        if ranges and ranges[-1][1] == code - 1:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])
    return ranges


def _candidates():
    """Characters that fold_word may write although the charset lacks them."""
    result = set(encode.FOLDS) | {base for base in encode._FORMS if len(base) == 1}
    for code in range(0x110000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        ch = chr(code)
        if unicodedata.normalize("NFD", ch) != ch:
            result.add(ch)
    return sorted(result)


def _static(ch, codec):
    """("bytes", data), ("rewrite", char) or None: what fold_word does with ``ch`` on its own.

    None also for an Arabic letter left to shaping and for a format character
    left out; the C++ encoder does both itself.
    """
    if ch not in encode._FORMS:
        folded = encode.fold_word(ch, codec)
        if folded is None or folded == "":
            return None
        return "bytes", codec.encode(folded)
    # The steps of fold_word before shaping, which needs the neighbours.
    alternatives = encode.FOLDS.get(ch, ())
    replacement = next((alt for alt in alternatives if codec.can(alt)), None)
    if replacement is None and alternatives and alternatives[0] in encode._FORMS:
        return "rewrite", alternatives[0]
    if replacement is None:
        replacement = encode._decomposed(ch, codec)
    return None if replacement is None else ("bytes", codec.encode(replacement))


def _charset_tables(row, candidates):
    codec = encode.codec_for(row["charset"])
    policy = modelset.POLICY[row["script"]]
    if policy.unencodable not in ("mark", "gap"):
        raise ValueError(f"{row['charset']}: the encoder writes marks or gaps, not {policy.unencodable}")
    mark = b"\x00" if policy.unencodable == "gap" else codec.byte("\x7f")
    entries = {ch: ("bytes", data) for ch, data in codec.characters()}
    for ch in candidates:
        if ch not in entries:
            action = _static(ch, codec)
            if action is not None:
                entries[ch] = action
    shapes = []
    for base, kinds in sorted(encode._FORMS.items()):
        forms = [codec.byte(kinds[k]) if k in kinds else None for k in FORM_KINDS]
        if any(forms):
            shapes.append((base, forms))
    return codec, mark, entries, shapes


def _entry_line(ch, action):
    kind, value = action
    if kind == "rewrite":
        return f"{{0x{ord(ch):04X}, 0x{ord(value):04X}, 0, {{}}}},"
    if len(value) > MAX_BYTES:
        raise ValueError(f"U+{ord(ch):04X} needs {len(value)} bytes")
    data = ", ".join(f"0x{b:02X}" for b in value)
    return f"{{0x{ord(ch):04X}, 0, {len(value)}, {{{data}}}}},"


def generate():
    rows = sorted(modelset.manifest_rows(), key=lambda r: r["id"])
    candidates = _candidates()
    out = [
        "// Generated by tools/models/make_charset_maps.py from the converters of data/models.tsv",
        "// and Python's Unicode database " + unicodedata.unidata_version + "; do not edit.",
        "// Rebuild: python3 -m tools.models.make_charset_maps (the tool tests check it is current).",
        "// clang-format off",
        "",
    ]
    maps = []
    for row in rows:
        codec, mark, entries, shapes = _charset_tables(row, candidates)
        ident = f"k{row['id']}"
        out.append(f"// {row['charset']} ({row['codec']}, {row['script']})")
        out.append(f"constexpr CharsetMapEntry {ident}Entries[] = {{")
        out.extend("    " + _entry_line(ch, entries[ch]) for ch in sorted(entries))
        out.append("};")
        if shapes:
            out.append(f"constexpr ShapeEntry {ident}Shapes[] = {{")
            for base, forms in shapes:
                second = f"0x{ord(base[1]):04X}" if len(base) == 2 else "0"
                cells = ", ".join("-1" if f is None else f"0x{f[0]:02X}" for f in forms)
                out.append(f"    {{0x{ord(base[0]):04X}, {second}, {{{cells}}}}},")
            out.append("};")
        maps.append(f"    {{{row['id']}, {ident}Entries, std::size({ident}Entries), "
                    + (f"{ident}Shapes, std::size({ident}Shapes), " if shapes else "nullptr, 0, ")
                    + f"0x{mark[0]:02X}, 0x{codec.byte(' ')[0]:02X}, "
                    + f"0x{codec.byte(chr(10))[0]:02X}}},  // {row['charset']}")
    out.append("")
    out.append("constexpr CharsetMap kCharsetMaps[] = {")
    out.extend(maps)
    out.append("};")
    out.append("")
    out.append("// Joining type of the Arabic letters: 'D' joins both sides, 'R' only the one before.")
    out.append("constexpr JoiningEntry kJoining[] = {")
    for ch, kind in sorted(encode._JOINING.items()):
        out.append(f"    {{0x{ord(ch):04X}, '{kind}'}},")
    out.append("};")
    for name, category in (("kNonSpacingMarks", "Mn"), ("kFormatCharacters", "Cf")):
        out.append("")
        out.append(f"// Characters of general category {category}.")
        out.append(f"constexpr CodeRange {name}[] = {{")
        for first, last in _ranges(lambda ch, c=category: unicodedata.category(ch) == c):
            out.append(f"    {{0x{first:04X}, 0x{last:04X}}},")
        out.append("};")
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="only compare with the file")
    parser.add_argument("--out", default=OUTPUT)
    args = parser.parse_args(argv)
    text = generate()
    if args.check:
        with open(args.out, encoding="utf-8") as handle:
            current = handle.read()
        if current != text:
            print(f"{args.out} is out of date: run python3 -m tools.models.make_charset_maps", file=sys.stderr)
            return 1
        return 0
    with open(args.out, "w", encoding="utf-8") as handle:
        handle.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the link-file fixtures: one real file with a list of two links and
the link file of the first, in four text forms (with and without byte-order
mark, CR LF or LF line ends). The second list value uses a backslash, which
readers turn into '/'. Run from this folder; the output is committed."""
import os

VARIANTS = {
    "bom_crlf": (True, "\r\n"),
    "bom_lf": (True, "\n"),
    "nobom_crlf": (False, "\r\n"),
    "nobom_lf": (False, "\n"),
}


def ini(items, bom, eol):
    text = "".join(f"item{i}={v}{eol}" for i, v in enumerate(items, 1))
    data = text.encode("utf-8")
    return (b"\xef\xbb\xbf" + data) if bom else data


def put(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


for name, (bom, eol) in VARIANTS.items():
    put(f"{name}/real.png", b"REAL")
    put(f"{name}/real.png.kivlnk", ini(["Transitions/B/a.png", "Slide Styles\\c.png"], bom, eol))
    put(f"{name}/Transitions/B/a.png.kivlnk", ini(["real.png"], bom, eol))
    put(f"{name}/Slide Styles/c.png.kivlnk", ini(["real.png"], bom, eol))

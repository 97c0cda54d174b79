#!/usr/bin/env python3
"""Writes the effect store fixtures: the same main store "effectstore.ini"
(an effects root with two entries) in four text forms, with and without
byte-order mark, CR LF or LF line ends, each under <form>/Transitions/ so
that "%effects%" finds it. Run from this folder; the output is committed."""
import os

STORE = [
    "[Main]",
    "object TheEffect:AnEffect",
    "  time=1800",
    "  object Fade:dissolve",
    "    caption=Fade",
    "    revision=45001",
    "    key=dir",
    "    dir=0110",
    "  end",
    "  object Swirl:custom",
    "    caption=Swirl",
    "    slide_1={SWIRL-1}",
    "    key=checked",
    "    checked=1",
    "  end",
    "end",
    "[effect_{SWIRL-1}]",
    "CoverMode=1",
]

FORMS = {
    "bom_crlf": (True, "\r\n"),
    "bom_lf": (True, "\n"),
    "nobom_crlf": (False, "\r\n"),
    "nobom_lf": (False, "\n"),
}

for name, (bom, eol) in FORMS.items():
    data = (eol.join(STORE) + eol).encode("utf-8")
    if bom:
        data = b"\xef\xbb\xbf" + data
    os.makedirs(f"{name}/Transitions", exist_ok=True)
    with open(f"{name}/Transitions/effectstore.ini", "wb") as f:
        f.write(data)

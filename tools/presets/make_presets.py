#!/usr/bin/env python3
"""Packs every preset folder beside this script into <repo>/resources/PresetList/<Name>.kivjx.

The archives are reproducible: entries in name order, a fixed time stamp and
fixed permissions, so rerunning the script gives identical bytes.
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "resources", "PresetList")


def pack(folder, target):
    names = []
    for root, _, files in os.walk(folder):
        for f in files:
            names.append(os.path.relpath(os.path.join(root, f), folder))
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(names):
            info = zipfile.ZipInfo(name.replace(os.sep, "/"), date_time=(2026, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as src:
                z.writestr(info, src.read())


def main():
    os.makedirs(OUT, exist_ok=True)
    for entry in sorted(os.listdir(HERE)):
        folder = os.path.join(HERE, entry)
        if os.path.isdir(folder):
            pack(folder, os.path.join(OUT, entry + ".kivjx"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

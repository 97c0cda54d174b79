#!/usr/bin/env python3
"""Writes packed shows: the items' bytes one after another, the raw-deflated
INI directory (one section per item: "_ps" position, "_sz" size, "_pm" pack
method; "[" and "]" of names written "<" and ">"), the directory's offset from
the start of the show as a little-endian int64, ".dne", and optionally the
show's length as a little-endian int64.

    pack_show.py OUT [--prefix N] [--length] [--version TEXT] NAME=METHOD:FILE ...

METHOD is store, deflate or a number written as it stands (the item's bytes
stored). With --write-fixtures FOLDER the test fixtures are written instead.
"""
import argparse
import os
import struct
import sys
import zlib


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def pack(items, prefix=b"", with_length=False, version=None, directory_extra=""):
    """items: (name, bytes, method) with method 0 (stored), 1 (deflated) or
    any other number (bytes stored, method written as given)."""
    show = b""
    lines = []
    if version is not None:
        lines.append("[::KivPack]\nVersion=%s\n" % version)
    for name, data, method in items:
        packed = deflate(data) if method == 1 else data
        section = name.replace("[", "<").replace("]", ">")
        lines.append("[%s]\n_ps=%d\n_sz=%d\n_pm=%d\n" % (section, len(prefix) + len(show), len(packed), method))
        show += packed
    directory_offset = len(show)
    show += deflate(("".join(lines) + directory_extra).encode("utf-8"))
    show += struct.pack("<q", directory_offset) + b".dne"
    if with_length:
        show += struct.pack("<q", len(show))
    return prefix + show


def write_fixtures(folder):
    os.makedirs(folder, exist_ok=True)

    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    items = [("show.kiv", b"[Main]\nKivVersion=12\n", 0),
             ("Pics[1].jpg", b"\xff\xd8picture\xff\xd9", 0),
             ("text.txt", b"deflated text " * 40, 1),
             ("odd.bin", b"method seven", 7),
             ("empty.txt", b"", 0),
             ("ctl\x01name.txt", b"control", 0)]
    # The control character of the last name is written as "#01".
    hexed = [(n.replace("\x01", "#01"), d, m) for n, d, m in items]
    put("plain.dne", pack(hexed, version="12.0.5"))
    put("prefixed.dne", pack(hexed, prefix=b"an executable before the show " * 3, with_length=True))
    # An 8-byte length 1000 in a 5000-byte file: the show's end at 4992 and its
    # start at 3992; the directory offset counts from there, item positions
    # from the start of the file.
    prefix = b"X" * 3992
    found = None
    for extra in range(0, 20):
        for k in range(600, 1000):
            items1000 = [("pad", b"P" * k, 0), ("a.txt", b"A" * (100 + extra), 0)]
            if len(pack(items1000, prefix=prefix)) - len(prefix) == 1000:
                found = items1000
                break
        if found:
            break
    items1000 = found
    show = pack(items1000, prefix=prefix, with_length=True)
    assert len(show) == 5000 and show.endswith(struct.pack("<q", 1000))
    put("length1000.dne", show)
    # A 1 KB bomb: a deflated item whose directory claims a gigabyte.
    put("bomb_claim.dne", pack_raw_directory("[bomb.bin]\n_ps=0\n_sz=1073741824\n_pm=1\n",
                                             deflate(b"\0" * 100000)))


def pack_raw_directory(directory, items_bytes):
    show = items_bytes + deflate(directory.encode("utf-8"))
    return show + struct.pack("<q", len(items_bytes)) + b".dne"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out", nargs="?")
    ap.add_argument("items", nargs="*")
    ap.add_argument("--prefix", type=int, default=0)
    ap.add_argument("--length", action="store_true")
    ap.add_argument("--version")
    ap.add_argument("--write-fixtures")
    a = ap.parse_args()
    if a.write_fixtures:
        write_fixtures(a.write_fixtures)
        return 0
    if not a.out:
        ap.error("no output file")
    items = []
    for spec in a.items:
        name, _, rest = spec.partition("=")
        method, _, path = rest.partition(":")
        m = {"store": 0, "deflate": 1}.get(method)
        if m is None:
            m = int(method)
        with open(path, "rb") as f:
            items.append((name, f.read(), m))
    with open(a.out, "wb") as f:
        f.write(pack(items, prefix=b"\0" * a.prefix, with_length=a.length, version=a.version))
    return 0


if __name__ == "__main__":
    sys.exit(main())

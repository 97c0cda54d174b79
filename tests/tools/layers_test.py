#!/usr/bin/env python3
"""tools/layers.py on scratch trees: a small made-up tree whose levels are known, and
copies of the checkout's src/ with a wrong-way include or a loop planted in them."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

CHECKOUT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(CHECKOUT, "tools"))
import layers  # noqa: E402


def run(*argv):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        rc = layers.main(list(argv))
    return rc, out.getvalue(), err.getvalue()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


class LayersOnMadeUpTree(unittest.TestCase):
    """low <- mid <- top, with side (a sub-folder library of low's folder) beside mid."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, self.dir)
        src = os.path.join(self.dir, "src")
        write(f"{src}/CMakeLists.txt", "add_subdirectory(low)\nadd_executable(prog main.cpp)\n"
              "target_link_libraries(prog PRIVATE top side)\n")
        write(f"{src}/main.cpp", '#include "top/Top.h"\n#include "low/side/Side.h"\n')
        write(f"{src}/low/CMakeLists.txt", "# the lowest\nadd_library(low STATIC Low.cpp)\n"
              "target_link_libraries(low PUBLIC vc_options Threads::Threads)  # (top) not linked\n")
        write(f"{src}/low/Low.h", "#pragma once\n")
        write(f"{src}/low/Low.cpp", '#include "Low.h"\n#include <vector>\n// #include "top/Top.h" in a comment\n')
        write(f"{src}/low/side/CMakeLists.txt", "add_library(side STATIC\n  Side.cpp\n)\n"
              "target_link_libraries(side PUBLIC low)\n")
        write(f"{src}/low/side/Side.h", '#include "low/Low.h"\n')
        write(f"{src}/mid/CMakeLists.txt", "set(MID_LIBS low)\nadd_library(mid STATIC Mid.cpp)\n"
              "target_link_libraries(mid PUBLIC ${MID_LIBS} PRIVATE ${CMAKE_DL_LIBS})\n")
        write(f"{src}/mid/Mid.h", '#include "../low/Low.h"\n')
        write(f"{src}/top/CMakeLists.txt", "add_library(top STATIC Top.cpp)\n"
              "target_link_libraries(top PUBLIC\n  mid\n)\n")
        write(f"{src}/top/Top.h", '#include "mid/Mid.h"\n#include "low/Low.h"  // through mid\n')
        self.src = src

    def test_levels_with_folders_and_includes_through_indirect_links(self):
        rc, out, err = run("--source-dir", self.dir)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "level 1", "  low   low/",
            "level 2", "  side  low/side/", "  mid   mid/",
            "level 3", "  top   top/"])

    def test_includes_against_the_links_are_named(self):
        cases = [
            # (file, include planted, fault expected)
            ("low/Low.cpp", '#include "mid/Mid.h"\n', 'src/low/Low.cpp:4: includes "mid/Mid.h" of mid, which low does not link'),
            ("low/side/Side.h", '#include "../../top/Top.h"\n', 'includes "../../top/Top.h" of top, which side does not link'),
            ("mid/Mid.h", '#include "low/side/Side.h"\n', "of side, which mid does not link"),
            ("low/Low.h", '#include <top/Top.h>\n', 'includes "top/Top.h" of top, which low does not link'),
        ]
        for path, include, fault in cases:
            with self.subTest(path=path):
                target = os.path.join(self.src, path)
                with open(target, encoding="utf-8") as f:
                    kept = f.read()
                append(target, include)
                rc, _, err = run("--source-dir", self.dir, "--quiet")
                write(target, kept)
                self.assertEqual(rc, 1)
                self.assertIn(fault, err)

    def test_a_source_outside_every_library_is_named(self):
        write(os.path.join(self.src, "stray", "Stray.h"), '#include "low/Low.h"\n')
        rc, _, err = run("--source-dir", self.dir, "--quiet")
        self.assertEqual(rc, 1)
        self.assertIn("src/stray/Stray.h: belongs to no library", err)

    def test_a_loop_is_named(self):
        append(os.path.join(self.src, "low", "CMakeLists.txt"), "target_link_libraries(low PUBLIC top)\n")
        rc, out, err = run("--source-dir", self.dir)
        self.assertEqual(rc, 1)
        self.assertIn("the libraries link in a loop: low -> top -> mid -> low", err)
        self.assertNotIn("level", out)

    def test_map_block_is_checked_and_rewritten(self):
        doc = os.path.join(self.dir, "MAP.md")
        write(doc, f"# Map\n\nbefore\n{layers.MAP_BEGIN}\n```text\nlevel 1\n  low   low/\n```\n"
                   f"{layers.MAP_END}\nafter\n")
        rc, _, err = run("--source-dir", self.dir, "--quiet", "--check-map", doc)
        self.assertEqual(rc, 1)
        self.assertIn("--write-map", err)
        self.assertEqual(run("--source-dir", self.dir, "--quiet", "--write-map", doc)[0], 0)
        self.assertEqual(run("--source-dir", self.dir, "--quiet", "--check-map", doc)[0], 0)
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("# Map\n\nbefore\n"))
        self.assertTrue(text.endswith(f"{layers.MAP_END}\nafter\n"))
        self.assertIn("level 3\n  top   top/\n```\n", text)

        write(doc, "# Map without a block\n")
        rc, _, err = run("--source-dir", self.dir, "--quiet", "--check-map", doc)
        self.assertEqual(rc, 1)
        self.assertIn("has no level block", err)

    def test_graph_is_compared_with_the_configured_build(self):
        build = os.path.join(self.dir, "build")
        prefix = "build cmake_object_order_depends_target_"
        good = (f"{prefix}low: phony\n{prefix}side: phony || {prefix[6:]}low\n"
                f"{prefix}mid: phony || {prefix[6:]}low\n"
                f"{prefix}top: phony || {prefix[6:]}low {prefix[6:]}mid\n")
        write(os.path.join(build, "build.ninja"), good)
        self.assertEqual(run("--source-dir", self.dir, "--quiet", "--build-dir", build)[0], 0)
        write(os.path.join(build, "build.ninja"), good.replace(f"{prefix}mid: phony || {prefix[6:]}low",
                                                                f"{prefix}mid: phony || {prefix[6:]}side"))
        rc, _, err = run("--source-dir", self.dir, "--quiet", "--build-dir", build)
        self.assertEqual(rc, 1)
        self.assertIn("mid: CMake's build links side beyond what its CMakeLists.txt shows, and not low", err)


class LayersOnCopyOfTheCheckout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="layers-src-")
        shutil.copytree(os.path.join(CHECKOUT, "src"), os.path.join(cls.dir, "src"),
                        ignore=shutil.ignore_patterns("*.md"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def planted(self, path, text):
        target = os.path.join(self.dir, "src", path)
        with open(target, encoding="utf-8") as f:
            kept = f.read()
        self.addCleanup(write, target, kept)
        append(target, text)

    def test_the_copy_passes_as_it_is(self):
        rc, out, err = run("--source-dir", self.dir, "--quiet")
        self.assertEqual((rc, out, err), (0, "", ""))

    def test_a_wrong_way_include_fails(self):
        # files_virtual sits above ini, which links only files and base.
        self.planted("ini/IniFile.cpp", '#include "files/virtual/PathModifiers.h"\n')
        rc, out, err = run("--source-dir", self.dir, "--quiet")
        self.assertEqual(rc, 1)
        self.assertRegex(err, r'src/ini/IniFile\.cpp:\d+: includes "files/virtual/PathModifiers.h" '
                              r'of files_virtual, which ini does not link')
        self.assertIn("level 1\n  base", out)

    def test_a_planted_loop_fails(self):
        self.planted("graphics/core/CMakeLists.txt", "target_link_libraries(graphics_core PUBLIC graphics_images)\n")
        rc, out, err = run("--source-dir", self.dir, "--quiet")
        self.assertEqual(rc, 1)
        # The loop is named from whichever of its libraries the walk met first.
        self.assertRegex(err, r"the libraries link in a loop: (\w+ -> )*graphics_core -> graphics_images -> "
                              r"(\w+ -> )*\w+\n")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The program's libraries level by level, and the includes checked against their links.

Reads the libraries of src/ and the links between them from the CMakeLists.txt files
under src/ (add_library and target_link_libraries), then:

  * prints the libraries level by level: level 1 links no other library of the
    program, a library of level n links one of level n - 1 and none higher;
  * fails, naming the loop, when the links form a cycle;
  * fails when a source under src/ (.cpp, .h, .inc) includes a header of another
    library that its own library does not link, directly or through others.

With --build-dir the graph read from the CMakeLists.txt files is compared with the
one CMake itself worked out for that configured tree (the target order
dependencies of its build.ninja), so what this script reads is what the build
links. With --check-map FILE the level block of the map (FILE, the lines between
the markers below) must equal what the script prints; --write-map FILE rewrites
that block.

  tools/layers.py                      # print the levels, check the includes
  tools/layers.py --write-map docs/ARCHITECTURE.md
  tools/layers.py --build-dir build-asan --check-map docs/ARCHITECTURE.md

Exit code 0 when all holds, 1 with the faults on standard error otherwise.
"""

import argparse
import os
import re
import sys

MAP_BEGIN = "<!-- levels: begin (tools/layers.py --write-map docs/ARCHITECTURE.md) -->"
MAP_END = "<!-- levels: end -->"
SOURCE_EXTENSIONS = (".cpp", ".h", ".inc")


class LayerError(Exception):
    pass


def strip_cmake_comments(text):
    # '#' starts a comment outside quoted arguments; bracket comments are not used here.
    out = []
    for line in text.splitlines():
        quoted = False
        for i, ch in enumerate(line):
            if ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                line = line[:i]
                break
        out.append(line)
    return "\n".join(out)


COMMAND_RE = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", re.S)


def cmake_commands(path):
    with open(path, encoding="utf-8") as f:
        text = strip_cmake_comments(f.read())
    for m in COMMAND_RE.finditer(text):
        yield m.group(1).lower(), m.group(2).split()


def read_graph(src):
    """Returns (folders, links): library -> its folder relative to src's parent,
    library -> the set of libraries of the program it links directly."""
    folders, raw_links, variables = {}, {}, {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(root, "CMakeLists.txt")
        for name, args in cmake_commands(path):
            if name == "set" and args:
                variables[args[0]] = args[1:]
            elif name == "add_library" and args and "INTERFACE" not in args[1:2] \
                    and "IMPORTED" not in args and "ALIAS" not in args:
                if args[0] in folders:
                    raise LayerError(f"library {args[0]} is made twice ({folders[args[0]]}, {root})")
                folders[args[0]] = os.path.relpath(root, os.path.dirname(src))
            elif name == "target_link_libraries" and args:
                raw_links.setdefault(args[0], []).extend(args[1:])

    def expand(items, seen=()):
        for item in items:
            m = re.fullmatch(r"\$\{([A-Za-z0-9_]+)\}", item)
            if m and m.group(1) in variables and m.group(1) not in seen:
                yield from expand(variables[m.group(1)], seen + (m.group(1),))
            else:
                yield item

    links = {lib: set() for lib in folders}
    for lib, items in raw_links.items():
        if lib in folders:
            links[lib].update(i for i in expand(items) if i in folders and i != lib)
    return folders, links


def find_cycle(links):
    """A loop of the graph as a list [a, b, ..., a], or None."""
    state = {}
    for start in sorted(links):
        if start in state:
            continue
        stack = [(start, iter(sorted(links[start])))]
        path = [start]
        state[start] = "open"
        while stack:
            node, children = stack[-1]
            child = next(children, None)
            if child is None:
                stack.pop()
                path.pop()
                state[node] = "done"
            elif state.get(child) == "open":
                return path[path.index(child):] + [child]
            elif child not in state:
                state[child] = "open"
                path.append(child)
                stack.append((child, iter(sorted(links[child]))))
    return None


def levels_of(links):
    cycle = find_cycle(links)
    if cycle:
        raise LayerError("the libraries link in a loop: " + " -> ".join(cycle))
    level = {}

    def of(lib):
        if lib not in level:
            level[lib] = 1 + max((of(d) for d in links[lib]), default=0)
        return level[lib]

    for lib in links:
        of(lib)
    return level


def closure(links):
    reach = {}

    def of(lib):
        if lib not in reach:
            reach[lib] = set()
            for d in links[lib]:
                reach[lib] |= {d} | of(d)
        return reach[lib]

    for lib in links:
        of(lib)
    return reach


def format_levels(folders, level):
    """Level by level, each library with its folder under src/ ("level 1", "  base  base/")."""
    width = max(len(lib) for lib in folders) + 2
    lines = []
    for n in range(1, max(level.values(), default=0) + 1):
        lines.append(f"level {n}")
        for lib in sorted((l for l in level if level[l] == n), key=lambda l: (folders[l], l)):
            lines.append(f"  {lib:<{width}}{folders[lib].split('/', 1)[1]}/")
    return lines


INCLUDE_RE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)


def library_of_file(path, folder_to_lib, src_parent):
    """The library whose folder holds path (the deepest library folder above it)."""
    folder = os.path.relpath(os.path.dirname(path), src_parent)
    while folder and folder != os.path.dirname(folder):
        if folder in folder_to_lib:
            return folder_to_lib[folder]
        folder = os.path.dirname(folder)
    return None


def check_includes(src, folders, links):
    src = os.path.abspath(src)
    src_parent = os.path.dirname(src)
    folder_to_lib = {folder: lib for lib, folder in folders.items()}
    reach = closure(links)
    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_EXTENSIONS):
                continue
            path = os.path.join(root, name)
            own = library_of_file(path, folder_to_lib, src_parent)
            if own is None:
                if root != src:
                    faults.append(f"{os.path.relpath(path, src_parent)}: belongs to no library "
                                  f"(no folder above it makes one)")
                continue  # the executable's own files (main.cpp): it links every library
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE_RE.finditer(text):
                target = None
                name = m.group(1) or m.group(2)
                # A quoted include is looked up beside the file first, then under src/;
                # one in angle brackets under src/ (then in the system's folders).
                for base in (root, src) if m.group(1) else (src,):
                    candidate = os.path.normpath(os.path.join(base, name))
                    if os.path.isfile(candidate):
                        target = candidate
                        break
                if target is None or not target.startswith(src + os.sep):
                    continue
                other = library_of_file(target, folder_to_lib, src_parent)
                if other is None or other == own or other in reach[own]:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{os.path.relpath(path, src_parent)}:{line}: includes "
                              f"\"{name}\" of {other}, which {own} does not link")
    return faults


def ninja_closure(build_dir, libraries):
    """library -> the libraries of the program it depends on, as CMake wrote them into
    build.ninja (each target's order dependencies: every target it needs, directly or not)."""
    path = os.path.join(build_dir, "build.ninja")
    if not os.path.isfile(path):
        raise LayerError(f"no build.ninja in {build_dir}: --build-dir takes a tree configured with Ninja")
    prefix = "build cmake_object_order_depends_target_"
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith(prefix):
                continue
            head, _, deps = line.partition("||")
            name = head[len(prefix):].split(":", 1)[0].strip()
            if name in libraries:
                found[name] = {d[len("cmake_object_order_depends_target_"):] for d in deps.split()
                               if d.startswith("cmake_object_order_depends_target_")} & libraries
    return found


def compare_with_build(build_dir, links):
    libraries = set(links)
    built = ninja_closure(build_dir, libraries)
    read = closure(links)
    faults = []
    for lib in sorted(libraries):
        if lib not in built:
            faults.append(f"{lib}: no such library in {build_dir} (configure it again)")
        elif built[lib] != read[lib]:
            extra, missing = sorted(built[lib] - read[lib]), sorted(read[lib] - built[lib])
            faults.append(f"{lib}: CMake's build links {', '.join(extra) or 'nothing more'} "
                          f"beyond what its CMakeLists.txt shows, and not "
                          f"{', '.join(missing) or 'anything less'}")
    return faults


def map_block(lines):
    return [MAP_BEGIN, "```text"] + lines + ["```", MAP_END]


def split_map(path):
    with open(path, encoding="utf-8") as f:
        text = f.read().split("\n")
    try:
        begin, end = text.index(MAP_BEGIN), text.index(MAP_END)
    except ValueError:
        raise LayerError(f"{path} has no level block (the lines {MAP_BEGIN} ... {MAP_END})")
    if end < begin:
        raise LayerError(f"{path}: the level block ends before it begins")
    return text[:begin], text[begin:end + 1], text[end + 1:]


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source-dir", default=os.path.join(here, ".."),
                        help="the checkout (its src/ is read); default: this script's checkout")
    parser.add_argument("--build-dir", help="a configured build tree to compare the graph with")
    parser.add_argument("--check-map", metavar="FILE", help="fail unless FILE's level block is current")
    parser.add_argument("--write-map", metavar="FILE", help="rewrite FILE's level block")
    parser.add_argument("--quiet", action="store_true", help="print the levels only on failure")
    args = parser.parse_args(argv)

    src = os.path.join(os.path.abspath(args.source_dir), "src")
    faults = []
    try:
        folders, links = read_graph(src)
        if not folders:
            raise LayerError(f"no library found under {src}")
        lines = format_levels(folders, levels_of(links))
        faults += check_includes(src, folders, links)
        if args.build_dir:
            faults += compare_with_build(args.build_dir, links)
        if args.write_map:
            before, _, after = split_map(args.write_map)
            with open(args.write_map, "w", encoding="utf-8") as f:
                f.write("\n".join(before + map_block(lines) + after))
        if args.check_map:
            _, block, _ = split_map(args.check_map)
            if block != map_block(lines):
                faults.append(f"{args.check_map}: the level block is not what tools/layers.py prints; "
                              f"rewrite it with tools/layers.py --write-map {args.check_map}")
    except LayerError as e:
        faults.append(str(e))
        lines = []
    if lines and (not args.quiet or faults):
        print("\n".join(lines))
    for fault in faults:
        print("layers: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Holds the sources in src/ to the program's layers; the test suite runs it (check_layers).

Each folder of src/ is one layer; LAYERS lists them bottom up. A folder may hold a logic library
and a window library: a library whose name ends in "_ui", and every library and executable of
src/app, is a window library; every other library is a logic library (Qt Core, SerialPort or Gui,
no widgets). The libraries, their sources (those a target_sources adds included, on every
platform) and what they link are read from src/*/CMakeLists.txt, the includes from every .h and
.cpp file in src/; a header of src/ counts as one whether it is included in quotes or in angle
brackets. The check fails, naming file and line, where
  - a file includes a header of a folder above its own, or a library links a library of a folder
    above its own;
  - a file of a logic library includes a header of a window library or a Qt Widgets header, or a
    logic library links a window library or Qt6::Widgets;
  - a file includes a header of a library that its own library does not link;
  - the libraries include each other in a cycle;
  - a file of a logic library above platform calls Prompter::current() or Clock::current(), read
    past comments and string literals, also where the call is spread over several lines: the
    logic takes the prompter and the clock as parameters or members, the windows pass them in;
  - a quoted include names no file of src/ (or a name two folders hold), a source file belongs to
    no library, or a folder of src/ is missing from LAYERS.
On success it prints the include graph by folder and the link graph of the libraries.

    tools/check-layers.py [--src DIR] [--widgets-headers DIR]
    tools/check-layers.py --self-test

--widgets-headers is Qt's QtWidgets include folder (found under /usr/include when not given).
--self-test runs the check on small trees with a fault each and fails unless it finds every one.
"""

import argparse
import glob
import os
import re
import sys
import tempfile

LAYERS = ["platform", "controls", "core", "store", "main", "sheets", "catalogue", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Names the seam whatever the spaces and line breaks around "::", and also where it is only taken
# (a pointer to the function) rather than called at once.
SEAM = re.compile(r"\b(Prompter|Clock)\s*::\s*current\b")
# A piece of C++ a comment or literal scan must step over: comments, raw string literals, string
# and character literals.
LEXEME = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                    r"'(?:\\.|[^'\\\n])*'", re.S)
COMMAND = re.compile(
    r"\b(add_library|add_executable|target_link_libraries|target_sources)\s*\(([^)]*)\)")
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "WIN32"}


def blank(text, literals):
    """The text with its comments (and, where literals is true, its string and character
    literals) replaced by spaces, line breaks kept, so that offsets and line numbers stay."""

    def spaces(match):
        piece = match.group(0)
        if not literals and not piece.startswith("/"):
            return piece
        return re.sub(r"[^\n]", " ", piece)

    return LEXEME.sub(spaces, text)


def is_window(name, folder):
    return name.endswith("_ui") or folder == "app"


class Library:
    def __init__(self, name, folder, cmake):
        self.name, self.folder, self.cmake = name, folder, cmake
        self.window = is_window(name, folder)
        self.sources = []
        self.links = []  # (name, line)


def read_libraries(src, errors):
    libraries = {}
    for cmake in sorted(glob.glob(os.path.join(src, "*", "CMakeLists.txt"))):
        folder = os.path.basename(os.path.dirname(cmake))
        with open(cmake, encoding="utf-8") as f:
            lines = [re.sub(r"#.*", "", line) for line in f]
        text = "".join(lines)
        for match in COMMAND.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            words = [w for w in match.group(2).split() if w not in KEYWORDS]
            if not words:
                continue
            name, rest = words[0], words[1:]
            command = match.group(1)
            if command in ("target_link_libraries", "target_sources"):
                if name not in libraries:
                    errors.append(f"{os.path.relpath(cmake, os.path.dirname(src))}:{line}: "
                                  f"{name} is no library of src/ defined before this line")
                    continue
                library = libraries[name]
                if command == "target_link_libraries":
                    library.links += [(w, line) for w in rest]
                    continue
            else:
                library = Library(name, folder, cmake)
                libraries[name] = library
            # Sources added by target_sources count whatever the condition around them: each
            # platform's file belongs to the library.
            for word in rest:
                if word.endswith((".cpp", ".h")):
                    library.sources.append(os.path.normpath(os.path.join(src, folder, word)))
    return libraries


def find_widgets_headers(given):
    if given:
        return given
    candidates = glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets")
    return candidates[0] if candidates else None


def closure(libraries, name):
    seen, todo = set(), [name]
    while todo:
        for linked, _ in libraries[todo.pop()].links:
            if linked in libraries and linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def find_cycle(edges):
    """One cycle of the graph edges {node: {node: example}} as a list of nodes, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def check(src, widgets_dir, out=sys.stdout):
    """Runs every check on the tree under src; returns the list of faults found."""
    errors = []
    top = os.path.dirname(os.path.abspath(src))

    def show(path):
        return os.path.relpath(path, top)

    rank = {folder: i for i, folder in enumerate(LAYERS)}
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in rank:
            errors.append(f"{show(os.path.join(src, folder))}: a folder missing from LAYERS")
    libraries = read_libraries(src, errors)
    widgets = set(os.listdir(widgets_dir)) if widgets_dir and os.path.isdir(widgets_dir) else None
    if widgets is None:
        errors.append("the QtWidgets include folder was not found: give --widgets-headers")
        widgets = set()

    owner = {}
    for library in libraries.values():
        for source in library.sources:
            owner[source] = library
    by_name = {}
    files = []
    for folder in folders:
        for root, _, names in os.walk(os.path.join(src, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    path = os.path.normpath(os.path.join(root, name))
                    files.append((folder, path))
                    by_name.setdefault(os.path.relpath(path, os.path.join(src, folder)), []).append(
                        path)

    for library in libraries.values():
        for linked, line in library.links:
            where = f"{show(library.cmake)}:{line}: {library.name}"
            if linked in libraries:
                target = libraries[linked]
                if rank.get(target.folder, -1) > rank.get(library.folder, -1):
                    errors.append(f"{where} links {linked} of {target.folder}, a folder above "
                                  f"{library.folder}")
                if not library.window and target.window:
                    errors.append(f"{where}, a logic library, links the window library {linked}")
            elif linked == "Qt6::Widgets" and not library.window:
                errors.append(f"{where}, a logic library, links Qt6::Widgets")

    folder_edges, library_edges = {}, {}
    include_count = 0
    for folder, path in files:
        library = owner.get(path)
        if library is None:
            errors.append(f"{show(path)}: belongs to no library or executable of "
                          f"{folder}/CMakeLists.txt")
        reach = closure(libraries, library.name) | {library.name} if library else set()
        takes_seams = library and not library.window and folder != LAYERS[0]
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if takes_seams:
            code = blank(text, literals=True)
            for seam in SEAM.finditer(code):
                number = code.count("\n", 0, seam.start()) + 1
                errors.append(f"{show(path)}:{number}: calls {seam.group(1)}::current() in "
                              f"the logic library {library.name}, which takes it as a "
                              "parameter or member")
        for number, line in enumerate(blank(text, literals=False).split("\n"), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"{show(path)}:{number}"
            kind, header = match.groups()
            shown = f"<{header}>" if kind == "<" else f'"{header}"'
            beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
            found = [beside] if os.path.isfile(beside) else by_name.get(header, [])
            if kind == "<" and not found:
                # Not a header of src/: the system's or a library's.
                first = header.split("/")[0]
                if library and not library.window and (first == "QtWidgets" or
                                                       header in widgets):
                    errors.append(f"{where}: includes the Qt Widgets header {shown} in the "
                                  f"logic library {library.name}")
                continue
            include_count += 1
            if len(found) != 1:
                what = "no file of src/" if not found else "a name several folders hold"
                errors.append(f"{where}: includes {shown}, {what}")
                continue
            target_folder = os.path.relpath(found[0], src).split(os.sep)[0]
            if rank.get(target_folder, -1) > rank.get(folder, -1):
                errors.append(f"{where}: includes {shown} of {target_folder}, a folder above "
                              f"{folder}")
            if target_folder != folder:
                folder_edges.setdefault(folder, {}).setdefault(target_folder, where)
            target = owner.get(found[0])
            if not library or not target or target is library:
                continue
            library_edges.setdefault(library.name, {}).setdefault(target.name, where)
            if not library.window and target.window:
                errors.append(f"{where}: includes {shown} of the window library "
                              f"{target.name} in the logic library {library.name}")
            elif target.name not in reach:
                errors.append(f"{where}: includes {shown} of {target.name}, which "
                              f"{library.name} does not link")

    for edges, what in ((library_edges, "libraries"), (folder_edges, "folders")):
        cycle = find_cycle(edges)
        if cycle:
            steps = "; ".join(f"{a} -> {b} at {edges[a][b]}" for a, b in zip(cycle, cycle[1:]))
            errors.append(f"the {what} include each other in a cycle: {steps}")

    if not errors:
        print("Layers, bottom up: " + " ".join(LAYERS), file=out)
        print("Includes by folder (each folder -> the folders it includes from):", file=out)
        for folder in sorted(folder_edges, key=lambda f: rank[f]):
            below = sorted(folder_edges[folder], key=lambda f: rank[f])
            print(f"  {folder} -> {' '.join(below)}", file=out)
        print("Libraries (window libraries marked *) -> the libraries they link:", file=out)
        ordered = sorted(libraries.values(), key=lambda l: (rank[l.folder], l.window, l.name))
        for library in ordered:
            linked = [n for n, _ in library.links if n in libraries]
            mark = "*" if library.window else ""
            print(f"  {library.name}{mark} ({library.folder}) -> {' '.join(linked) or '-'}",
                  file=out)
        print(f"OK: {len(files)} files, {include_count} includes of src/, no include or link "
              "upwards, no widgets in the logic, no cycle, no prompter or clock fetched by the "
              "logic", file=out)
    return errors


def self_test(widgets_dir):
    """The check on small trees with one fault each: every fault must be found."""
    good = {
        "core/CMakeLists.txt": "add_library(core STATIC A.cpp A.h)\n"
                               "if(WIN32)\n"
                               "    target_sources(core PRIVATE AWindows.cpp)\n"
                               "else()\n"
                               "    target_sources(core PRIVATE APosix.cpp)\n"
                               "endif()\n"
                               "target_link_libraries(core PUBLIC Qt6::Core)\n",
        "core/A.h": "#pragma once\n#include <QString>\n",
        "core/A.cpp": '#include "A.h"\n',
        "core/APosix.cpp": '#include "A.h"\n',
        "core/AWindows.cpp": '#include "A.h"\n#include <windows.h>\n',
        "sheets/CMakeLists.txt": "add_library(sheetslogic STATIC B.cpp B.h)\n"
                                 "target_link_libraries(sheetslogic PUBLIC core Qt6::Core)\n"
                                 "add_library(sheets_ui STATIC W.cpp W.h)\n"
                                 "target_link_libraries(sheets_ui PUBLIC sheetslogic Qt6::Widgets)\n",
        "sheets/B.h": '#pragma once\n#include "A.h"\n',
        # The seam named in a comment and in a string literal is no call.
        "sheets/B.cpp": '#include "B.h"\n'
                        "// The windows pass Prompter::current() in.\n"
                        'const char *name = "Clock::current()";\n',
        "sheets/W.h": "#pragma once\n#include <QWidget>\n",
        "sheets/W.cpp": '#include "W.h"\n#include <B.h>\n',
    }
    # Each fault: the files it changes or adds, and a piece of the message that must name it.
    faults = {
        "upward include": ({"core/A.cpp": '#include "A.h"\n#include "B.h"\n'}, "a folder above"),
        "upward include in angle brackets": ({"core/A.cpp": '#include "A.h"\n#include <B.h>\n'},
                                             "includes <B.h> of sheets, a folder above core"),
        "widgets in logic": ({"sheets/B.cpp": '#include "B.h"\n#include <QDialog>\n'},
                             "Qt Widgets header"),
        "window header in logic": ({"sheets/B.cpp": '#include "B.h"\n#include "W.h"\n'},
                                   "of the window library"),
        "upward link": ({"core/CMakeLists.txt": good["core/CMakeLists.txt"] +
                         "target_link_libraries(core PUBLIC sheetslogic)\n"},
                        "links sheetslogic of sheets, a folder above"),
        "widgets linked by logic": ({"core/CMakeLists.txt": good["core/CMakeLists.txt"] +
                                     "target_link_libraries(core PUBLIC Qt6::Widgets)\n"},
                                    "a logic library, links Qt6::Widgets"),
        "prompter fetched by logic": ({"sheets/B.cpp": '#include "B.h"\n'
                                                        "void f() { Prompter::current(); }\n"},
                                      "calls Prompter::current() in the logic library sheetslogic"),
        "clock fetched by logic over two lines": ({"sheets/B.cpp": '#include "B.h"\n'
                                                                    "int f() { return Clock::\n"
                                                                    "    current().now(); }\n"},
                                                  "B.cpp:2: calls Clock::current() in the logic "
                                                  "library sheetslogic"),
        "unknown header": ({"sheets/B.cpp": '#include "B.h"\n#include "Missing.h"\n'},
                           "no file of src/"),
        "unlisted file": ({"sheets/C.cpp": '#include "B.h"\n'}, "belongs to no library"),
        "sources of no library": ({"core/CMakeLists.txt": good["core/CMakeLists.txt"] +
                                   "target_sources(corefiles PRIVATE E.cpp)\n",
                                   "core/E.cpp": '#include "A.h"\n'},
                                  "corefiles is no library of src/"),
        "unknown folder": ({"extra/D.h": "#pragma once\n"}, "missing from LAYERS"),
        "include without link": ({"sheets/CMakeLists.txt": good["sheets/CMakeLists.txt"].replace(
                                     "PUBLIC core ", "PUBLIC ")},
                                 "which sheetslogic does not link"),
        "cycle": ({"core/CMakeLists.txt": good["core/CMakeLists.txt"] +
                                          "add_library(corefiles STATIC E.cpp E.h)\n"
                                          "target_link_libraries(core PUBLIC corefiles)\n"
                                          "target_link_libraries(corefiles PUBLIC core)\n",
                   "core/A.cpp": '#include "A.h"\n#include "E.h"\n',
                   "core/E.h": "#pragma once\n",
                   "core/E.cpp": '#include "E.h"\n#include "A.h"\n'},
                  "the libraries include each other in a cycle: core -> corefiles"),
    }
    failed = []
    for name, (changes, expected) in [("sound tree", ({}, None))] + list(faults.items()):
        with tempfile.TemporaryDirectory() as root:
            for relative, content in {**good, **changes}.items():
                full = os.path.join(root, "src", relative)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(content)
            with open(os.devnull, "w") as quiet:
                errors = check(os.path.join(root, "src"), widgets_dir, quiet)
        if expected is None and errors:
            failed.append(f"{name}: {errors}")
        elif expected and not any(expected in e for e in errors):
            failed.append(f"{name}: not found (reported: {errors})")
        else:
            print(f"{name}: {'; '.join(errors) if errors else 'no fault'}")
    for line in failed:
        print("SELF-TEST FAILED: " + line, file=sys.stderr)
    return not failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--widgets-headers")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    widgets_dir = find_widgets_headers(args.widgets_headers)
    if args.self_test:
        return 0 if self_test(widgets_dir) else 1
    errors = check(os.path.normpath(args.src), widgets_dir)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The layer check, held to the build's own graph. The build writes layer_graph.txt: the ranking of
every source folder (cmake/Layers.cmake) and each folder target with its source folder and the
targets it links. The check then fails on
- a folder target that links a folder not ranked below its own (so no two folders lean on each
  other), or a target or source file whose folder has no place in the ranking;
- an include, in any form ("a/b.h" from the root, "b.h" or "../x/b.h" beside the file, <a/b.h>
  naming a file of the tree), of a file that neither the including file's own target holds nor a
  target it links, directly or through others (so sideways and upward includes fail); a file that
  no target owns (benchmarks, fuzz targets) may include whatever ranks at or below it;
- a file of the client or the module outside every folder target;
- a module folder whose README.md does not say what it may include, or names there a folder that
  its target does not link.
Exits 1 and lists every offence; 0 when the tree is clean.

Usage: check_layers.py [--graph layer_graph.txt] [repository root]
Without --graph the tree is configured into a temporary build folder to get the graph.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE_ROOTS = ("client", "public", "core", "integration", "logic", "items", "editor", "hostui",
                "window", "group", "module", "testing", "host", "tests", "bench", "fuzz")
# The folders of the module proper, whose READMEs say what they may include.
MODULE_ROOTS = ("public", "core", "integration", "logic", "items", "editor", "hostui", "window",
                "group", "module")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inl")
MAY_INCLUDE = re.compile(r"May include(.*?)(?:\.\s|\.$|$)", re.S)
ROOT_NAMES = "|".join(("client",) + MODULE_ROOTS)
# A folder as a README names it: with a slash ("core/", "items/base"), so that the words "logic" or
# "window" in a sentence are not taken for folders.
FOLDER_NAME = re.compile(r"\b((?:%s)(?:/[a-z_]+)+|(?:%s)/)" % ((ROOT_NAMES,) * 2))


class Graph:
    def __init__(self, text):
        self.layers = []
        self.folder_of = {}   # target -> source folder (None for aggregates)
        self.links = {}       # target -> linked targets
        for line in text.splitlines():
            words = line.split()
            if not words:
                continue
            if words[0] == "layer":
                self.layers.append(words[1])
            elif words[0] == "target":
                name, folder = words[1], words[2]
                self.folder_of[name] = None if folder == "-" else folder
                self.links[name] = words[3:]
        self.rank = {layer: i for i, layer in enumerate(self.layers)}
        self.owner = {}
        self.problems = []
        for name, folder in self.folder_of.items():
            if folder is None:
                continue
            if folder in self.owner:
                self.problems.append(f"{folder}: owned by two targets, {self.owner[folder]} and {name}")
            self.owner[folder] = name
        self._closure = {}

    def closure(self, name):
        """Every target that name reaches through its links."""
        if name not in self._closure:
            seen, stack = set(), list(self.links.get(name, []))
            while stack:
                t = stack.pop()
                if t not in seen:
                    seen.add(t)
                    stack.extend(self.links.get(t, []))
            self._closure[name] = seen
        return self._closure[name]

    def layer_of(self, path):
        best = None
        for layer in self.layers:
            if (path == layer or path.startswith(layer + "/")) and (best is None or len(layer) > len(best)):
                best = layer
        return best

    def owner_of(self, path):
        """The target whose source folder holds the file at path (the longest such folder)."""
        folder = os.path.dirname(path)
        while folder:
            if folder in self.owner:
                return self.owner[folder]
            folder = os.path.dirname(folder)
        return None

    def reaches(self, name, path):
        """Whether name or a target it links owns the folder path or a folder below it."""
        for t in {name} | self.closure(name):
            folder = self.folder_of.get(t)
            if folder and (folder == path or folder.startswith(path + "/")):
                return True
        return False


def check_links(graph):
    problems = []
    for name, folder in sorted(graph.folder_of.items()):
        if folder is None:
            continue
        own = graph.layer_of(folder)
        if own is None:
            problems.append(f"{folder}: the folder of {name} has no place in the ranking")
            continue
        for dep in sorted(graph.closure(name)):
            theirs = graph.folder_of.get(dep)
            if theirs is None:
                continue
            layer = graph.layer_of(theirs)
            if layer is None or graph.rank[layer] >= graph.rank[own]:
                problems.append(f"{folder}: {name} links {dep} ({theirs}), which does not rank below it")
    return problems


def resolve(root, path, kind, target):
    """The tree path an include names, or None for a header outside the tree."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(path), target))
    candidates.append(target)
    for candidate in candidates:
        normal = os.path.normpath(candidate).replace(os.sep, "/")
        if normal.startswith("../") or os.path.isabs(normal):
            continue
        if os.path.isfile(os.path.join(root, normal)):
            return normal
    return None


def check_includes(root, graph):
    problems = []
    for top in SOURCE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own_layer = graph.layer_of(path)
                if own_layer is None:
                    problems.append(f"{path}: its folder has no place in the ranking")
                    continue
                owner = graph.owner_of(path)
                if owner is None and path.split("/")[0] in ("client",) + MODULE_ROOTS:
                    problems.append(f"{path}: no folder target holds it (each folder is a build target)")
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, path, m.group(1), m.group(2))
                        if target is None:
                            continue  # system or generated headers
                        where = f"{path}:{number}: includes {m.group(2)}"
                        if target != m.group(2):
                            where += f" ({target})"
                        theirs = graph.owner_of(target)
                        if owner is not None:
                            if theirs is None:
                                problems.append(f"{where}, which no folder target owns")
                            elif theirs != owner and theirs not in graph.closure(owner):
                                problems.append(f"{where}: {owner} does not link {theirs}, so the "
                                                "include points sideways or up")
                        else:
                            layer = graph.layer_of(target)
                            if layer is None or graph.rank[layer] > graph.rank[own_layer]:
                                problems.append(f"{where}: {layer} lies above {own_layer}")
    return problems


def check_readmes(root, graph):
    problems = []
    for name, folder in sorted(graph.folder_of.items()):
        if folder is None or folder.split("/")[0] not in MODULE_ROOTS:
            continue
        readme = os.path.join(root, folder, "README.md")
        if not os.path.isfile(readme):
            problems.append(f"{folder}: no README.md saying what lives there and what it may include")
            continue
        with open(readme, encoding="utf-8") as f:
            text = f.read().replace("\n", " ")
        said = MAY_INCLUDE.findall(text)
        if not said and "includes nothing" not in text.lower():
            problems.append(f"{folder}/README.md: does not say what the folder may include")
        for sentence in said:
            for named in FOLDER_NAME.findall(sentence):
                named = named.rstrip("/")
                if not graph.reaches(name, named):
                    problems.append(f"{folder}/README.md: may include {named}, which {name} does "
                                    "not link")
    return problems


def check(root, graph):
    return graph.problems + check_links(graph) + check_includes(root, graph) + \
        check_readmes(root, graph)


def configured_graph(root):
    build = tempfile.mkdtemp(prefix="layer-graph-")
    try:
        subprocess.run(["cmake", "-S", root, "-B", build], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(build, "layer_graph.txt"), encoding="utf-8") as f:
            return f.read()
    finally:
        shutil.rmtree(build, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", help="the build's layer_graph.txt")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.graph:
        with open(args.graph, encoding="utf-8") as f:
            text = f.read()
    else:
        text = configured_graph(root)
    problems = check(root, Graph(text))
    for p in problems:
        print(p)
    if problems:
        print(f"layer check: {len(problems)} offence(s) against the layers")
        return 1
    print("layer check: every link and include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())

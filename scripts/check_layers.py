#!/usr/bin/env python3
"""The layer check: every #include "a/b/C.h" of a source file must point to its own folder or to a
folder below it in LAYERS. Besides the order: the client stand-in includes only client code, a
test folder never includes another test folder, and the host reaches the module only through its
public interfaces. Folders that the list does not name are an error, so a new folder must take
its place here. Exits 1 and lists every offending line; 0 when the tree is clean.

Usage: check_layers.py [repository root]
"""
import os
import re
import sys

# Lowest first. A file belongs to the longest entry that is a prefix of its path.
LAYERS = [
    # The client stand-in.
    "client/com", "client/relay", "client/basalt", "client/granite", "client/pixora",
    "client/services", "client/shell", "client/trellis", "client/pw",
    # The module: public interfaces, the core by concern, then the subsystems.
    "module/public",
    "core/codes", "core/base", "core/async", "core/reports", "core/text", "core/media",
    "core/records", "core/ui", "core/protocol", "core/transfers", "core/store", "core/stored",
    "core/parts", "core/server",
    "integration", "logic", "items", "editor", "window", "group",
    "module",
    # The bench: harness halves, servers, host, tests, benchmarks, fuzz targets.
    "testing/server", "testing/client", "testing/module", "host", "testing/demo_server",
    "tests", "bench", "fuzz",
]
RANK = {layer: i for i, layer in enumerate(LAYERS)}
SOURCE_ROOTS = ("client", "module", "core", "integration", "logic", "items", "editor", "window",
                "group", "testing", "host", "tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inl")


def layer_of(path):
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def test_folder(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "tests" and len(parts) > 2 else None


def check(root):
    problems = []
    for top in SOURCE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own = layer_of(path)
                if own is None:
                    problems.append(f"{path}: its folder has no place in the layer list")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if not os.path.exists(os.path.join(root, target)):
                            continue  # generated or system headers
                        theirs = layer_of(target)
                        where = f"{path}:{number}: includes {target}"
                        if theirs is None:
                            problems.append(f"{where} from a folder without a place in the list")
                        elif RANK[theirs] > RANK[own]:
                            problems.append(f"{where}: {theirs} lies above {own}")
                        elif own.startswith("client/") and not theirs.startswith("client/"):
                            problems.append(f"{where}: the client stand-in includes module code")
                        elif own == "host" and not (theirs.startswith("client/") or
                                                    theirs in ("module/public", "host")):
                            problems.append(f"{where}: the host reaches the module only through "
                                            "its public interfaces")
                        elif test_folder(path) and test_folder(target) and \
                                test_folder(path) != test_folder(target):
                            problems.append(f"{where}: a test folder includes another test "
                                            "folder (shared fixtures live in testing/)")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    if problems:
        print(f"layer check: {len(problems)} include(s) break the layers")
        return 1
    print("layer check: every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())

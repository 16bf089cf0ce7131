#!/usr/bin/env python3
"""The layer check on small planted trees: a clean tree passes, and each kind of offence (an
include sideways, upward, by angle brackets, by a relative path; a link that points up; a README
that allows more than the links) is caught on its own.

Usage: test_check_layers.py <path of check_layers.py>
"""
import os
import sys
import tempfile
import types
import unittest

CHECK = None

# Lowest first: core/low and core/side are siblings, core/mid stands on core/low, items/high on
# core/mid.
GRAPH = """layer core/low
layer core/side
layer core/mid
layer items/high
target t_low core/low
target t_side core/side
target t_mid core/mid t_low
target t_high items/high t_mid
"""

FILES = {
    "core/low/Low.h": "#pragma once\n",
    "core/low/README.md": "# core/low\n\nThe ground. Includes nothing of the module.\n",
    "core/side/Side.h": "#pragma once\n",
    "core/side/README.md": "# core/side\n\nA sibling. Includes nothing of the module.\n",
    "core/mid/Mid.h": '#pragma once\n#include "core/low/Low.h"\n',
    "core/mid/Mid.cpp": '#include "core/mid/Mid.h"\n#include "Mid.h"\n#include <vector>\n',
    "core/mid/README.md": "# core/mid\n\nThe middle. May include core/low.\n",
    "items/high/High.h": '#pragma once\n#include "core/mid/Mid.h"\n#include "../../core/low/Low.h"\n',
    "items/high/README.md": "# items/high\n\nThe roof. May include core/mid and core/low.\n",
}


def run_check(files=None, graph=GRAPH):
    tree = dict(FILES)
    tree.update(files or {})
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        return CHECK.check(root, CHECK.Graph(graph))


class LayerCheckTest(unittest.TestCase):
    def test_the_clean_tree_passes(self):
        self.assertEqual(run_check(), [])

    def test_each_planted_include_fails_on_its_own_line(self):
        cases = [
            ("a sibling include", '#include "core/side/Side.h"\n'),
            ("an angle-bracket include", "#include <core/side/Side.h>\n"),
            ("a relative include", '#include "../side/Side.h"\n'),
            ("an upward include", '#include "items/high/High.h"\n'),
            ("an upward relative include", '#  include "../../items/high/High.h"\n'),
        ]
        for what, line in cases:
            with self.subTest(what):
                problems = run_check({"core/mid/Mid.cpp": '#include "core/mid/Mid.h"\n' + line})
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith("core/mid/Mid.cpp:2: includes"), problems)

    def test_a_link_to_a_folder_that_does_not_rank_below_fails(self):
        cases = [
            ("up", "target t_mid core/mid t_low", "target t_mid core/mid t_low t_high", "links t_high"),
            ("sideways", "target t_side core/side", "target t_side core/side t_mid", "links t_mid"),
        ]
        for what, old, new, said in cases:
            with self.subTest(what):
                problems = run_check(graph=GRAPH.replace(old, new))
                self.assertTrue(any(said in p for p in problems), problems)

    def test_a_folder_without_a_rank_fails(self):
        problems = run_check(graph=GRAPH.replace("layer core/side\n", ""))
        self.assertTrue(any("core/side" in p and "ranking" in p for p in problems), problems)

    def test_a_readme_that_allows_what_the_links_do_not_fails(self):
        problems = run_check({"core/mid/README.md": "# core/mid\n\nMay include core/low and core/side.\n"})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("core/side", problems[0])

    def test_words_of_a_readme_that_are_not_folders_are_not_taken_for_folders(self):
        readme = "# core/mid\n\nThe middle logic. May include core/low (the window logic base).\n"
        self.assertEqual(run_check({"core/mid/README.md": readme}), [])

    def test_a_readme_that_does_not_say_what_may_be_included_fails(self):
        problems = run_check({"core/mid/README.md": "# core/mid\n\nThe middle.\n"})
        self.assertEqual(len(problems), 1, problems)

    def test_a_module_file_outside_every_target_fails(self):
        graph = GRAPH + "layer items/planned\n"
        problems = run_check({"items/planned/Room.h": "#pragma once\n"}, graph)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("no folder target holds it", problems[0])

    def test_a_file_outside_every_target_may_include_only_what_ranks_below_it(self):
        graph = GRAPH + "layer bench\n"
        self.assertEqual(run_check({"bench/b.cpp": '#include "items/high/High.h"\n'}, graph), [])
        problems = run_check({"core/mid/Mid.cpp": '#include "bench/b.h"\n', "bench/b.h": ""}, graph)
        self.assertEqual(len(problems), 1, problems)


if __name__ == "__main__":
    # The check is a script, not a package: its source runs in a module of its own.
    path = sys.argv.pop(1)
    CHECK = types.ModuleType("check_layers")
    CHECK.__file__ = path
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), path, "exec"), CHECK.__dict__)
    unittest.main()

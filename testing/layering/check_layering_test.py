#!/usr/bin/env python3
"""The layering check on a small made-up tree: each kind of wrong edge fails, a clean tree passes."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

ORDER = """\
cpu
low
harness testing
mid
not_landed_yet
high
bench
"""


class Tree:
    """A source folder with a build folder holding a code-model reply."""

    def __init__(self, root):
        self.root = root
        self.src = os.path.join(root, "src")
        self.build = os.path.join(root, "build")
        self.targets = []
        os.makedirs(self.src)
        os.makedirs(os.path.join(self.build, ".cmake", "api", "v1", "reply"))
        with open(os.path.join(root, "order.txt"), "w", encoding="utf-8") as f:
            f.write(ORDER)

    def file(self, rel, text=""):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def target(self, name, folder, kind="STATIC_LIBRARY", sources=(), includes=(), deps=()):
        self.targets.append({
            "name": name, "id": name + "::@1", "type": kind,
            "paths": {"source": folder, "build": folder},
            "sources": [{"path": s} for s in sources],
            "compileGroups": [{"sourceIndexes": list(range(len(sources))),
                               "includes": [{"path": os.path.join(self.src, i)}
                                            for i in includes]}] if sources else [],
            "dependencies": [{"id": d + "::@1"} for d in deps],
        })

    def run(self, waiting=None):
        reply = os.path.join(self.build, ".cmake", "api", "v1", "reply")
        entries = []
        for t in self.targets:
            name = f"target-{t['name']}.json"
            with open(os.path.join(reply, name), "w", encoding="utf-8") as f:
                json.dump(t, f)
            entries.append({"name": t["name"], "id": t["id"], "jsonFile": name})
        with open(os.path.join(reply, "codemodel-v2-1.json"), "w", encoding="utf-8") as f:
            json.dump({"paths": {"source": self.src, "build": self.build},
                       "configurations": [{"targets": entries}]}, f)
        with open(os.path.join(reply, "index-1.json"), "w", encoding="utf-8") as f:
            json.dump({"objects": [{"kind": "codemodel", "jsonFile": "codemodel-v2-1.json"}]}, f)
        args = [sys.executable, CHECK, "--build-dir", self.build, "--order",
                os.path.join(self.root, "order.txt"), "--cpu-module", "cpu"]
        if waiting is not None:
            path = os.path.join(self.root, "waiting.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(waiting)
            args += ["--waiting", path]
        done = subprocess.run(args, capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


def clean_tree(root):
    """low <- mid, with mid's tests using the harness and low's part folder kept private."""
    tree = Tree(root)
    tree.file("low/LOW_api.h", "int low(void);\n")
    tree.file("low/part/low_intern.h", "")
    tree.file("low/part/low.cpp", '#include "LOW_api.h"\n#include "low_intern.h"\n')
    tree.file("low/low_api.cpp", '#include "LOW_api.h"\n#include "CPU_features.h"\n')
    tree.file("cpu/CPU_features.h",
              "#include <immintrin.h>\nbool f() { return __builtin_cpu_supports(\"avx2\"); }\n")
    tree.file("mid/MID_api.h", '#include "LOW_api.h"\n')
    tree.file("mid/mid.cpp", '#include "MID_api.h"\n#include <vector>\n')
    tree.file("mid/tests/mid_test.cpp", '#include "MID_api.h"\n#include "harness.h"\n')
    tree.file("testing/harness.h", "")
    tree.file("high/high.cpp", '#include "MID_api.h"\n')
    tree.target("low", "low", sources=["low/part/low.cpp", "low/low_api.cpp"],
                includes=["low", "low/part", "cpu"])
    tree.target("mid", "mid", sources=["mid/mid.cpp"], includes=["mid", "low"], deps=["low"])
    tree.target("harness", "testing")
    tree.target("mid_test", "mid/tests", kind="EXECUTABLE", sources=["mid/tests/mid_test.cpp"],
                includes=["mid", "low", "testing"], deps=["mid", "low", "harness", "prog"])
    tree.target("high", "high", sources=["high/high.cpp"], includes=["mid", "low"],
                deps=["mid", "low"])
    tree.target("prog", "high", kind="EXECUTABLE", deps=["high", "mid", "low"])
    tree.file("bench/speed.cpp", '#include "MID_api.h"\n#include "harness.h"\n')
    tree.target("speed", "bench", kind="EXECUTABLE", sources=["bench/speed.cpp"],
                includes=["mid", "low", "testing"], deps=["mid", "low", "harness"])
    return tree


class LayeringCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        """With a listed folder that holds nothing yet, and a benchmark using the harness."""
        with tempfile.TemporaryDirectory() as root:
            code, out = clean_tree(root).run()
            self.assertEqual((code, out), (0, ""))

    def test_a_folder_not_configured_is_refused_and_left_as_it_is(self):
        with tempfile.TemporaryDirectory() as root:
            tree = clean_tree(root)
            before = sorted(os.walk(tree.build))
            done = subprocess.run([sys.executable, CHECK, "--build-dir", tree.build, "--order",
                                   os.path.join(root, "order.txt")],
                                  capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("cannot read the build's code model", done.stderr)
            self.assertEqual(sorted(os.walk(tree.build)), before)

    def test_each_wrong_edge_fails_and_is_named(self):
        cases = [
            ("a link up the stack",
             lambda t: t.targets[0]["dependencies"].append({"id": "mid::@1"}),
             "link: low (low) and mid (mid) use each other"),
            ("an include reaching up",
             lambda t: t.file("low/part/low.cpp", '#include "../../mid/MID_api.h"\n'),
             'include: low/part/low.cpp:1: "../../mid/MID_api.h" is mid/MID_api.h of mid, '
             "above low"),
            ("a part folder on another module's path",
             lambda t: t.targets[1]["compileGroups"][0]["includes"].append(
                 {"path": os.path.join(t.src, "low/part")}),
             "folder: mid (mid) sees the part folder low/part of low"),
            ("a module missing from the stack",
             lambda t: t.target("stray", "elsewhere"),
             "module: stray sits in elsewhere, a folder in no module of"),
            ("library code linking the harness",
             lambda t: t.targets[1]["dependencies"].append({"id": "harness::@1"}),
             "harness: mid (mid) uses the test harness harness"),
            ("library code including the harness",
             lambda t: t.file("mid/mid.cpp", '#include "../testing/harness.h"\n'),
             'include: mid/mid.cpp:1: "../testing/harness.h" is testing/harness.h of the test '
             "harness"),
            ("an x86 feature test outside the processor module",
             lambda t: t.file("mid/mid.cpp", 'bool a = __builtin_cpu_supports("avx2");\n'),
             "cpu: mid/mid.cpp:1: x86-specific code outside cpu"),
            ("an intrinsics header outside the processor module",
             lambda t: t.file("low/part/low_intern.h", "#include <emmintrin.h>\n"),
             "cpu: low/part/low_intern.h:1: x86-specific code outside cpu"),
            ("a benchmark seeing a part folder",
             lambda t: t.targets[-1]["compileGroups"][0]["includes"].append(
                 {"path": os.path.join(t.src, "low/part")}),
             "folder: speed (bench) sees the part folder low/part of low"),
        ]
        for what, spoil, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                tree = clean_tree(root)
                spoil(tree)
                code, out = tree.run()
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_waiting_tests_pass_only_while_they_still_reach_up(self):
        with tempfile.TemporaryDirectory() as root:
            tree = clean_tree(root)
            tree.file("mid/tests/mid_test.cpp", '#include "../../high/high.h"\n')
            tree.file("high/high.h", "")
            self.assertEqual(tree.run()[0], 1)
            code, out = tree.run("mid/tests high  # waits to move\n")
            self.assertEqual((code, out), (0, ""))
            tree.file("mid/tests/mid_test.cpp", '#include "MID_api.h"\n')
            code, out = tree.run("mid/tests high\n")
            self.assertEqual(code, 1)
            self.assertIn("mid/tests no longer uses high; remove the line", out)
            code, out = tree.run("mid high\n")
            self.assertIn("mid is not a test", out)

    def test_a_benchmark_waits_by_its_name(self):
        with tempfile.TemporaryDirectory() as root:
            tree = clean_tree(root)
            tree.targets[-1]["compileGroups"][0]["includes"].append(
                {"path": os.path.join(tree.src, "low/part")})
            self.assertEqual(tree.run("bench/other low\n")[0], 1)
            code, out = tree.run("bench/speed low  # times the internals\n")
            self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Fails when a target's links, include folders or #include lines point up the module stack.

Reads CMake's file API reply (the code model) of a configured build folder and the stack in
module_order.txt. Every target belongs to the module whose folder holds its CMakeLists; every
file to the module whose folder holds it (generated files by their place in the build folder).
Three kinds of edge are checked, each one line on standard output when it is wrong:
  link     a target depends on a target of a module above its own (or beside it);
  folder   a target sees another module's part folder (only a module's top folder and its
           tests folder, for shared fixtures, may be on other modules' include paths);
  include  a file's #include resolves to a file of a module above the file's own;
  cpu      a file outside the processor module (--cpu-module) asks the processor for its x86
           features or includes their intrinsics headers (code built on the module's macros
           may use the intrinsics it brings).
A target whose folder is in no module of the stack fails too, so new modules are placed in it;
a folder the stack lists that does not exist yet (a module still to land) is simply unused.
The test harness is there for tests and benchmarks: library code that uses it fails.

A test may still point up while it waits to move to the module it really exercises, and a
benchmark may still see the part folders of the module whose internals it times: the lines of the
waiting file ("<tests folder or file, or bench/<target>> <module folder>  # why") let those pass;
--list-waiting prints them. An entry that matches nothing fails, so the list only shrinks, and
an entry may name tests only.
Exit status 0 when every edge points down, 1 otherwise, 2 when the inputs cannot be read (the
check never configures the build folder: CMake writes the code model when it configures it).
"""

import argparse
import json
import os
import re
import sys

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
X86_RE = re.compile(r'__builtin_cpu_(supports|init|is)\b|'
                    r'^\s*#\s*include\s*<(\w*intrin|cpuid)\.h>')


class Stack:
    def __init__(self, path):
        self.exact = {}  # folder -> rank
        self.wildcards = []  # (parent folder, rank)
        self.harness = set()
        rank = 0
        with open(path, encoding="utf-8") as f:
            for raw in f:
                line = raw.strip()
                if not line or line.startswith("#"):
                    continue
                if line.startswith("harness "):
                    line = line[len("harness "):].strip()
                    self.harness.add(line)
                if line.endswith("/*"):
                    self.wildcards.append((line[:-2], rank))
                else:
                    self.exact[line] = rank
                rank += 1

    def module_of(self, rel):
        """(module folder, rank) for a path relative to the repository top, or None."""
        best = None
        for folder, rank in self.exact.items():
            if rel == folder or rel.startswith(folder + "/"):
                if best is None or len(folder) > len(best[0]):
                    best = (folder, rank)
        if best is not None:
            return best
        for parent, rank in self.wildcards:
            if rel.startswith(parent + "/"):
                child = rel[len(parent) + 1:].split("/", 1)[0]
                return (parent + "/" + child, rank)
        return None


def is_test_path(rel):
    """True for a tests folder or a file in one (repository-relative)."""
    return "/tests/" in "/" + rel + "/"


def below(stack_a, stack_b):
    """True when module a may use module b."""
    if stack_a[0] == stack_b[0]:
        return True
    return stack_b[1] < stack_a[1]


def load_codemodel(build_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(f for f in os.listdir(reply) if f.startswith("index-"))
    if not indexes:
        raise OSError(f"{reply}: no index file")
    with open(os.path.join(reply, indexes[-1]), encoding="utf-8") as f:
        index = json.load(f)
    model_file = None
    for obj in index.get("objects", []):
        if obj.get("kind") == "codemodel":
            model_file = obj["jsonFile"]
    if model_file is None:
        raise OSError(f"{reply}: the reply holds no code model")
    with open(os.path.join(reply, model_file), encoding="utf-8") as f:
        model = json.load(f)
    source_dir = model["paths"]["source"]
    targets = []
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
            targets.append(json.load(f))
    return source_dir, targets


class Checker:
    def __init__(self, stack, source_dir, build_dir, cpu_module=None):
        self.stack = stack
        self.cpu_module = cpu_module
        self.source_dir = os.path.realpath(source_dir)
        self.build_dir = os.path.realpath(build_dir)
        self.problems = []  # (message, target name or file path, module pointed at)
        self.scanned = set()
        self.sub_library_dirs = set()
        self.test_targets = set()  # ids of the targets in a tests folder

    def may_use_harness(self, module, test):
        """Tests and benchmarks use the harness; library code does not."""
        return test or module[0] == "bench" or module[0] in self.stack.harness

    def rel(self, path):
        """Repository-relative place of a source or build path, or None outside both."""
        path = os.path.realpath(path)
        for top in (self.build_dir, self.source_dir):
            if path == top:
                return ""
            if path.startswith(top + os.sep):
                return os.path.relpath(path, top)
        return None

    def module_of_path(self, path):
        rel = self.rel(path)
        return None if rel is None else self.stack.module_of(rel)

    def check_links(self, targets, modules):
        """The code model lists each target's whole link closure; an edge implied by another
        dependency of the same target is left to that dependency, so each wrong edge is named
        where it is declared. Running a program (a dependency on an executable) is not linking
        it, and every test may use the harness."""
        by_id = {t["id"]: t for t in targets}
        deps = {t["id"]: {d["id"] for d in t.get("dependencies", []) if d["id"] in by_id}
                for t in targets}
        for t in targets:
            tid = t["id"]
            mine = modules[tid]
            for dep in sorted(deps[tid]):
                other_target = by_id[dep]
                other = modules[dep]
                if other_target.get("type") == "EXECUTABLE":
                    continue
                if other[0] in self.stack.harness:
                    if not self.may_use_harness(mine, tid in self.test_targets):
                        self.problems.append((
                            f"harness: {t['name']} ({mine[0]}) uses the test harness "
                            f"{other_target['name']}", t["paths"]["source"], other[0]))
                    continue
                implied = any(dep in deps[x] and x not in deps[dep]
                              for x in deps[tid] if x != dep)
                if implied or below(mine, other):
                    continue
                if tid in deps[dep]:
                    self.problems.append((
                        f"link: {t['name']} ({mine[0]}) and {other_target['name']} ({other[0]}) "
                        f"use each other", t["paths"]["source"], other[0]))
                else:
                    self.problems.append((
                        f"link: {t['name']} ({mine[0]}) uses {other_target['name']} ({other[0]})",
                        t["paths"]["source"], other[0]))

    def check_folders(self, target, mine):
        # A benchmark waits by its own name, the tests by their folder.
        place = ("bench/" + target["name"] if mine[0] == "bench" else target["paths"]["source"])
        seen = set()
        for group in target.get("compileGroups", []):
            for inc in group.get("includes", []):
                path = os.path.realpath(inc["path"])
                if path in seen:
                    continue
                seen.add(path)
                other = self.module_of_path(path)
                if other is None or other[0] == mine[0]:
                    continue
                rel = self.rel(path)
                if other[0] in self.stack.harness:
                    if not self.may_use_harness(mine, target["id"] in self.test_targets):
                        self.problems.append((
                            f"harness: {target['name']} ({mine[0]}) sees the test harness {rel}",
                            target["paths"]["source"], other[0]))
                    continue
                if not below(mine, other):
                    self.problems.append((
                        f"folder: {target['name']} ({mine[0]}) sees {rel} of {other[0]}, above it",
                        target["paths"]["source"], other[0]))
                elif (rel not in (other[0], other[0] + "/tests") and
                      rel not in self.sub_library_dirs):
                    # A module's top, its tests' fixtures and the folder of a library of its own
                    # (a host tool's) are public.
                    self.problems.append((
                        f"folder: {target['name']} ({mine[0]}) sees the part folder {rel} of "
                        f"{other[0]}", place, other[0]))

    def resolve(self, name, quoted, including_dir, include_dirs):
        candidates = ([including_dir] if quoted else []) + include_dirs
        for folder in candidates:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                return os.path.realpath(path)
        return None

    def scan(self, path, include_dirs, key):
        """Checks the #include lines of path and of the repository headers it reaches."""
        pending = [path]
        while pending:
            current = pending.pop()
            if (current, key) in self.scanned:
                continue
            self.scanned.add((current, key))
            mine = self.module_of_path(current)
            if mine is None:
                continue
            try:
                with open(current, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
            except OSError as err:
                self.problems.append((f"include: {current}: cannot read ({err.strerror})",
                                      current, ""))
                continue
            for number, line in enumerate(lines, 1):
                if self.cpu_module and mine[0] != self.cpu_module and X86_RE.search(line):
                    self.problems.append((
                        f"cpu: {self.rel(current)}:{number}: x86-specific code outside "
                        f"{self.cpu_module}", self.rel(current), self.cpu_module))
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                found = self.resolve(match.group(2), match.group(1) == '"',
                                     os.path.dirname(current), include_dirs)
                if found is None:
                    continue  # a system header, or a branch the build does not take
                other = self.module_of_path(found)
                if other is None:
                    continue
                if other[0] in self.stack.harness:
                    if not self.may_use_harness(mine, is_test_path(self.rel(current))):
                        self.problems.append((
                            f"include: {self.rel(current)}:{number}: \"{match.group(2)}\" is "
                            f"{self.rel(found)} of the test harness", self.rel(current), other[0]))
                elif not below(mine, other):
                    self.problems.append((
                        f"include: {self.rel(current)}:{number}: \"{match.group(2)}\" is "
                        f"{self.rel(found)} of {other[0]}, above {mine[0]}",
                        self.rel(current), other[0]))
                pending.append(found)

    def check_includes(self, target):
        groups = target.get("compileGroups", [])
        if not groups:
            return
        group_of_source = {}
        for gi, group in enumerate(groups):
            for si in group.get("sourceIndexes", []):
                group_of_source[si] = gi
        dirs_of_group = [[os.path.realpath(i["path"]) for i in g.get("includes", [])]
                         for g in groups]
        for si, source in enumerate(target.get("sources", [])):
            path = source["path"]
            if not os.path.isabs(path):
                path = os.path.join(self.source_dir, path)
            path = os.path.realpath(path)
            if not os.path.isfile(path):
                continue
            gi = group_of_source.get(si, 0)
            self.scan(path, dirs_of_group[gi], (target["id"], gi))


def read_waiting(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 2:
                raise ValueError(f"{path}:{number}: expected \"<test> <module folder>\"")
            entries.append((line[0], line[1], number))
    return entries


def is_test_name(name, test_targets):
    """A test, or a benchmark (bench/<target>): what a waiting entry may name."""
    return name in test_targets or "/tests/" in name + "/" or name.startswith("bench/")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--order", required=True)
    parser.add_argument("--waiting", help="test edges that wait to move up the stack")
    parser.add_argument("--list-waiting", action="store_true")
    parser.add_argument("--cpu-module", help="the one folder that may hold x86-specific code")
    args = parser.parse_args()
    try:
        stack = Stack(args.order)
        waiting = read_waiting(args.waiting) if args.waiting else []
        source_dir, targets = load_codemodel(args.build_dir)
    except (OSError, ValueError, KeyError) as err:
        print(f"{args.build_dir}: cannot read the build's code model or the lists ({err}); a "
              f"folder configured once holds it after its first build", file=sys.stderr)
        return 2
    checker = Checker(stack, source_dir, args.build_dir, args.cpu_module)
    modules = {}
    test_targets = set()
    for t in targets:
        rel = checker.rel(os.path.join(source_dir, t["paths"]["source"]))
        module = stack.module_of(rel) if rel is not None else None
        if module is None:
            checker.problems.append((
                f"module: {t['name']} sits in {t['paths']['source'] or '.'}, a folder in no "
                f"module of {args.order}", t["name"], ""))
            module = ("", -1)
        if module is not None and t.get("type") in ("STATIC_LIBRARY", "SHARED_LIBRARY",
                                                    "OBJECT_LIBRARY"):
            # A library whose sources all sit in one sub-folder (a host tool's) shows that
            # folder as its own public header set.
            dirs = {os.path.dirname(src["path"]) for src in t.get("sources", [])
                    if not os.path.isabs(src["path"])}
            if len(dirs) == 1:
                folder = dirs.pop()
                if folder != module[0] and "/tests" not in "/" + folder:
                    checker.sub_library_dirs.add(folder)
        if rel is not None and is_test_path(rel):
            test_targets.add(t["name"])
            checker.test_targets.add(t["id"])
        modules[t["id"]] = module
    checker.check_links(targets, modules)
    for t in targets:
        if modules[t["id"]][1] < 0:
            continue
        checker.check_folders(t, modules[t["id"]])
        checker.check_includes(t)

    # A build without benchmarks (the sanitizer's) can't tell whether a benchmark's line is used.
    built = {t["name"] for t in targets}

    def unbuilt_bench(name):
        return name.startswith("bench/") and name[len("bench/"):] not in built

    used = set()
    failures = []
    waived = []
    for message, name, other in sorted(set(checker.problems)):
        match = None
        for entry in waiting:
            if other == entry[1] and (name == entry[0] or name.startswith(entry[0].rstrip("/") + "/")):
                match = entry
                break
        if match is not None and is_test_name(name, test_targets):
            used.add(match)
            waived.append(message)
        else:
            failures.append(message)
    for entry in waiting:
        if not is_test_name(entry[0], test_targets):
            failures.append(f"waiting: {args.waiting}:{entry[2]}: {entry[0]} is not a test")
        elif entry not in used and not unbuilt_bench(entry[0]):
            failures.append(f"waiting: {args.waiting}:{entry[2]}: {entry[0]} no longer uses "
                            f"{entry[1]}; remove the line")
    for line in failures:
        print(line)
    if args.list_waiting:
        for line in waived:
            print(f"waiting {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

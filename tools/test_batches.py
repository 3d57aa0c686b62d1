#!/usr/bin/env python3
"""Build, run and delete a build folder's test programs a batch at a time.

A statically linked sanitizer test program is about 110 MB: all of them at once would hold more
disk than a CI machine has. The folder is configured with QV_TESTS_OUT_OF_ALL, so its default
build made everything but the test programs; each batch builds its programs, runs their tests
and deletes them. Tests whose program is there already (scripts, the program itself) run
first, together. The test programs' sources are compiled before the first batch, all at once,
and the longest tests of the last run (CTest's cost data) go into the first batches, so that
each batch's tail is short.

usage: test_batches.py <build dir> <programs per batch> <jobs>
"""
import json
import os
import re
import subprocess
import sys


def load_tests(build_dir):
    out = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["tests"]


def load_costs(build_dir):
    costs = {}
    path = os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("---"):
                    break
                fields = line.split()
                if len(fields) == 3:
                    costs[fields[0]] = float(fields[2])
    except OSError:
        pass
    return costs


def failed_names(build_dir):
    path = os.path.join(build_dir, "Testing", "Temporary", "LastTestsFailed.log")
    try:
        with open(path, encoding="utf-8") as f:
            return [line.strip().split(":", 1)[-1] for line in f if line.strip()]
    except OSError:
        return []


def compile_test_objects(build_dir, jobs):
    """Compiles the object files of every test program at once, so that a cold build keeps all
    jobs busy and the batches only link. Only Ninja lists its objects."""
    if not os.path.exists(os.path.join(build_dir, "build.ninja")):
        return True
    listing = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"], check=True,
                             capture_output=True, text=True).stdout
    objects = [line.split(": ", 1)[0] for line in listing.splitlines()
               if line.split(": ", 1)[0].endswith(".o")]
    return subprocess.run(["ninja", "-C", build_dir, "-j", str(jobs), *objects]).returncode == 0


def run_batch(build_dir, jobs, names, programs):
    if programs:
        built = subprocess.run(["cmake", "--build", build_dir, "-j", str(jobs), "--target",
                                *sorted({os.path.basename(p) for p in programs})])
        if built.returncode != 0:
            print(f"the test programs of this batch did not build: {' '.join(names)}",
                  file=sys.stderr)
            return list(names)
    regex = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    try:
        result = subprocess.run(["ctest", "--test-dir", build_dir, "-R", regex, "-j", str(jobs),
                                 "--output-on-failure", "--no-tests=error"])
        if result.returncode == 0:
            return []
        return failed_names(build_dir) or [f"(ctest status {result.returncode})"]
    finally:
        for program in programs:
            try:
                os.remove(program)
            except FileNotFoundError:
                pass


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    per_batch = max(1, int(sys.argv[2]))
    jobs = max(1, int(sys.argv[3]))
    tests = load_tests(build_dir)
    if not tests:
        print(f"{build_dir}: no tests", file=sys.stderr)
        return 1
    costs = load_costs(build_dir)

    standing, by_program = [], {}
    for test in tests:
        # CTest gives no command for a test whose program is not built yet; such a program is
        # the target of the test's own name, built in the test's folder.
        command = test.get("command")
        if command is None:
            folder = next((p["value"] for p in test.get("properties", [])
                           if p["name"] == "WORKING_DIRECTORY"), build_dir)
            by_program.setdefault(os.path.join(folder, test["name"]), []).append(test["name"])
        else:
            standing.append(test["name"])

    def program_cost(program):
        return -max(costs.get(n, 0.0) for n in by_program[program]), program

    programs = sorted(by_program, key=program_cost)
    batches = [(standing, [])] if standing else []
    for start in range(0, len(programs), per_batch):
        chunk = programs[start:start + per_batch]
        batches.append(([n for p in chunk for n in by_program[p]], chunk))

    failed = []
    if programs and not compile_test_objects(build_dir, jobs):
        print("the test programs' sources did not compile", file=sys.stderr)
        return 1
    for index, (names, chunk) in enumerate(batches, 1):
        print(f"== test batch {index} of {len(batches)}: {len(names)} tests", flush=True)
        failed += run_batch(build_dir, jobs, names, chunk)
    print(f"== {len(tests)} tests in {len(batches)} batches: "
          + (f"{len(failed)} failed: {' '.join(failed)}" if failed else "all passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

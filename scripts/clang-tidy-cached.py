#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""clang-tidy over the given sources, each skipped where a clean run has
already seen the same translation unit.

What clang-tidy finds in a unit depends only on the unit as the compiler
sees it (the source and every header it includes, comments and NOLINT marks
too), the flags, the checks in .clang-tidy and clang-tidy itself.  The key
of a unit is a hash of those: its preprocessed text with comments (paths of
the checkout replaced, so that every clone shares the cache), its compile
command, .clang-tidy and `clang-tidy --version`.  A unit with no findings
leaves a stamp named by its key; a later run with the same key skips it.
A change to a header reaches every unit that includes it.

    scripts/clang-tidy-cached.py BUILD_DIR FILE...

The cache is $TSC_TIDY_CACHE, else ~/.cache/tsc-clang-tidy; TSC_TIDY_CACHE=
(empty) checks every unit.
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def preprocess_command(entry):
    """The unit's compile command made to print its preprocessed text with
    comments and without line markers (stable against moved lines)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        # The compiler cache would only pass the preprocessor through.
        if os.path.basename(a) == "ccache":
            continue
        out.append(a)
    return out + ["-E", "-P", "-C", "-o", "-"]


def key(entry, root, common):
    text = subprocess.run(preprocess_command(entry), cwd=entry["directory"], capture_output=True, check=True).stdout
    h = hashlib.sha256(common)
    h.update(text.replace(root.encode(), b"@ROOT@"))
    h.update(" ".join(preprocess_command(entry)).replace(root, "@ROOT@").encode())
    return h.hexdigest()


def main():
    build, files = sys.argv[1], sys.argv[2:]
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = {os.path.realpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    cache = os.environ.get("TSC_TIDY_CACHE", os.path.expanduser("~/.cache/tsc-clang-tidy"))
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        common = version + f.read()

    def check(path):
        entry = entries.get(os.path.realpath(path))
        if entry is None:
            return path, 1, f"{path}: not in {build}/compile_commands.json\n", False
        stamp = os.path.join(cache, key(entry, root, common)) if cache else None
        if stamp and os.path.exists(stamp):
            return path, 0, "", True
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet", path], capture_output=True, text=True)
        if run.returncode == 0 and stamp:
            os.makedirs(cache, exist_ok=True)
            open(stamp, "w").close()
        return path, run.returncode, run.stdout + run.stderr, False

    failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        for path, status, output, cached in pool.map(check, files):
            lines = [l for l in output.splitlines() if not l.endswith("warnings generated.")]
            if lines:
                print("\n".join(lines))
            failed += status != 0
            skipped += cached
    print(f"clang-tidy: {len(files) - skipped} units checked, {skipped} unchanged since a clean run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Keeps docs/language.md true.

Every fenced `norv` block is a whole script. The `output` block that follows it is its exact
standard output; an `error` block after that (or alone) is its exact standard error, and then the
script must fail. Scripts run as `norv --seed 12345 FILE`.

The built-ins section between the markers is exactly what the section generator prints.

Usage: check_guide.py NORV GENERATOR GUIDE [--update]   (--update rewrites the built-ins section)
"""
import os
import subprocess
import sys
import tempfile

BEGIN = "<!-- begin built-ins -->"
END = "<!-- end built-ins -->"
RESULT_KINDS = ("output", "error")


def fenced_blocks(lines):
    """Yields (kind, text, line number) for every fenced block; kind is the fence's word."""
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            kind, start, body = lines[i][3:].strip(), i + 1, []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            if i == len(lines):
                raise SystemExit(f"line {start}: fenced block is not closed")
            yield kind, "".join(line + "\n" for line in body), start
        i += 1


def examples(lines):
    """Yields (script, expected output, expected error or None, line number) per norv block."""
    blocks = list(fenced_blocks(lines))
    for at, (kind, text, line) in enumerate(blocks):
        if kind != "norv":
            continue
        results = {}
        for follower, body, _ in blocks[at + 1 : at + 3]:
            if follower not in RESULT_KINDS or follower in results:
                break
            results[follower] = body
        if not results:
            raise SystemExit(f"line {line}: a norv example shows no output or error block")
        yield text, results.get("output", ""), results.get("error"), line


def run_example(norv, script, directory):
    path = os.path.join(directory, "example.norv")
    with open(path, "w", encoding="utf-8") as file:
        file.write(script)
    return subprocess.run([norv, "--seed", "12345", path], capture_output=True, timeout=60,
                          cwd=directory, encoding="utf-8")


def check_examples(norv, lines):
    failures, count = [], 0
    with tempfile.TemporaryDirectory() as directory:
        for script, output, error, line in examples(lines):
            count += 1
            run = run_example(norv, script, directory)
            if run.stdout != output:
                failures.append(f"line {line}: output differs\n--- expected\n{output}--- actual\n{run.stdout}")
            if run.stderr != (error or ""):
                failures.append(f"line {line}: error differs\n--- expected\n{error or ''}--- actual\n{run.stderr}")
            if (run.returncode != 0) != (error is not None):
                failures.append(f"line {line}: exit status {run.returncode}")
    return failures, count


def builtins_section(lines):
    """The indices of the begin and end markers."""
    try:
        return lines.index(BEGIN), lines.index(END)
    except ValueError:
        raise SystemExit(f"the guide lacks the markers {BEGIN} and {END}")


def main():
    norv, generator, guide = (os.path.abspath(arg) for arg in sys.argv[1:4])
    update = "--update" in sys.argv[4:]
    with open(guide, encoding="utf-8") as file:
        lines = file.read().split("\n")
    generated = subprocess.run([generator], capture_output=True, check=True, encoding="utf-8").stdout
    begin, end = builtins_section(lines)
    wanted = [""] + generated.rstrip("\n").split("\n") + [""]
    if update:
        lines[begin + 1 : end] = wanted
        with open(guide, "w", encoding="utf-8") as file:
            file.write("\n".join(lines))
        return 0

    failures, count = check_examples(norv, lines)
    if lines[begin + 1 : end] != wanted:
        failures.append("the built-ins section differs from the registry; rerun with --update")
    for failure in failures:
        print(failure)
    print(f"{count} examples, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

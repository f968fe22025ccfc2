#!/usr/bin/env python3
"""Prints the shape of the C++ sources under src/: the longest files, the
longest functions and how function lengths spread. Asserts nothing.

  bench/bench_code_shape.py [src-dir]

A function is a definition whose body opens at namespace or class level
(the sources are laid out by clang-format, so a body's closing brace is the
first one back at its opening depth); its length runs from the first line
of its signature to its closing brace. Lambdas count with the function
that holds them."""

import pathlib
import re
import statistics
import sys

SCOPE_WORDS = re.compile(r"^\s*(namespace|class|struct|union|enum|extern)\b")


def strip(line):
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return line.split("//", 1)[0]


def functions(path):
    """(name, first line, length) of each function defined in `path`."""
    found = []
    scopes = []  # True for a function body, False for a namespace or class
    statement_start = None
    statement = ""
    body_depth = 0
    for number, raw in enumerate(path.read_text(errors="replace").splitlines(), 1):
        line = strip(raw)
        if line.lstrip().startswith("#"):
            continue
        for char in line:
            if body_depth:
                if char == "{":
                    body_depth += 1
                elif char == "}":
                    body_depth -= 1
                    if body_depth == 0:
                        name, first = scopes.pop()
                        found.append((name, first, number - first + 1))
                continue
            if statement_start is None and not char.isspace():
                statement_start = number
            if char == "{":
                text = statement.strip()
                is_function = "(" in text and not SCOPE_WORDS.match(text) and not text.endswith("=")
                if is_function:
                    name = re.findall(r"([~\w:]+(?:operator\S*)?)\s*\(", text)
                    scopes.append((name[0] if name else "?", statement_start))
                    body_depth = 1
                else:
                    scopes.append((None, statement_start))
                statement, statement_start = "", None
            elif char == "}":
                if scopes:
                    scopes.pop()
                statement, statement_start = "", None
            elif char == ";":
                statement, statement_start = "", None
            else:
                statement += char
        statement += " "
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    sources = sorted(p for p in root.rglob("*") if p.suffix in (".cpp", ".h"))
    sizes = sorted(((len(p.read_text(errors="replace").splitlines()), p) for p in sources),
                   reverse=True)
    every = [(length, f"{p}:{first} {name}") for p in sources for name, first, length in functions(p)]
    every.sort(reverse=True)
    lengths = [length for length, _ in every]
    print(f"files: {len(sources)}, lines: {sum(n for n, _ in sizes)}")
    print("longest files:")
    for n, p in sizes[:5]:
        print(f"  {n:5d}  {p}")
    print(f"functions: {len(lengths)}, median {statistics.median(lengths):.0f} lines")
    print("longest functions:")
    for length, where in every[:5]:
        print(f"  {length:5d}  {where}")


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: MIT
"""The package's types: mypy --strict on the installed package and on a
user's script, and the calls' typed keywords held to the library's fields.
Skips where mypy (Debian's mypy) is missing."""

import ast
import importlib.util
import inspect
import os
import subprocess
import sys

import pytest

import torsvit

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = {"number": "Number", "whole": "Whole", "flag": "Flag", "text": "str"}
needs_mypy = pytest.mark.skipif(importlib.util.find_spec("mypy") is None,
                                reason="mypy is not installed (Debian: mypy)")


def mypy(*args, cwd):
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                           "--cache-dir", os.devnull, *args], cwd=cwd, capture_output=True,
                          text=True)


@needs_mypy
def test_the_package_and_a_users_script_are_strict_clean(tmp_path):
    # From a folder of its own, so that mypy reads the installed package.
    for args in (["-p", "torsvit"], [os.path.join(HERE, "typed_use.py")]):
        done = mypy(*args, cwd=tmp_path)
        assert done.returncode == 0, done.stdout + done.stderr


@needs_mypy
def test_a_wrong_keyword_or_value_is_a_type_error_before_it_runs(tmp_path):
    script = tmp_path / "wrong.py"
    script.write_text("import torsvit\n"
                      "torsvit.design(M1='500')\n"
                      "torsvit.verify(Nope=1)\n"
                      "s: str = torsvit.design(M1=1).candidates[0].Dpr1\n")
    done = mypy(str(script), cwd=tmp_path)
    assert done.returncode == 1
    lines = [line for line in done.stdout.splitlines() if ": error:" in line]
    assert [line.split(":")[1] for line in lines] == ["2", "3", "4"], done.stdout


def test_the_typed_keywords_are_the_librarys_record_fields():
    want = [(f.name, KINDS[f.kind]) for f in torsvit.fields() if f.record]
    with open(torsvit.__file__, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    typed = {}
    for node in ast.walk(tree):
        if isinstance(node, ast.FunctionDef) and node.name in ("design", "verify", "user") \
                and node.args.kwonlyargs:
            typed.setdefault(node.name, []).append(
                [(a.arg, ast.unparse(a.annotation)) for a in node.args.kwonlyargs])
    # A method and a module function each.
    assert {name: len(found) for name, found in typed.items()} == \
        {"design": 2, "verify": 2, "user": 2}
    for found in typed.values():
        assert all(keywords == want for keywords in found)
    # And at run time, for help() and a shell's hints.
    for fn in (torsvit.design, torsvit.Library.verify, torsvit.user):
        keywords = [p for p in inspect.signature(fn).parameters.values()
                    if p.kind is inspect.Parameter.KEYWORD_ONLY]
        assert [(p.name, p.annotation) for p in keywords] == want


# What each kind of size option takes, by what the library says it takes.
SIZE_KINDS = {"NUMBER": "Number", "PERCENT": "Number", "N": "Whole", "0|1": "Flag", "": "bool",
              "LIST": "Union[str, Sequence[str]]", "NAME": "str"}


def size_annotation(option):
    kind = SIZE_KINDS.get(option.value)
    if kind is None:  # a choice of texts: "closing|opening"
        kind = "Literal[" + ", ".join(f"'{c}'" for c in option.value.split("|")) + "]"
    return f"Optional[{kind}]"


def test_sizes_keywords_are_the_librarys_search_options():
    want = [(o.keyword, size_annotation(o)) for o in torsvit.size_options() if o.searched]
    # Every option of the command's output is left out, none of the search.
    assert {o.name for o in torsvit.size_options() if not o.searched} >= {"format", "report"}
    with open(torsvit._size.__file__, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    found = [node for node in ast.walk(tree)
             if isinstance(node, ast.FunctionDef) and node.name == "size"]
    assert len(found) == 1
    keywords = [(a.arg, ast.unparse(a.annotation)) for a in found[0].args.kwonlyargs]
    assert keywords[:-1] == want
    assert keywords[-1] == ("library", "Optional['Library']")
    # The same at run time.
    params = inspect.signature(torsvit.size).parameters
    assert [p for p in params if p != "library"] == [k for k, _ in want]


@needs_mypy
def test_a_wrong_size_option_is_a_type_error_before_it_runs(tmp_path):
    script = tmp_path / "wrong.py"
    script.write_text("import torsvit\n"
                      "torsvit.size(M2=1000, Load='up')\n"
                      "torsvit.size(M2=1000, D1_min=[15])\n"
                      "w: str = torsvit.size(M2=1000)[0].wire\n")
    done = mypy(str(script), cwd=tmp_path)
    assert done.returncode == 1
    lines = [line for line in done.stdout.splitlines() if ": error:" in line]
    assert [line.split(":")[1] for line in lines] == ["2", "3", "4"], done.stdout

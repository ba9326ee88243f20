#!/usr/bin/python3
"""Compiles every Python file of the tree, so that a script no stage runs still fails the suite
on a syntax error. The compiled files go to a folder of its own, not beside the sources.

usage: compile_all.py [ROOT]
"""

import os
import py_compile
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = {'.git', 'build', 'node_modules', '__pycache__'}


def sources(root):
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIP and
                               not d.startswith('build-'))
        for name in sorted(names):
            if name.endswith('.py'):
                yield os.path.join(folder, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.dirname(os.path.dirname(HERE)))
    failed, count = 0, 0
    with tempfile.TemporaryDirectory(prefix='alarms-compile-') as out:
        for count, path in enumerate(sources(root), 1):
            try:
                py_compile.compile(path, cfile=os.path.join(out, f'{count}.pyc'), doraise=True)
            except py_compile.PyCompileError as error:
                failed += 1
                print(f'FAIL {os.path.relpath(path, root)}: {error.msg.strip()}')
    print(f'{count} Python files compiled, {failed} failed')
    return 1 if failed or not count else 0


if __name__ == '__main__':
    sys.exit(main())

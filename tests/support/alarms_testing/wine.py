"""Wine's environment for the Windows programs and the tests that run them: a prefix of the
build's own, so a user's ~/.wine is never touched, Wine's debug output off, and no Mono or
Gecko installer asked for.

usage: python3 -m alarms_testing.wine PREFIX [COMMAND...]

Without a command prints the environment, one NAME=VALUE a line (the build reads it so);
with one runs it in that environment (the stage scripts do so).
"""

import os
import sys


def environment(prefix):
    return {'WINEPREFIX': os.path.abspath(prefix), 'WINEDEBUG': '-all',
            'WINEDLLOVERRIDES': 'mscoree,mshtml='}


def main(args):
    if not args:
        sys.exit(__doc__)
    wine = environment(args[0])
    if len(args) == 1:
        for name, value in wine.items():
            print(f'{name}={value}')
        return
    os.execvpe(args[1], args[1:], dict(os.environ, **wine))


if __name__ == '__main__':
    main(sys.argv[1:])

"""Stops or resumes the work that tools/test.sh runs in the background (the installs and builds
ahead of its stages), for tests whose outcome needs the processors to themselves.

usage: python3 -m alarms_testing.background stop|resume

tools/test.sh names the background's process groups in ALARMS_BACKGROUND; run otherwise, there
is none and this does nothing. tools/test.sh resumes them after every stage whatever happened.
"""

import os
import signal
import sys


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ('stop', 'resume'):
        sys.exit(next(line for line in __doc__.splitlines() if line.startswith('usage:')))
    sent = signal.SIGSTOP if sys.argv[1] == 'stop' else signal.SIGCONT
    for group in os.environ.get('ALARMS_BACKGROUND', '').split():
        try:
            os.killpg(int(group), sent)
        except ProcessLookupError:
            pass  # done already
    print(f'background {sys.argv[1]}: {os.environ.get("ALARMS_BACKGROUND") or "none"}')


if __name__ == '__main__':
    main()

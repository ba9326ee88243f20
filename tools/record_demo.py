#!/usr/bin/python3
"""Records the side-by-side demo as an animated SVG: every program in a tmux pane of its own, in
step, as tools/demo.sh shows them, from the title screen through the alarms to the closing
prompt, at real speed. tmux marks each bell in its status line.

usage: record_demo.py BINDIR OUTPUT.svg

BINDIR holds the release-built programs. The session is recorded as an asciicast and
rendered with termtosvg.
"""

import json
import os
import subprocess
import sys
import tempfile
import threading
import time

import pexpect

from alarms_testing.programs import programs, short
from alarms_testing.screen import CLOSING_TEXT, TITLE_TEXT

PROGRAMS = [short(entry) for entry in programs()]
# Two panes of 61 columns side by side with the border between, and two of the title's six rows
# plus a border line above each other, with the status line below.
COLS, ROWS = 123, 17


def main():
    bindir, output = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    tmx = ['tmux', '-L', f'alarms-record-{os.getpid()}', '-f', '/dev/null']

    def tmux(*args):
        return subprocess.run(tmx + list(args), check=True, capture_output=True,
                              text=True).stdout

    env = dict(os.environ, TERM='xterm-256color', LANG='C.UTF-8', LC_ALL='C.UTF-8')
    env.pop('TMUX', None)
    subprocess.run(tmx + ['new-session', '-d', '-s', 'demo', '-x', str(COLS), '-y', str(ROWS),
                          f'{bindir}/alarms_{PROGRAMS[0]}'], check=True, env=env)
    try:
        for program in PROGRAMS[1:]:
            tmux('split-window', '-t', 'demo', f'{bindir}/alarms_{program}')
            tmux('select-layout', '-t', 'demo', 'tiled')
        for i, program in enumerate(PROGRAMS):
            tmux('select-pane', '-t', f'demo:0.{i}', '-T', f'alarms_{program}')
        for option in [['pane-border-status', 'top'], ['status-left', ''],
                       ['status-right', ''], ['window-status-format', ''],
                       ['window-status-current-format', ' one key goes to all four panes '],
                       # A bell shows as a message in the status line for half a second.
                       ['bell-action', 'any'], ['visual-bell', 'on'], ['display-time', '500'],
                       ['message-style', 'bg=yellow,fg=black,bold']]:
            tmux('set-option', '-t', 'demo', *option)
        tmux('set-window-option', '-t', 'demo', 'synchronize-panes', 'on')
        tmux('select-pane', '-t', 'demo:0.0')

        client = pexpect.spawn(tmx[0], tmx[1:] + ['attach', '-t', 'demo'],
                               dimensions=(ROWS, COLS), env=env)
        events, begin = [], time.time()

        # A reader of its own, so every write is stamped as it arrives while the panes are
        # inspected.
        def read():
            while True:
                try:
                    data = client.read_nonblocking(65536, timeout=None)
                except (pexpect.EOF, OSError, ValueError):
                    return
                events.append([round(time.time() - begin, 6), 'o',
                               data.decode('utf-8', 'replace')])

        reader = threading.Thread(target=read, daemon=True)
        reader.start()

        def pump(seconds):
            time.sleep(seconds)

        def panes_show(text):
            return all(text in tmux('capture-pane', '-p', '-t', f'demo:0.{i}')
                       for i in range(len(PROGRAMS)))

        def wait_for(text, limit):
            end = time.monotonic() + limit
            while not panes_show(text):
                if time.monotonic() > end:
                    raise SystemExit(f'record_demo: no pane showed {text!r} in {limit} s')
                pump(0.05)

        wait_for(TITLE_TEXT, 10)
        pump(2.5)
        client.send(' ')
        wait_for(CLOSING_TEXT, 30)
        pump(3)
        client.close(force=True)
    finally:
        subprocess.run(tmx + ['kill-server'], capture_output=True)

    with tempfile.TemporaryDirectory() as folder:
        cast = os.path.join(folder, 'demo.cast')
        with open(cast, 'w') as f:
            f.write(json.dumps({'version': 2, 'width': COLS, 'height': ROWS,
                                'env': {'TERM': env['TERM']}}) + '\n')
            for event in events:
                f.write(json.dumps(event) + '\n')
        subprocess.run(['termtosvg', 'render', cast, output, '-t', 'window_frame', '-D', '3000'],
                       check=True, capture_output=True)
    print(f'{output}: {len(events)} terminal writes over {events[-1][0]:.1f} s, '
          f'{os.path.getsize(output) // 1024} KiB')


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Records the example run that ships with the page (web/beispiel-lauf.json) from a real run.

usage: record_run.py [--site FOLDER] [--node-modules FOLDER] [--chromium PATH] [--seen N]
                     [--tries N] [--cpus LIST] [--program NAME] [OUT]

Serves the built site, runs the first threaded program without the lock (or --program) alone in
the system's Chromium (tests/web/record.js) until a run leaves at least --seen garbled screens on view, and
writes the file the page's own "Lauf speichern" makes of that run, which names its date, its
browser and the processors the page saw: one print a line, so that a new recording reads as a
diff. Build the web preset first; pin it to processors nobody else uses, where a garble shows
more often on few:

  cmake --build --preset web
  tools/record_run.py --cpus 10,11

The run of the first code task (web/aufgabe-1-lauf.json) is recorded the same way from a site
whose alarms_locked was built with that task's change (docs/code-aufgaben.md):

  tools/record_run.py --site SITE --program alarms_locked --seen 1 web/aufgabe-1-lauf.json
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))

from alarms_testing.programs import first  # noqa: E402
from alarms_testing.web import serve  # noqa: E402


def lines(run):
    """The run as JSON, its header on one line and each print on a line of its own."""
    head = {key: value for key, value in run.items() if key != 'panes'}
    out = [json.dumps(head, ensure_ascii=False)[:-1] + ', "panes": [']
    for number, pane in enumerate(run['panes']):
        out.append(' {"program": ' + json.dumps(pane['program']) + ', "prints": [')
        prints = [json.dumps(print_, ensure_ascii=False) for print_ in pane['prints']]
        out.append(',\n'.join('  ' + line for line in prints))
        out.append(' ]}' + (',' if number < len(run['panes']) - 1 else ''))
    out.append(']}')
    return '\n'.join(out) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', default=os.path.join(ROOT, 'build/web/web/site'))
    parser.add_argument('--node-modules',
                        default=os.path.join(ROOT, 'build/web/tests/web/npm/node_modules'))
    parser.add_argument('--chromium', default='/usr/bin/chromium')
    parser.add_argument('--seen', type=int, default=3,
                        help='garbled screens on view that the run must have (3)')
    parser.add_argument('--tries', type=int, default=10)
    parser.add_argument('--cpus', help='processors for the browser and the server, e.g. 10,11')
    parser.add_argument('--program', help='the program to run (the threaded one without the lock)')
    parser.add_argument('out', nargs='?', default=os.path.join(ROOT, 'web', 'beispiel-lauf.json'))
    args = parser.parse_args()
    cpus = {int(cpu) for cpu in args.cpus.split(',')} if args.cpus else None
    program = args.program or first(driver='threaded', display_lock=False)['name']
    server, url = serve(args.site, cpus=cpus)
    try:
        with tempfile.TemporaryDirectory(prefix='alarms-record-') as folder:
            saved = os.path.join(folder, 'run.json')
            command = ['node', os.path.join(ROOT, 'tests', 'web', 'record.js'), url, program,
                       args.chromium, str(args.seen), str(args.tries), saved]
            if cpus:
                command = ['taskset', '-c', args.cpus] + command
            subprocess.run(command, env=dict(os.environ, NODE_PATH=args.node_modules),
                           check=True, timeout=60 * args.tries)
            with open(saved) as f:
                run = json.load(f)
    finally:
        server.kill()
        server.wait()
    with open(args.out, 'w') as f:
        f.write(lines(run))
    json.load(open(args.out))
    print(f'{args.out}: {program} on {run["date"]}, {run["processors"]} processors, '
          f'{sum(len(pane["prints"]) for pane in run["panes"])} prints; {run["browser"]}')
    return 0


if __name__ == '__main__':
    sys.exit(main())

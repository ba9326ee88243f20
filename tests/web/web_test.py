#!/usr/bin/python3
"""The alarm page in headless Chromium, checked as the pseudo-terminal tests check a program.

usage: web_test.py --site FOLDER --node-modules FOLDER [--browser PATH] [--screenshot PNG]

Serves the built page on a free port of 127.0.0.1, lets drive.js press the keys a learner
would, and checks every terminal's bytes by their arrival times with the end-to-end rules:
title, the alarms each program draws, the bells on their seconds, whole status lines under the
lock, the closing prompt; and that one key starts all four, a second ends all four, a cursor key
(two codes) after a restart ends both waits, and nothing in the page failed. Then prints what
the browser changed against a terminal.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(ROOT, 'tests', 'e2e'), os.path.join(ROOT, 'bench')]

import pyte  # noqa: E402

import bench  # noqa: E402
from e2e import (CLOSING, CLOSING_BYTES, TITLE, TITLE_BYTES, Program, check,  # noqa: E402
                 check_alarms, expect_screen)
from harness import COLS, ROWS, Failure, Recording, visible  # noqa: E402

PROGRAMS = ['alarms_sequential', 'alarms_threaded', 'alarms_locked', 'alarms_locked_wide']


class Received(Recording):
    """What one terminal of the page received, in the shape the end-to-end checks read.

    The page's terminals turn a line feed into CR LF, as a pseudo-terminal's output processing
    does, so the bytes are taken as a pseudo-terminal would have passed them on."""

    def __init__(self, name, log):
        self.name = name
        self.chunks = [(ms / 1000, text.encode().replace(b'\n', b'\r\n'))
                       for ms, text, *_ in log]
        self.screen = pyte.Screen(COLS, ROWS)
        stream = pyte.ByteStream(self.screen)
        for _, chunk in self.chunks:
            stream.feed(chunk)

    def fail(self, message):
        screen = '\n'.join(f'  |{line}' for line in self.lines())
        raise Failure(f'{self.name}: {message}\nscreen (cursor at {self.cursor()}):\n{screen}\n'
                      f'last bytes: {visible(self.data())}')


def raw(entry):
    return ''.join(text for _, text, *_ in entry['log']).encode()


def serve(site, isolated=True):
    """Serves the page with its own server, or with a plain one that sends none of the
    isolation headers; returns the server and the page's address."""
    if isolated:
        command = [os.path.join(ROOT, 'web', 'serve.py'), '--quiet', '--port', '0', site]
    else:
        command = ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, '0']
    server = subprocess.Popen([sys.executable] + command, stdout=subprocess.PIPE,
                              stderr=None if isolated else subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    match = re.search(r'http://127\.0\.0\.1:\d+/', line)
    if not match:
        server.kill()
        raise Failure(f'the server did not start: {line!r}')
    return server, match.group(0)


def drive(args, url, plain_url):
    with tempfile.TemporaryDirectory(prefix='alarms-web-') as folder:
        out = args.keep or os.path.join(folder, 'page.json')
        env = dict(os.environ, NODE_PATH=args.node_modules)
        subprocess.run(['node', os.path.join(HERE, 'drive.js'), url, args.browser, out,
                        args.screenshot, plain_url], env=env, check=True, timeout=200)
        with open(out) as f:
            return json.load(f)


def check_screens(screens, rows, what):
    """The rows the page's terminal shows, read from the page itself."""
    for screen in screens:
        if not screen['reader']:
            raise Failure(f'{screen["name"]}: the terminal is not in screen-reader mode')
        want = rows + [''] * (len(screen['rows']) - len(rows))
        if screen['rows'] != want:
            raise Failure(f'{screen["name"]}: the page shows {screen["rows"]} as the {what}, '
                          f'expected {want}')


def check_first_run(result):
    start, end = result['startKeyAt'], result['endKeyAt']
    check_screens(result['titleScreens'], TITLE, 'title')
    check_screens(result['closingScreens'], CLOSING, 'closing prompt')
    for entry in result['first']:
        name = entry['name']
        before = b''.join(text.encode() for ms, text, *_ in entry['log'] if ms < start)
        if before != TITLE_BYTES:
            raise Failure(f'{name}: before the first key the page got {visible(before)}')
        alarms_at = min(ms for ms, text, *_ in entry['log'] if ms >= start)
        # Each of the four started on the one key.
        if alarms_at - start > 1000:
            raise Failure(f'{name}: the alarms began {alarms_at - start} ms after the key')
        term = Received(name, entry['log'])
        print(f'--- {name}')
        check_alarms(term, Program(name))
        expect_screen(term, CLOSING, (2, 7), 'closing screen')
        check(term.data().endswith(CLOSING_BYTES.replace(b'\n', b'\r\n')), term,
              'the closing prompt is not the last text')
        check(entry['rings'] == 5, term, f'the page rang {entry["rings"]} bells, expected 5')
        check(max(ms for ms, *_ in entry['log']) < end, term, 'output after the closing prompt')
        # The second key ends all four, and only it.
        check(entry['exit'] == 0 and end <= entry['exitAt'] <= end + 2000, term,
              f'exit status {entry["exit"]} {entry["exitAt"] - end} ms after the second key')
    if result['exitsBeforeKey'] != [None] * 4:
        raise Failure(f'ended before the second key: {result["exitsBeforeKey"]}')


def check_second_run(result):
    """After the restart, one cursor key: its first code starts the alarms, its second, queued
    meanwhile, ends the closing wait."""
    for entry in result['second']:
        data = raw(entry)
        if not (data.startswith(TITLE_BYTES) and data.endswith(CLOSING_BYTES) and
                data.count(b'\a') == 5 and entry['exit'] == 0):
            raise Failure(f'{entry["name"]} after the restart, with a cursor key: exit status '
                          f'{entry["exit"]}, output {visible(data, 300)}')


def percentile(values, fraction):
    return bench.percentile(values, fraction) if values else float('nan')


def report(args, result):
    """What the browser changed against a terminal, in the benchmark's terms."""
    size = sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(args.site) for name in names)
    print(f'--- the page: {size} bytes in {args.site}')
    seconds = (result['closingAt'] - result['startKeyAt']) / 1000
    with open('/proc/loadavg') as f:
        load = f.read().split()[0]
    print(f'browser CPU while the alarms ran: {result["cpuSeconds"]:.1f} s in {seconds:.1f} s '
          f'(about {result["cpuSeconds"] / seconds:.1f} processors; load average now {load} on '
          f'{os.cpu_count()} processors)')
    for entry in result['first']:
        chunks = Received(entry['name'], entry['log']).chunks
        figures = bench.analyse(chunks)
        rang, broken, pieces = figures['rang'], figures['broken'], figures['stretches']
        first, late = figures['screen'], figures['alarm']
        print(f'{entry["name"]:20} rang at ' +
              ' '.join(f'{rang[n]:6.3f}' for n in sorted(rang)) +
              f' s; not one line between clears: {broken} of {pieces}; new second on the page '
              f'p50 {percentile(first, 0.5):.1f} ms, max {percentile(first, 1):.1f} ms; '
              f'each alarm\'s p50 {percentile(late, 0.5):.1f}, p99 {percentile(late, 0.99):.1f},'
              f' max {percentile(late, 1):.1f} ms')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', default='/usr/bin/chromium')
    parser.add_argument('--screenshot', default=os.path.join(tempfile.gettempdir(),
                                                             'alarms-page.png'))
    parser.add_argument('--keep', help='where to keep what the page received, as JSON')
    args = parser.parse_args()
    started = time.monotonic()
    server, url = serve(args.site)
    plain, plain_url = serve(args.site, isolated=False)
    try:
        result = drive(args, url, plain_url)
        if not result['isolated']:
            raise Failure('the page is not cross-origin isolated: no shared memory for threads')
        if result['errors']:
            raise Failure('errors in the page: ' + '; '.join(result['errors']))
        check_first_run(result)
        check_second_run(result)
        states = result['plain']['states']
        if result['plain']['isolated'] or not all('Cross-Origin-Embedder-Policy' in state
                                                  for state in states) or len(states) != 4:
            raise Failure(f'served without the headers, the page says {states}')
    except (Failure, subprocess.SubprocessError) as failure:
        print(f'FAIL web page: {failure}')
        return 1
    finally:
        for child in server, plain:
            child.kill()
            child.wait()
    report(args, result)
    print(f'screenshot: {args.screenshot}')
    print(f'ok web page ({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

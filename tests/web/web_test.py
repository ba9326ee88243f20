#!/usr/bin/python3
"""The alarm page in headless Chromium and Firefox, checked as the pseudo-terminal tests check a
program.

usage: web_test.py --site FOLDER --node-modules FOLDER [--browser NAME=PATH ...]
                   [--screenshot PNG] [--screens FOLDER]

Serves the built page twice on free ports of 127.0.0.1: with the isolation headers of
web/serve.py, and copied under klasse/alarme/ of a plain static server that sends none, where
the page's own service worker must stand in for them. In each browser, on each server, drive.js
presses the keys a learner would, and the checks read every terminal's bytes by their arrival
times with the end-to-end rules: title, the alarms each program draws, the bells on their
seconds, whole status lines under the lock, the closing prompt; and that one key starts every
program, a second ends them all, a cursor key (two codes) after a restart ends both waits, Tab
moves the focus and starts nothing, a tap and a character from an on-screen keyboard each start
them, the browser's shortcuts stay uncancelled, the phases and bells reach the screen reader
once each, and nothing in the page failed.
In each browser, served with the headers, also: the layout at five screen sizes, resized to
each during a run and loaded at three of them, and that looking at the timelines (clicks,
arrow keys, the step view closed with Escape) reaches no program.
In Chromium also: what the page says opened as a file,
from a host that is no secure context, and when its service worker cannot serve it (after one
reload). Then prints what the browser changed against a terminal.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyte

from alarms_testing.checks import Program, check, check_alarms, expect_screen
from alarms_testing.figures import analyse, page_chunks
from alarms_testing.figures import percentile as figures_percentile
from alarms_testing.programs import programs
from alarms_testing.screen import CLOSING, CLOSING_BYTES, TITLE, TITLE_BYTES
from alarms_testing.terminal import COLS, ROWS, Failure, Recording, visible
from alarms_testing.web import drive, serve

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = [entry['name'] for entry in programs()]


class Received(Recording):
    """What one terminal of the page received, in the shape the end-to-end checks read.

    The page's terminals turn a line feed into CR LF, as a pseudo-terminal's output processing
    does, so the bytes are taken as a pseudo-terminal would have passed them on."""

    def __init__(self, name, log):
        self.name = name
        self.chunks = page_chunks(log)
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


def check_screens(screens, rows, what):
    """The rows the page's terminal shows, read from the page itself."""
    for screen in screens:
        if not screen['reader']:
            raise Failure(f'{screen["name"]}: the terminal is not in screen-reader mode')
        want = rows + [''] * (len(screen['rows']) - len(rows))
        if screen['rows'] != want:
            raise Failure(f'{screen["name"]}: the page shows {screen["rows"]} as the {what}, '
                          f'expected {want}')
        read = [row.strip() for row in rows if row.strip()]
        if screen['read'] != read:
            raise Failure(f'{screen["name"]}: a screen reader reads {screen["read"]} of the '
                          f'{what}, expected its rows with text, {read}')


def check_first_run(result, slow_start=False):
    """slow_start: the browser may start an alarm thread after the first second has begun,
    which the loop then draws as a burst."""
    start, end = result['startKeyAt'], result['endKeyAt']
    check_screens(result['titleScreens'], TITLE, 'title')
    check_screens(result['closingScreens'], CLOSING, 'closing prompt')
    names = [entry['name'] for entry in result['first']]
    if names != PROGRAMS:
        raise Failure(f'the page ran {names}, expected {PROGRAMS}')
    for entry in result['first']:
        name = entry['name']
        before = b''.join(text.encode() for ms, text, *_ in entry['log'] if ms < start)
        if before != TITLE_BYTES:
            raise Failure(f'{name}: before the first key the page got {visible(before)}')
        alarms_at = min(ms for ms, text, *_ in entry['log'] if ms >= start)
        # Each program started on the one key.
        if alarms_at - start > 1000:
            raise Failure(f'{name}: the alarms began {alarms_at - start} ms after the key')
        term = Received(name, entry['log'])
        print(f'--- {name}')
        check_alarms(term, Program(name), slow_start=slow_start)
        expect_screen(term, CLOSING, (2, 7), 'closing screen')
        check(term.data().endswith(CLOSING_BYTES.replace(b'\n', b'\r\n')), term,
              'the closing prompt is not the last text')
        check(entry['rings'] == 5, term, f'the page rang {entry["rings"]} bells, expected 5')
        check(max(ms for ms, *_ in entry['log']) < end, term, 'output after the closing prompt')
        # The second key ends every program, and only it.
        check(entry['exit'] == 0 and end <= entry['exitAt'] <= end + 2000, term,
              f'exit status {entry["exit"]} {entry["exitAt"] - end} ms after the second key')
    if result['exitsBeforeKey'] != [None] * len(PROGRAMS):
        raise Failure(f'ended before the second key: {result["exitsBeforeKey"]}')
    if result.get('framesLeft', 0):
        raise Failure(f'{result["framesLeft"]} program frames stayed after their programs ended')


def check_second_run(result):
    """After the restart, one cursor key: its first code starts the alarms, its second, queued
    meanwhile, ends the closing wait."""
    for entry in result['second']:
        data = raw(entry)
        if not (data.startswith(TITLE_BYTES) and data.endswith(CLOSING_BYTES) and
                data.count(b'\a') == 5 and entry['exit'] == 0):
            raise Failure(f'{entry["name"]} after the restart, with a cursor key: exit status '
                          f'{entry["exit"]}, output {visible(data, 300)}')


def ring_order(name):
    """The order in which the bells ring: one after another in the sequential program; with
    threads it varies, but each alarm rings once (None)."""
    return [0, 1, 2, 3, 4] if Program(name).sequential else None


# What a screen reader may hear of the programs during one run: each phase, each bell and the
# garble count once, each said with the program's name.
LIVE_LIMIT = 1500
# What the timelines' marks are called: a second of the axis, a bell, a redraw, or a garbled
# screen and how long it showed, in German numbers (1.020 ms).
MARK_NAME = re.compile(r'Sekunde \d+|Alarm [0-4] klingelt bei \d+,\d s|'
                       r'Neuzeichnung von Alarm [0-4] bei -?\d+,\d s|'
                       r'vermischter Bildschirm bei -?\d+,\d s, '
                       r'(\d{1,3}(\.\d{3})* ms zu sehen|überschrieben, bevor der Browser ihn '
                       r'zeichnete)')
FOCUS_ORDER = ['restart', 'a.', 'panes', 'textarea.xterm-helper-textarea', 'panes']


def check_page(result, plain):
    """What the page is besides the programs' bytes: German, isolated by the server or by its
    service worker alone, reachable by keyboard, touch and screen reader."""
    if result['shown'] != 'panes' or not result['isolated']:
        raise Failure(f'the page is not cross-origin isolated, no shared memory for threads; it '
                      f'says: {result.get("notice")}')
    if result['lang'] != 'de':
        raise Failure(f'the page is lang="{result["lang"]}", not German')
    # Served with the headers the page leaves service workers alone; without them one worker
    # isolates it after exactly one reload.
    want = (1, 1) if plain else (0, 0)
    if (result['reloads'], result['workers']) != want:
        raise Failure(f'{result["reloads"]} reloads and {result["workers"]} service workers, '
                      f'expected {want}')
    focus = result['focus']
    if focus[:2] != FOCUS_ORDER[:2] or focus[-3:] != FOCUS_ORDER[2:] or any(
            name in FOCUS_ORDER[2:] for name in focus[2:-3]):
        raise Failure(f'Tab up to the first terminal, then Shift+Tab, focused {focus}, expected '
                      f'{FOCUS_ORDER[:2]}, the header\'s other controls, then {FOCUS_ORDER[2:]}')
    for what, phase in [('titleStates', 'Titelbild'), ('closingStates', 'Schlussbild'),
                        ('endStates', 'beendet')]:
        if not all(state.startswith(phase) for state in result[what]):
            raise Failure(f'the panes say {result[what]}, expected {phase}')
    for name, lines, entry in zip(PROGRAMS, result['announced'], result['first']):
        if not all(line.startswith(name + ': ') for line in lines):
            raise Failure(f'{name}: a screen reader heard {lines}, not each with its name')
        said = [line.split(': ', 1)[1] for line in lines]
        # Where no garbled screen was on view, the page offers the example run; said once.
        offers = [line for line in said if line.startswith('kein vermischter Bildschirm')]
        said = [line for line in said if line not in offers]
        if len(offers) > 1 or offers and entry['garbledSeen']:
            raise Failure(f'{name}: the example run offered {offers}, with '
                          f'{entry["garbledSeen"]} garbled screens on view')
        bells = said[2:-3]
        rang = sorted(bells, key=lambda bell: bell[6:7])
        order = ring_order(name)
        garbled = re.fullmatch(r'(\d+) von \d+ Bildschirm(en)? vermischt', said[-3] if said else '')
        if (said[:2] != ['Titelbild', 'läuft'] or said[-2:] != ['Schlussbild', 'beendet'] or
                rang != [f'Alarm {n} klingelt' for n in range(5)] or
                (order and bells != [f'Alarm {n} klingelt' for n in order]) or
                not garbled or int(garbled.group(1)) != entry['garbled']):
            raise Failure(f'{name}: a screen reader heard {said}; each alarm once, and '
                          f'{entry["garbled"]} garbled screens at the end')
    heard = sum(len(text) for text in result['liveText'])
    if heard > LIVE_LIMIT:
        raise Failure(f'the live regions received {heard} characters during one run, '
                      f'expected at most {LIVE_LIMIT}: {result["liveText"][:20]}')
    looked = result['looked']
    names = looked['names']
    if (len(names) < 20 or not all(MARK_NAME.fullmatch(name) for name in names) or
            not looked['focused'] or not MARK_NAME.fullmatch(looked['focused'])):
        odd = [name for name in names if not MARK_NAME.fullmatch(name)]
        raise Failure(f'the timelines\' {len(names)} marks are called {names[:8]}, unlike the '
                      f'rest {odd[:5]}, the one walked to by the arrow keys {looked["focused"]!r}')
    if looked['replay'] and looked['replay'] != {'open': True, 'closed': True}:
        raise Failure(f'a click on a garbled screen and Escape: {looked["replay"]}, expected it '
                      f'shown and closed again')
    if not result['guide']:
        raise Failure('the teacher\'s guide is not beside the page')
    if not result['tapStarts']:
        raise Failure('a click on a terminal did not start the programs')
    if not result['typedStarts']:
        raise Failure('a character typed into a terminal without a key did not start the '
                      'programs')
    want = [['F5', False, False], ['r', True, False], ['l', True, False], ['Tab', False, False],
            ['x', False, True]]
    if result['keysSeen'] != want:
        raise Failure(f'keys as [key, Ctrl, cancelled]: {result["keysSeen"]}, expected {want}')
    return heard


# The page's terminals have as many rows as the programs draw.
PAGE_ROWS = 7
# The least font of the terminals, by screen and with every program's pane or one, in px: read
# from the back of a room.
LEAST_FONT = {(390, 844, 'all'): 9.75, (1024, 768, 'all'): 12, (1366, 768, 'all'): 14,
              (1920, 1080, 'all'): 20, (1024, 768, 'one'): 24}
# The page's restart button names how many it restarts.
COUNT_WORDS = {2: 'zwei', 3: 'drei', 4: 'vier', 5: 'fünf', 6: 'sechs', 7: 'sieben', 8: 'acht'}


def check_layout(layouts):
    """Each terminal shows all its columns and rows without sideways scrolling, as the largest
    thing in its pane and with no gap under it; held sideways, every program's pane shares the
    screen in a grid of two columns of equal panes; the font is large enough, whether the page was loaded at that size
    or resized to it during a run."""
    for layout in layouts:
        panes = layout['panes']
        size = f'{layout["width"]}x{layout["height"]} ({layout["how"]}, {len(panes)} panes)'
        if layout['scrollWidth'] > layout['width']:
            raise Failure(f'{size}: the page is {layout["scrollWidth"]} px wide')
        for n, pane in enumerate(panes):
            term, shown = pane['terminal'], pane['shown']
            if (term['left'] < max(shown['left'], 0) - 0.5 or
                    term['right'] > min(shown['right'], layout['width']) + 0.5):
                raise Failure(f'{size}: terminal {n} spans {term["left"]:.0f} to '
                              f'{term["right"]:.0f} px, its pane shows {shown["left"]:.0f} to '
                              f'{shown["right"]:.0f} px')
            # In the grid all of it is on the screen; stacked, the page scrolls to it.
            top = max(shown['top'], pane['pane']['top'], 0 if layout['grid'] else -1e9)
            bottom = min(shown['bottom'], pane['pane']['bottom'],
                         layout['height'] if layout['grid'] else 1e9)
            cut = [row for row in pane['rows'] if row['top'] < top - 0.5 or
                   row['bottom'] > bottom + 0.5]
            if len(pane['rows']) != PAGE_ROWS or cut:
                raise Failure(f'{size}: terminal {n} shows {len(pane["rows"]) - len(cut)} of '
                              f'{PAGE_ROWS} rows whole, its box {top:.0f} to {bottom:.0f} px')
            height = term['bottom'] - term['top']
            gap = shown['bottom'] - term['bottom']
            timeline = pane['timeline']['bottom'] - pane['timeline']['top']  # the drawing
            if gap > 4 or timeline > height:
                raise Failure(f'{size}: terminal {n} is {height:.0f} px high, with {gap:.0f} px '
                              f'under it, its timeline {timeline:.0f} px')
        fonts = {pane['fontSize'] for pane in panes}
        which = {len(PROGRAMS): 'all', 1: 'one'}.get(len(panes))
        least = LEAST_FONT.get((layout['width'], layout['height'], which), 0)
        if len(fonts) != 1 or min(fonts) < least:
            raise Failure(f'{size}: terminal fonts {sorted(fonts)} px, expected one size of at '
                          f'least {least} px')
        want = (f'Alle {COUNT_WORDS[len(panes)]} neu starten' if which == 'all' else
                'threaded neu starten')
        if layout['restart'] != want:
            raise Failure(f'{size}: the restart button says {layout["restart"]!r}')
        lefts = sorted({round(pane['pane']['left']) for pane in panes})
        tops = sorted({round(pane['pane']['top']) for pane in panes})
        if which != 'all':
            continue
        if not layout['grid']:
            if len(lefts) != 1 or len(tops) != len(panes):
                raise Failure(f'{size}: the panes do not stack: lefts {lefts}, tops {tops}')
            continue
        sizes = [(pane['pane']['right'] - pane['pane']['left'],
                  pane['pane']['bottom'] - pane['pane']['top']) for pane in panes]
        if (len(lefts) != 2 or len(tops) != (len(panes) + 1) // 2 or
                max(w for w, _ in sizes) - min(w for w, _ in sizes) > 1 or
                max(h for _, h in sizes) - min(h for _, h in sizes) > 1):
            raise Failure(f'{size}: not a grid of two columns of equal panes: lefts {lefts}, '
                          f'tops {tops}, '
                          f'sizes {sizes}')


def check_notices(notices):
    """Where the programs cannot run, the page says why and what to do, in German."""
    want = {'file': 'tools/web.sh', 'insecure': 'https://', 'failed': 'Cross-Origin-Opener-Policy'}
    for kind, words in want.items():
        notice = notices.get(kind)
        reloads = 1 if kind == 'failed' else 0
        if (not notice or notice.get('kind') != kind or words not in notice['text'] or
                notice['reloads'] != reloads or notice['shown']):
            raise Failure(f'opened {kind}, the page says {notice}, expected {reloads} reloads '
                          f'and none of the controls for the programs')


def percentile(values, fraction):
    return figures_percentile(values, fraction) if values else float('nan')


def report(args, result):
    """What the browser changed against a terminal, in the benchmark's terms."""
    seconds = (result['closingAt'] - result['startKeyAt']) / 1000
    with open('/proc/loadavg') as f:
        load = f.read().split()[0]
    print(f'browser CPU while the alarms ran: {result["cpuSeconds"]:.1f} s in {seconds:.1f} s '
          f'(about {result["cpuSeconds"] / seconds:.1f} processors; load average now {load} on '
          f'{os.cpu_count()} processors)')
    for entry in result['first']:
        chunks = Received(entry['name'], entry['log']).chunks
        figures = analyse(chunks)
        rang, broken, pieces = figures['rang'], figures['broken'], figures['stretches']
        first, late = figures['screen'], figures['alarm']
        print(f'{entry["name"]:20} rang at ' +
              ' '.join(f'{rang[n]:6.3f}' for n in sorted(rang)) +
              f' s; not one line between clears: {broken} of {pieces}; new second on the page '
              f'p50 {percentile(first, 0.5):.1f} ms, max {percentile(first, 1):.1f} ms; '
              f'each alarm\'s p50 {percentile(late, 0.5):.1f}, p99 {percentile(late, 0.99):.1f},'
              f' max {percentile(late, 1):.1f} ms')


def plain_copy(site, folder):
    """The built site as a teacher would put it on a static host: copied, under a sub-path."""
    target = os.path.join(folder, 'klasse', 'alarme')
    shutil.copytree(site, target)
    return target


def run_session(args, browser, executable, url, plain, extras):
    """One browser on one server: drives the page, checks it, prints what it measured."""
    started = time.monotonic()
    what = f'{browser}, {"plain static server under /klasse/alarme/" if plain else "serve.py"}'
    print(f'--- {what}', flush=True)
    session = {'url': url, 'browser': browser, 'executable': executable, 'panes': len(PROGRAMS)}
    session.update(extras)
    try:
        result = drive(os.path.join(HERE, 'drive.js'), session, args.node_modules, 180)
        heard = check_page(result, plain)
        check_first_run(result)
        check_second_run(result)
        if 'layouts' in result:
            check_layout(result['layouts'])
            print('layout: ' + '; '.join(
                f'{layout["width"]}x{layout["height"]} {layout["how"]} font '
                f'{layout["panes"][0]["fontSize"]} px' for layout in result['layouts']))
        if 'notices' in session:
            check_notices(result.get('notices', {}))
    except (Failure, subprocess.SubprocessError, KeyError, IndexError, ValueError) as failure:
        print(f'FAIL web page, {what}: {failure}')
        return False
    report(args, result)
    print(f'screen reader: {heard} characters during the run')
    print(f'ok web page, {what} ({time.monotonic() - started:.1f} s)', flush=True)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', action='append', metavar='NAME=PATH',
                        help='chromium=PATH or firefox=PATH; both by default')
    parser.add_argument('--screenshot', help='the page at 1280x700 after the first bell')
    parser.add_argument('--screens', help='a folder for page-390.png, -768, -1024, -1366 and '
                                          '-1920.png')
    args = parser.parse_args()
    browsers = [item.split('=', 1) for item in args.browser or
                ['chromium=/usr/bin/chromium', 'firefox=/usr/bin/firefox-esr']]
    size = sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(args.site) for name in names)
    print(f'--- the page: {size} bytes in {args.site}')
    started = time.monotonic()
    ok = True
    with tempfile.TemporaryDirectory(prefix='alarms-host-') as host:
        plain_copy(args.site, host)
        server, url = serve(args.site)
        plain, plain_root = serve(host, isolated=False)
        plain_url = plain_root + 'klasse/alarme/'
        try:
            # One session at a time: each runs sixteen busy threads.
            for browser, executable in browsers:
                for is_plain, address in (False, url), (True, plain_url):
                    extras = {}
                    if not is_plain:
                        extras['layout'] = True
                    if browser == 'chromium' and not is_plain:
                        extras['screenshot'] = args.screenshot
                        if args.screens:
                            os.makedirs(args.screens, exist_ok=True)
                            extras['layoutShots'] = {
                                width: os.path.join(args.screens, f'page-{width}.png')
                                for width in (390, 768, 1024, 1366, 1920)}
                    if browser == 'chromium' and is_plain:
                        port = plain_root.rstrip('/').rsplit(':', 1)[1]
                        extras['notices'] = {
                            'file': 'file://' + os.path.join(os.path.abspath(args.site),
                                                             'index.html'),
                            'insecure': f'http://schule.test:{port}/klasse/alarme/',
                            'failed': plain_url}
                    ok = run_session(args, browser, executable, address, is_plain, extras) and ok
        finally:
            for child in server, plain:
                child.kill()
                child.wait()
    if not ok:
        return 1
    print(f'ok web page, {len(browsers)} browsers on 2 servers '
          f'({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

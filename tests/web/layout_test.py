#!/usr/bin/python3
"""The page's layout with one, four and six panes, and every mark a target that opens.

usage: layout_test.py --site FOLDER --node-modules FOLDER --browser NAME=PATH --fixture FILE

Serves the built page, and a copy of it whose list of programs holds six (the four and two of
the test's own, copies of the sequential and threaded programs under other names), and lets
layout.js load them with one, four and six panes at 390x844, 1024x768, 1366x768 and 1920x1080,
live and with a saved four-pane run (FILE, whose threaded pane has a long count) opened. Checks
that every terminal draws its rows inside its pane, every timeline's drawing lies uncut inside
its pane at no less than the least readable font, the count stays one line, and the terminals
have the sizes the page is made for. Then a click, a tap and Enter on a band, a bell, a
redraw's moment, a second's label and the place left of second 0 each open the step view, at
each size, every target at least 24 x 24 px and none over another; the targets' least sizes
are printed.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from alarms_testing.terminal import Failure
from alarms_testing.web import drive, serve

HERE = os.path.dirname(os.path.abspath(__file__))
# The terminal's rows, as the programs draw them (alarm/screen.json).
with open(os.path.join(HERE, '..', '..', 'alarm', 'screen.json')) as f:
    ROWS = json.load(f)['terminal']['rows']
SIZES = [[390, 844], [1024, 768], [1366, 768], [1920, 1080]]
# The least font of a timeline's drawing in a pane (web/layout.js), and of a target (px).
READABLE_TIMELINE_FONT = 6.5
TARGET = 24
# The terminals' font with four panes, and the least alone, as the page is made for them; in
# Firefox, whose text is wider, at least web_test.py's least fonts.
FOUR = {'chromium': {(1024, 768): 12.5, (1366, 768): 17.25, (1920, 1080): 24.5},
        'firefox': {(1024, 768): 12, (1366, 768): 14, (1920, 1080): 20}}
ALONE_LEAST = 24


def six_programs(site, folder):
    """The site with two programs more in its list, each a copy of one of the four."""
    target = os.path.join(folder, 'site')
    shutil.copytree(site, target)
    with open(os.path.join(target, 'programs.json')) as f:
        listed = json.load(f)
    extra = []
    for driver in ['sequential', 'threaded']:
        like = next(program for program in listed if program['driver'] == driver)
        name = like['name'] + '_zweit'
        for ending in ['.js', '.wasm']:
            shutil.copy(os.path.join(target, like['name'] + ending),
                        os.path.join(target, name + ending))
        extra.append(dict(like, name=name))
    with open(os.path.join(target, 'programs.json'), 'w') as f:
        json.dump(listed + extra, f)
    return target, [program['name'] for program in extra]


def check_pane(where, pane):
    rows, screen, box = pane['rows'], pane['screen'], pane['pane']
    if len(rows) != ROWS or any(row['bottom'] - row['top'] < 1 or
                                row['bottom'] > screen['bottom'] + 0.5 or
                                row['bottom'] > box['bottom'] + 0.5 for row in rows):
        raise Failure(f'{where}: the terminal draws rows {rows} in its screen {screen}, pane {box}')
    drawing, marks = pane['drawing'], pane['marks']
    if (pane['timelineFont'] < READABLE_TIMELINE_FONT or drawing['bottom'] > marks['bottom'] + 0.5
            or drawing['bottom'] > box['bottom'] + 0.5 or drawing['top'] < screen['bottom'] or
            drawing['right'] - drawing['left'] < 0.9 * (box['right'] - box['left']) - 20):
        raise Failure(f'{where}: the timeline at {pane["timelineFont"]} px, drawn at {drawing}, '
                      f'its box {marks}, the pane {box}')
    if pane['countShown'] > 2.2 * 0.85 * 16:
        raise Failure(f'{where}: the count {pane["count"]!r} takes {pane["countShown"]} px')


def check_layouts(layouts, browser):
    fonts = {}
    for layout in layouts:
        size = (layout['width'], layout['height'])
        count, how = layout['what'].split()
        where = f'{layout["what"]} at {size[0]}x{size[1]}'
        if len(layout['panes']) != int(count):
            raise Failure(f'{where}: {len(layout["panes"])} panes shown')
        for pane in layout['panes']:
            check_pane(f'{where}, {pane["name"]}', pane)
        font = {pane['terminalFont'] for pane in layout['panes']}
        timeline = {pane['timelineFont'] for pane in layout['panes']}
        if len(font) != 1 or len(timeline) != 1:
            raise Failure(f'{where}: terminals at {font} px, timelines at {timeline} px')
        font = font.pop()
        want = FOUR[browser].get(size) if count == '4' else None
        if (want and (font < want if browser == 'firefox' else font != want) or
                count == '1' and size == (1024, 768) and font < ALONE_LEAST):
            raise Failure(f'{where}: the terminals at {font} px, expected {want or ALONE_LEAST}')
        fonts[layout['what'], size] = (font, timeline.pop())
    return fonts


def check_targets(targets):
    for sizes in targets:
        where = f'{sizes["width"]}x{sizes["height"]}'
        small = {kind: size for kind, size in sizes['sizes'].items()
                 if size['width'] < TARGET - 0.5 or size['height'] < TARGET - 0.5}
        if small or sizes['overlaps']:
            raise Failure(f'{where}: targets smaller than {TARGET} px {small}, '
                          f'{sizes["overlaps"]} over another')
        for kind in ['band', 'bell', 'tick', 'second', 'first']:
            opened = sizes['opened'].get(kind, {})
            if not all(opened.get(how) for how in ['click', 'tap', 'enter']):
                raise Failure(f'{where}: a {kind}: click, tap and Enter opened {opened}')
        if 'Bildschirm ab 8,' not in sizes['opened']['second']['click'] or (
                sizes['opened']['second']['click'] != sizes['opened']['second']['tap']):
            raise Failure(f'{where}: the label of second 8 opened {sizes["opened"]["second"]}')
        least = ', '.join(f'{kind} {size["width"]:.0f}x{size["height"]:.0f}'
                          for kind, size in sorted(sizes['sizes'].items()))
        print(f'ok targets at {where}: click, tap and Enter open each kind; least {least} px')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', required=True, help='NAME=PATH')
    parser.add_argument('--fixture', required=True)
    args = parser.parse_args()
    kind, executable = args.browser.split('=', 1)
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix='alarms-layout-') as folder:
        site, extra = six_programs(args.site, folder)
        server, url = serve(args.site)
        six, six_url = serve(site)
        try:
            result = drive(os.path.join(HERE, 'layout.js'), {
                'browser': kind, 'executable': executable, 'fixture': args.fixture,
                'sizes': SIZES, 'extra': extra,
                'loads': [[1, url + '?programs=threaded'], [4, url], [6, six_url]]},
                args.node_modules, 280)
            fonts = check_layouts(result['layouts'], kind)
            check_targets(result['targets'])
        except (Failure, subprocess.SubprocessError, KeyError) as failure:
            print(f'FAIL web layout {kind}: {failure!r}' if isinstance(failure, KeyError) else
                  f'FAIL web layout {kind}: {failure}')
            return 1
        finally:
            for child in server, six:
                child.kill()
                child.wait()
    for (what, size), (font, timeline) in fonts.items():
        print(f'ok {what} at {size[0]}x{size[1]}: terminals {font} px, timelines {timeline} px')
    print(f'ok web layout {kind} ({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

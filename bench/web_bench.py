#!/usr/bin/python3
"""Runs the alarm page in Chromium, Firefox and WebKitGTK, pinned to given processors, and
writes what the page did beside what a terminal does on the same processors.

usage: web_bench.py --site FOLDER --node-modules FOLDER --cpus LIST [--cpus LIST ...]
                    [--runs N] [--browsers chromium,firefox,webkit] [--panes four,one]
                    [--no-visits]
                    [--reference PATH]
                    [--terminal PROGRAM] [--save FILE] [--before FILE] [--out FILE]

For each processor setting (--cpus, e.g. 12,13,14 then 12,13 then 12) and each browser, the page
runs N times with all four panes and N times with the threaded pane alone (?programs=threaded),
driven by tests/web/bench.js; the browser and the page's server are pinned to the setting. Every
figure comes from the panes' logs (window.alarmPanes: the time each print reached the page) and
is counted as bench.py counts a terminal's bytes: a bell or a new second is late by the time from
its true second boundary to its arrival at the page. The terminal row of each setting runs the
reference (bench/reference.cpp) and, with --terminal, the threaded program on a pseudo-terminal.

Beside them, per setting and browser, N fresh browsers each visit the site on a plain static
host (tests/web/visits.js): the first visit, the second, one with files.json held unanswered, a
floor page that loads xterm.js alone and shows four terminals, and the PSS of the browser's
processes after a whole run (--no-visits leaves them out; --panes '' leaves out the runs above).
WebKitGTK (webkit) makes the same visits over WebDriver (tests/web/visits_webkit.py) and has no
runs of the panes, which bench.js drives over puppeteer.

--save keeps the figures as JSON; --before FILE adds the table of such a file, measured earlier,
below this one; --out writes the whole Markdown page (docs/web-bench.md).
"""

import argparse
import datetime
import json
import os
import shlex
import sys
import statistics
import subprocess
import tempfile

import bench
from alarms_testing import programs as program_list
from alarms_testing.figures import analyse, page_chunks, percentile
from alarms_testing.screen import CLEAR, CLOSING_WAIT, TITLE_WAIT, WAKE, whole_line
from alarms_testing.stream import clear_times
from alarms_testing.web import serve
from alarms_testing.webkit import MINIBROWSER

ROOT = program_list.ROOT
WEB_TESTS = os.path.join(ROOT, 'tests', 'web')
PUPPETEER_VISITS = ['node', os.path.join(WEB_TESTS, 'visits.js')]
# Each browser's program, the driver of its visits (all take the same arguments and write the
# same figures), whether bench.js, over puppeteer, drives its runs of the panes, and what the
# visits' paragraph says of how its rows were taken, if other than the rest.
BROWSERS = {
    'chromium': {'path': '/usr/bin/chromium', 'panes': True, 'visits': PUPPETEER_VISITS},
    'firefox': {'path': '/usr/bin/firefox-esr', 'panes': True, 'visits': PUPPETEER_VISITS},
    'webkit': {'path': MINIBROWSER, 'panes': False,
               'visits': ['/usr/bin/python3', os.path.join(WEB_TESTS, 'visits_webkit.py')],
               'note': (
                   'WebKitGTK is Debian\'s MiniBrowser, driven over WebDriver by '
                   '`tests/web/visits_webkit.py` with SharedArrayBuffer switched on, in an Xvfb '
                   'of its own where it paints without compositing, on the processor; each '
                   'visit is a new window of 1280×900 (a tab behind another draws no frame), '
                   'timed as above, and the PSS is that of MiniBrowser and its web and network '
                   'processes, the driver and Xvfb not counted. It has no runs of the panes: '
                   '`tests/web/bench.js` drives Chromium and Firefox alone.')},
}
# The program whose garbled screens the page is measured by: threads without the lock.
UNLOCKED = program_list.short(program_list.first(driver='threaded', display_lock=False))
# All named, as a page on one processor starts only two by default; or that one alone.
PANES = {'four': '?programs=' + ','.join(program_list.short(entry)
                                         for entry in program_list.programs()),
         'one': '?programs=' + UNLOCKED}
# Seen by a learner: a garbled screen that stays on the page at least this long.
VISIBLE_MS = 100


def bell_due(entry, wake):
    """The second each alarm's bell is due at: in the sequential program an alarm starts to
    follow the clock only once the ones before it have rung."""
    if entry['driver'] == 'sequential':
        return [max(wake[:n + 1]) for n in range(len(wake))]
    return list(wake)


def garbled_on_view(chunks):
    """How long each garbled screen stayed on the page, in ms: from the clear that began it to
    the next clear."""
    data, clears, times = clear_times(chunks)
    shown = []
    # The alarm phase runs from the clear after the title to the one before the closing prompt.
    for number in range(len(clears) - 2):
        piece = data[clears[number + 1] + len(CLEAR):clears[number + 2]]
        if whole_line(piece) is None:
            shown.append((times[number + 2] - times[number + 1]) * 1000)
    return shown


def analyse_pane(entry, chunks):
    """One pane's run, or one run on a terminal, from its chunks; `entry` is the program's of
    the program list."""
    figures = analyse(chunks)
    due = bell_due(entry, WAKE)
    bells = [(t - due[n]) * 1000 for n, t in figures['rang'].items()]
    return {'bells': bells, 'screen': figures['screen'], 'alarm': figures['alarm'],
            'broken': figures['broken'], 'stretches': figures['stretches'],
            'shown': garbled_on_view(chunks), 'rang': len(figures['rang'])}


def run_page(args, cpus, browser, panes):
    with tempfile.TemporaryDirectory(prefix='alarms-web-bench-') as folder:
        out = os.path.join(folder, 'runs.json')
        server, url = serve(args.site, cpus=cpus)
        try:
            subprocess.run(['node', os.path.join(WEB_TESTS, 'bench.js'),
                            url + PANES[panes], browser, BROWSERS[browser]['path'],
                            str(args.runs), out],
                           env=dict(os.environ, NODE_PATH=args.node_modules), check=True,
                           timeout=120 * args.runs + 60,
                           preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        finally:
            server.kill()
            server.wait()
        with open(out) as f:
            result = json.load(f)
    if result['errors']:
        raise SystemExit(f'{browser}: errors in the page: {result["errors"]}')
    setting = {'browser': browser, 'version': result['version'], 'cores': result['cores'],
               'cpus': sorted(cpus), 'panes': panes, 'runs': [], 'programs': {}}
    for run in result['runs']:
        seconds = (run['endAt'] - run['startAt']) / 1000
        setting['runs'].append({'fps': run['frames'] / seconds,
                                'longest frame': run['longestFrame'],
                                'processors': run['cpu'] / seconds})
        for pane in run['panes']:
            name = pane['name'].removeprefix('alarms_')
            figures = analyse_pane(program_list.find(pane['name']), page_chunks(pane['log']))
            figures['page garbled'] = pane['garbled']
            setting['programs'].setdefault(name, []).append(figures)
    return setting


def run_visits(args, cpus, browser):
    """Visits of the page on a plain static host (tests/web/visits.js), its floor page beside
    them, and the memory after a whole run."""
    load = os.getloadavg()[0]
    with tempfile.TemporaryDirectory(prefix='alarms-web-bench-') as folder:
        out = os.path.join(folder, 'visits.json')
        subprocess.run([*BROWSERS[browser]['visits'], args.site, browser,
                        BROWSERS[browser]['path'], str(args.runs), out],
                       env=dict(os.environ, NODE_PATH=args.node_modules,
                                PYTHONPATH=os.path.join(ROOT, 'tests', 'support')),
                       check=True,
                       timeout=150 * args.runs + 60,
                       preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        with open(out) as f:
            result = json.load(f)
    if result['errors']:
        raise SystemExit(f'{browser}: errors in the page: {result["errors"]}')
    return {'browser': browser, 'version': result['version'], 'cpus': sorted(cpus),
            'runs': result['runs'], 'load': load}


def run_terminal(args, cpus):
    """The same processors on a pseudo-terminal: the reference's new seconds and, with
    --terminal, the threaded program's bells, new seconds and garbled stretches."""
    os.sched_setaffinity(0, cpus)
    row = {'cpus': sorted(cpus), 'reference': [], 'threaded': []}
    for _ in range(args.runs):
        if args.reference:
            chunks, _ = bench.run_once(args.reference, [])
            row['reference'] += bench.analyse_reference(chunks)
        if args.terminal:
            chunks, _ = bench.run_once(args.terminal, [(TITLE_WAIT, b' '), (CLOSING_WAIT, b' ')])
            row['threaded'].append(analyse_pane(program_list.find(args.terminal), chunks))
    os.sched_setaffinity(0, args.all_cpus)
    return row


def ms(value, fine=False):
    """Whole milliseconds, as the page stamps its prints; a terminal's in tenths."""
    return f'{value:.1f}' if fine else f'{value:.0f}'


def spread(values, fine=False):
    if not values:
        return '-'
    return ' / '.join(ms(v, fine) for v in (percentile(values, 0.5),
                                            percentile(values, 0.99), max(values)))


def garble_cell(runs):
    broken = sum(r['broken'] for r in runs)
    stretches = sum(r['stretches'] for r in runs)
    seen = sum(1 for r in runs if any(ms >= VISIBLE_MS for ms in r['shown']))
    longest = max((ms for r in runs for ms in r['shown']), default=0)
    return f'{broken} of {stretches}; {seen} of {len(runs)} runs, longest {longest:.0f} ms'


def cpus_text(cpus):
    return f'{len(cpus)} ({bench.format_cpus(cpus)})'


def table(results):
    """Markdown rows: per processor setting the terminal first, then each browser's page."""
    lines = ['| processors | where | panes | bells p50 / p99 / max, ms | new second on the '
             'screen p50 / p99 / max, ms | each alarm\'s new second p99, ms | threaded: '
             'stretches not one line; runs with a garbled screen on view ≥ '
             f'{VISIBLE_MS} ms, longest | locked: stretches not one line | frames per second '
             '(longest gap, ms) | CPU used, processors |',
             '|---|---|---|---|---|---|---|---|---|---|']
    for terminal in results['terminal']:
        cpus = terminal['cpus']
        threaded = terminal['threaded']
        cells = ['-'] * 3 + ['-']
        if threaded:
            cells = [spread([v for r in threaded for v in r['bells']], True),
                     spread([v for r in threaded for v in r['screen']], True),
                     ms(percentile([v for r in threaded for v in r['alarm']], 0.99), True),
                     garble_cell(threaded)]
        reference = (f'reference line {spread(terminal["reference"], True)}'
                     if terminal['reference'] else '-')
        lines.append(f'| {cpus_text(cpus)} | terminal | threaded alone | {cells[0]} | '
                     f'{cells[1]}; {reference} | {cells[2]} | {cells[3]} | - | - | - |')
        for setting in results['page']:
            if setting['cpus'] != cpus:
                continue
            programs = setting['programs']
            every = [r for runs in programs.values() for r in runs]
            locked = [r for name, runs in programs.items()
                      if program_list.find('alarms_' + name)['display_lock'] for r in runs]
            runs = setting['runs']
            lines.append(
                f'| {cpus_text(cpus)} | {setting["browser"]} | {setting["panes"]} | '
                f'{spread([v for r in every for v in r["bells"]])} | '
                f'{spread([v for r in every for v in r["screen"]])} | '
                f'{ms(percentile([v for r in every for v in r["alarm"]], 0.99))} | '
                f'{garble_cell(programs.get(UNLOCKED, []))} | '
                + (f'{sum(r["broken"] for r in locked)} of {sum(r["stretches"] for r in locked)}'
                   if locked else '-') + ' | '
                f'{statistics.mean(r["fps"] for r in runs):.0f} '
                f'({max(r["longest frame"] for r in runs):.0f}) | '
                f'{statistics.mean(r["processors"] for r in runs):.1f} |')
    return lines


def median_range(values, digits=0):
    values = sorted(values)
    if len(values) == 1:
        return f'{values[0]:.{digits}f}'
    return (f'{statistics.median(values):.{digits}f} '
            f'({values[0]:.{digits}f} to {values[-1]:.{digits}f})')


def memory_cell(runs):
    """The PSS of all the browser's processes, then by kind, largest first (medians)."""
    totals = [sum(run['memory']['kinds'].values()) for run in runs]
    kinds = {}
    for run in runs:
        for kind, mb in run['memory']['kinds'].items():
            kinds.setdefault(kind, []).append(mb)
    parts = sorted(((statistics.median(v), k) for k, v in kinds.items()), reverse=True)
    counts = runs[-1]['memory']['counts']
    text = median_range(totals)
    if all('own' in run['memory'] for run in runs):
        text += f' ({statistics.median(run["memory"]["own"] for run in runs):.0f} private)'
    text += ': ' + ', '.join(
        f'{kind} {mb:.0f}' + (f' ({counts[kind]})' if counts.get(kind, 1) > 1 else '')
        for mb, kind in parts if mb >= 5)
    floors = [run['floorMemory'] for run in runs if 'floorMemory' in run]
    if floors:
        text += f'; floor page {statistics.median(sum(f["kinds"].values()) for f in floors):.0f}'
        if all('own' in floor for floor in floors):
            text += f' ({statistics.median(floor["own"] for floor in floors):.0f} private)'
    attributed = [run['attributed'] for run in runs if run.get('attributed')]
    if attributed:
        names = sorted({name for a in attributed for name in a['parts']})
        text += '; of the page\'s JavaScript and wasm (measureUserAgentSpecificMemory) ' + \
            median_range([a['total'] for a in attributed]) + ': ' + ', '.join(
                f'{name} {statistics.median(a["parts"].get(name, 0) for a in attributed):.0f}'
                for name in names
                if statistics.median(a['parts'].get(name, 0) for a in attributed) >= 1)
    return text


def visits_table(results):
    lines = ['| processors | browser | floor page: first / second visit, ms | first visit, ms '
             '(× floor) | second visit, ms (× floor) | second visit, files.json hanging, ms | '
             'PSS after a whole run, MB (processes) |',
             '|---|---|---|---|---|---|---|']
    for setting in results.get('visits', []):
        runs = setting['runs']
        floor = statistics.median(r['floorFirst'] for r in runs)

        def times(key):
            return (median_range([r[key] for r in runs]) +
                    f' ({statistics.median(r[key] for r in runs) / floor:.1f}×)')
        panes = sorted({r['panes'] for r in runs})
        load = f', load {setting["load"]:.1f}' if 'load' in setting else ''
        lines.append(
            f'| {cpus_text(setting["cpus"])}{load} | {setting["browser"]} '
            f'({"/".join(map(str, panes))} panes) | '
            f'{median_range([r["floorFirst"] for r in runs])} / '
            f'{median_range([r["floorSecond"] for r in runs])} | {times("first")} | '
            f'{times("second")} | {median_range([r["hanging"] for r in runs])} | '
            f'{memory_cell(runs)} |')
    return lines


def describe(results):
    versions = sorted({f'{s["browser"]} {s["version"]}'
                       for s in results['page'] + results.get('visits', [])})
    cores = sorted({(s['browser'], len(s['cpus']), s['cores']) for s in results['page']})
    return (f'{results["label"]}: {results["date"][:16].replace("T", " ")} UTC, {results["runs"]} '
            f'runs per row, load average {results["load"]:.1f} at the start'
            + (f' and {results["load_end"]:.1f} at the end' if 'load_end' in results else '')
            + '; ' + ', '.join(versions)
            + ('; navigator.hardwareConcurrency ' +
               ', '.join(f'{c} for {b} on {n}' for b, n, c in cores) if cores else '')
            + ('' if ran_panes(results) else '; no runs of the panes or the terminal (only the '
               'visits)') + '.')


def ran_panes(results):
    return bool(results['page']) or any(t['reference'] or t['threaded']
                                        for t in results['terminal'])


def runs_table(results):
    return [*table(results), ''] if ran_panes(results) else []


VISITS_TEXT = (
    'Each row is a fresh headless browser per run, pinned as above, visiting the site on a plain '
    'static host under `/klasse/alarme/` (`tests/web/host.js`, no headers): a visit counts '
    'from the call that opens the address to the last pane\'s title reaching the page. The '
    'floor page (`floor.html`, put beside the site for the measurement) loads xterm.js alone '
    'and shows four terminals with the title\'s text, first in a fresh browser, then again. The '
    'second visit is a new tab once the worker keeps the site; the next one, with the host '
    'holding every request for `files.json` unanswered, then runs the programs from the first '
    'key to their end, after which the PSS of the browser and every process below it is summed '
    '(`/proc/PID/smaps_rollup`; closed tabs\' processes included, as the browser keeps them), '
    'and the same after the floor page in a browser of its own, the browser\'s share; since '
    'PSS divides each shared page among the processes that map it, other browsers on the '
    'machine lower it, and the private part beside it is what the browser holds alone. The load '
    'average is the machine\'s as the row began (it is shared). '
    'Medians, with the least and the most in brackets; the panes are those the page shows by '
    'default.')

def visits_text(*sittings):
    """The visits' paragraph, with the notes of the browsers the sittings measured."""
    measured = {setting['browser'] for results in sittings if results
                for setting in results.get('visits', [])}
    return ' '.join([VISITS_TEXT] + [entry['note'] for name, entry in BROWSERS.items()
                                     if name in measured and 'note' in entry])


def page(results, before):
    lines = ['# The page on few processors', '',
             'Written whole by `tools/web-bench.sh` (`bench/web_bench.py`); do not edit by hand.',
             '',
             'Each row is the alarm page in a headless browser pinned with `taskset` to the '
             'processors named, driven by `tests/web/bench.js`: the four panes at once, or the '
             'threaded program alone (`?programs=threaded`). Times are those at which a print '
             'reached the page (the first field of `window.alarmPanes[i].log`), counted from the '
             'true second boundary: a bell from the second its alarm is due, a new second on '
             'the screen from its first redraw of that second, and each alarm\'s own first '
             'redraw of each second. Stretches between two clears that are not one whole status '
             'line are counted as the terminal benchmark (`bench/bench.py`) counts them; a '
             f'garbled screen is on view from its clear to the next one, and counted here when '
             f'that lasts {VISIBLE_MS} ms or more. Frames per second and the longest gap between '
             'two frames are those of the page while the alarms ran; CPU is that of the browser '
             'and all its processes, in processors. The terminal row is the same processors '
             'with a pseudo-terminal: the threaded program and the reference, which only '
             'writes a line per new second.', '',
             describe(results), '']
    # A sitting of the visits alone, or of the runs alone, has no table of the other.
    visits = any(sitting.get('visits') for sitting in (results, before) if sitting)

    def tables(sitting):
        return [*(runs_table(sitting) if ran_panes(sitting) else []),
                *(visits_table(sitting) if sitting.get('visits') else [])]
    lines += runs_table(results) if ran_panes(results) else []
    if visits:
        lines += ['## Visits and memory', '', visits_text(results, before), '',
                  *(visits_table(results) if results.get('visits') else [])]
    if before:
        lines += ['', '## Before', '', describe(before), '', *tables(before)]
    return '\n'.join(lines) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--cpus', action='append', required=True,
                        help='one processor setting, e.g. 0,1; give it once per setting')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--browsers', default=','.join(BROWSERS))
    parser.add_argument('--panes', default='four,one')
    parser.add_argument('--no-visits', dest='visits', action='store_false',
                        help='leave out the visits and the memory')
    parser.add_argument('--reference', help='the reference program (bench/reference.cpp)')
    parser.add_argument('--terminal',
                        help='the program of threads without the lock, built for this machine')
    parser.add_argument('--label', default='measured')
    parser.add_argument('--save', help='JSON file for the figures')
    parser.add_argument('--before', help='JSON file of an earlier --save, shown below')
    parser.add_argument('--out', help='the Markdown page to write')
    parser.add_argument('--render', metavar='FILE',
                        help='no measuring: the page of an earlier --save, with --before')
    args = parser.parse_args()
    args.all_cpus = sorted(os.sched_getaffinity(0))
    if args.render:
        with open(args.render) as f:
            results = json.load(f)
        write_page(args, results)
        return

    command = shlex.join(['bench/web_bench.py'] + sys.argv[1:])
    results = {'label': f'{args.label}, `{command}`',
               'date': datetime.datetime.now(datetime.timezone.utc).isoformat(),
               'runs': args.runs, 'load': os.getloadavg()[0], 'terminal': [],
               'page': [], 'visits': []}
    for text in args.cpus:
        cpus = bench.parse_cpus(text)
        if args.reference or args.terminal:
            print(f'terminal on CPUs {text} ...', flush=True)
            results['terminal'].append(run_terminal(args, cpus))
        else:
            results['terminal'].append({'cpus': sorted(cpus), 'reference': [], 'threaded': []})
        for browser in args.browsers.split(','):
            if args.visits:
                print(f'{browser}, visits, on CPUs {text} ...', flush=True)
                results['visits'].append(run_visits(args, cpus, browser))
            for panes in filter(None, args.panes.split(',')):
                if not BROWSERS[browser]['panes']:
                    print(f'{browser}: no runs of the panes, bench.js drives Chromium and '
                          'Firefox alone', flush=True)
                    break
                print(f'{browser}, {panes} pane(s), on CPUs {text} ...', flush=True)
                results['page'].append(run_page(args, cpus, browser, panes))
    results['load_end'] = os.getloadavg()[0]
    if args.save:
        with open(args.save, 'w') as f:
            json.dump(results, f)
    write_page(args, results)


def write_page(args, results):
    before = None
    if args.before:
        with open(args.before) as f:
            before = json.load(f)
    text = page(results, before)
    print(text)
    if args.out:
        with open(args.out, 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Reloads and a lost network: the alarm page on a plain static host under a sub-path, in
headless Chromium and Firefox.

usage: reload_test.py --site FOLDER --node-modules FOLDER [--browser NAME=PATH ...]

For each browser a fresh host with none of the isolation headers, where the page's service
worker must add them. reload.js reloads the page mid-run and again (in Chromium also past the
worker, as Ctrl+Shift+R does, and by a change of the device emulation), and each load must reach
the title in every program's pane, isolated. Then the host gets a new build: half copied, the page
must keep the old one whole; wholly copied, it must offer the new one, and keep the old one at a
reload mid-run. Then the host stops, and the page must pass web_test.py's checks of a first run
from the kept files, the offer waiting until the run has ended; used, it must take the new build,
which must start without the host and open the example run.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

import manifest  # web/manifest.py, on PYTHONPATH beside the test package
from alarms_testing.programs import first, programs
from alarms_testing.web import check_page_errors, serve
from web_test import Failure, check_first_run, plain_copy

HERE = os.path.dirname(os.path.abspath(__file__))

# The line the new build adds to the page's script, to tell which build a load got.
MARK = '\nwindow.alarmSiteMark = 2;\n'


def change_host(change, site, server):
    if change == 'half':
        # The list and the page's script are new, timeline.js is still being copied.
        with open(os.path.join(site, 'page.js'), 'a') as f:
            f.write(MARK)
        manifest.write(site)
        path = os.path.join(site, 'files.json')
        with open(path) as f:
            listed = json.load(f)
        listed['files']['timeline.js'] = '0' * 64
        with open(path, 'w') as f:
            json.dump(listed, f)
    elif change == 'whole':
        manifest.write(site)
    elif change == 'stop':
        server.kill()
        server.wait()
    else:
        raise Failure(f'the driver asked for {change!r}')


def drive(args, browser, executable, url, site, server):
    with tempfile.TemporaryDirectory(prefix='alarms-reload-') as folder:
        out = os.path.join(folder, 'reload.json')
        config = os.path.join(folder, 'session.json')
        with open(config, 'w') as f:
            json.dump({'url': url, 'browser': browser, 'executable': executable, 'out': out,
                       'panes': len(programs())}, f)
        env = dict(os.environ, NODE_PATH=args.node_modules)
        driver = subprocess.Popen(['node', os.path.join(HERE, 'reload.js'), config], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        # The driver's own waits end in time; this ends a driver stuck beyond them.
        timer = threading.Timer(150, driver.kill)
        timer.start()
        try:
            for line in driver.stdout:
                change_host(line.strip(), site, server)
                driver.stdin.write('done\n')
                driver.stdin.flush()
        finally:
            timer.cancel()
            driver.stdin.close()
        if driver.wait() != 0:
            raise Failure(f'reload.js ended with status {driver.returncode}')
        with open(out) as f:
            return json.load(f)


def check_loads(loads, browser):
    # mark: which build the load got, None for the first.
    want = {'first': None, 'midRun': None, 'again': None, 'half': None, 'fetching': None,
            'inRun': None, 'offline': 2}
    if browser == 'chromium':
        want.update(hard=None, emulation=None)
    for name, mark in want.items():
        load = loads.get(name)
        if not load or not (load['titled'] and load['isolated']) or load['mark'] != mark:
            raise Failure(f'load "{name}" reached {load}, expected the title in all panes, '
                          f'isolated, of build {mark}')


def check_offers(offers):
    """The new build on offer: its button enabled while no run is on and disabled, saying why,
    through a run; the page never reloading by itself meanwhile."""
    want = {'found': False, 'midRun': True, 'running': True, 'ended': False}
    for name, disabled in want.items():
        offer = offers.get(name) or {}
        if offer.get('disabled') is not disabled or not offer.get('text') or not offer.get('why'):
            raise Failure(f'offer "{name}": {offer}, expected its button '
                          f'{"disabled" if disabled else "enabled"}, with its text and why')
    for before, after in (('found', 'midRun'), ('running', 'ended')):
        if offers[before]['began'] != offers[after]['began']:
            raise Failure(f'the page reloaded by itself between offers "{before}" and "{after}"')
    if offers['running']['why'] == offers['ended']['why']:
        raise Failure(f'the offer says the same in a run and after it: {offers["ended"]["why"]!r}')


def check_example(example):
    """The example run opens without the host: one threaded pane, marked as the recording it
    is, with garbled screens on its timeline."""
    panes = example['panes']
    threaded = first(driver='threaded', display_lock=False)['name']
    if (example['message'] or len(panes) != 1 or panes[0][0] != threaded or
            not panes[0][1].startswith('Aufnahme vom ') or not panes[0][2]):
        raise Failure(f'the example run offline: {example}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', action='append', metavar='NAME=PATH')
    args = parser.parse_args()
    browsers = [item.split('=', 1) for item in args.browser or
                ['chromium=/usr/bin/chromium', 'firefox=/usr/bin/firefox-esr']]
    ok = True
    for browser, executable in browsers:
        started = time.monotonic()
        print(f'--- {browser}, plain static server under /klasse/alarme/', flush=True)
        with tempfile.TemporaryDirectory(prefix='alarms-host-') as host:
            site = plain_copy(args.site, host)
            server, root = serve(host, isolated=False)
            try:
                result = drive(args, browser, executable, root + 'klasse/alarme/', site, server)
                check_page_errors(result)
                check_loads(result['loads'], browser)
                check_offers(result['offers'])
                check_first_run(result)
                check_example(result['example'])
            except (Failure, subprocess.SubprocessError, KeyError, ValueError) as failure:
                print(f'FAIL reload and offline, {browser}: {failure}')
                ok = False
                continue
            finally:
                server.kill()
                server.wait()
        print(f'ok reload and offline, {browser}: loads {", ".join(result["loads"])} reached '
              f'the title; offline the run passed ({time.monotonic() - started:.1f} s)',
              flush=True)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())

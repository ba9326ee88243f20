#!/usr/bin/python3
"""Times visits of the alarm page in WebKitGTK for bench/web_bench.py, as visits.js times them
in Chromium and Firefox, and writes the same figures.

usage: visits_webkit.py SITE webkit BROWSER_PATH RUNS OUT.json [--driver PATH]

MiniBrowser, driven over WebDriver as webkit_test.py drives it (an Xvfb of its own, painting on
the processor), visits the same site on the same host as visits.js (visit_site.js: under
/klasse/alarme/, with the floor page beside it): per run a fresh browser visits the floor page
twice and keeps a third open for the browser's own memory, then another fresh one makes the
first visit, the second in a new window once the worker keeps the site, one with files.json held
unanswered, and on that one runs the programs from the first key to their end. Each visit counts
from the command that opens the address to the last pane's title reaching the page
(visit_page.js reads it in the page). The memory is MiniBrowser's and that of every process
below it, its web and network processes (memory.js); the driver and Xvfb are not counted. The
page's errors are those it keeps (window.alarmErrors): WebDriver reports no uncaught ones, as
puppeteer does for visits.js. The caller pins this process to the processors of the setting;
everything it starts inherits them.
"""

import argparse
import json
import os
import subprocess
import sys
import time

from alarms_testing.screen import CLOSING_TEXT, TITLE_TEXT
from alarms_testing.terminal import Failure
from alarms_testing.webkit import WEBDRIVER, WebDriver, start_xvfb
from webkit_test import all_have, wait

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, 'visit_page.js')) as f:
    VISIT_PAGE = f.read()
TITLE_AT = VISIT_PAGE + f'\nreturn JSON.stringify(titleReachedAt({json.dumps(TITLE_TEXT)}));'
KEPT = (VISIT_PAGE + '\nconst done = arguments[arguments.length - 1];\n'
        'siteKept().then(kept => done(JSON.stringify(kept)), () => done("false"));')
FLOOR_AT = 'return JSON.stringify(window.floorShownAt ?? null);'
# The size of the other browsers' pages in visits.js, here a window's; the screen fits it.
WINDOW = (1280, 900)


class Site:
    """visit_site.js, the host the visits of every browser go to."""

    def __init__(self, folder):
        self.process = subprocess.Popen(['node', os.path.join(HERE, 'visit_site.js'), folder],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.url = json.loads(self.process.stdout.readline())['url']

    def hang(self, hang):
        self.process.stdin.write('hang\n' if hang else 'answer\n')
        self.process.stdin.flush()
        if json.loads(self.process.stdout.readline())['hang'] != hang:
            raise Failure('visit_site.js did not take the command')

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def until(driver, script, what, seconds=30):
    """What the script gives once it gives other than null; a page that reloads itself on the
    way answers no script for a moment."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = driver.run(script)
            if value is not None and value is not False:
                return value
        except Failure:
            pass
        time.sleep(0.01)
    raise Failure(f'no {what} within {seconds} s')


def visit(driver, url):
    """A visit in a new window, from the command that opens the address to the title in every
    pane, in ms; the window stays open."""
    driver.new_window(*WINDOW)
    begun = time.time() * 1000
    driver.go(url)
    return until(driver, TITLE_AT, 'title in every pane') - begun


def floor_visit(driver, url):
    driver.new_window(*WINDOW)
    begun = time.time() * 1000
    driver.go(url)
    return until(driver, FLOOR_AT, 'floor page') - begun


def memory(driver):
    out = subprocess.run(['node', os.path.join(HERE, 'memory.js'), str(driver.browser_pid())],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    return json.loads(out)


def whole_run(driver):
    """The programs from the first key to their end, as visits.js runs them."""
    driver.run('document.getElementById("panes").focus(); return "null";')
    # Early in a second, as browser.js's earlyInSecond starts it.
    while not 100 <= time.time() * 1000 % 1000 <= 300:
        time.sleep(0.005)
    driver.key(' ')
    wait(driver, 'closing prompt', all_have(CLOSING_TEXT), 60)
    driver.key('x')
    return wait(driver, 'end', lambda state: all(state['ended']), 20)


def one_run(args, display, site):
    entry = {}
    driver = WebDriver(args.driver, display, shared_memory=True)
    try:
        version = driver.open(args.browser)
        for key in 'floorFirst', 'floorSecond':
            entry[key] = floor_visit(driver, site.url + 'floor.html')
            driver.close_window()
        # The browser's own share, with the floor page open as the page is after its run.
        floor_visit(driver, site.url + 'floor.html')
        entry['floorMemory'] = memory(driver)
    finally:
        driver.close()
    driver = WebDriver(args.driver, display, shared_memory=True)
    try:
        driver.open(args.browser)
        entry['first'] = visit(driver, site.url)
        entry['panes'] = driver.run('return JSON.stringify(window.alarmPanes.length);')
        deadline = time.monotonic() + 30
        while not driver.run_async(KEPT):
            if time.monotonic() > deadline:
                raise Failure('the site was not kept after 30 s')
            time.sleep(0.05)
        driver.close_window()
        entry['second'] = visit(driver, site.url)
        driver.close_window()
        site.hang(True)
        try:
            entry['hanging'] = visit(driver, site.url)
            state = whole_run(driver)
            entry['memory'] = memory(driver)
        finally:
            site.hang(False)
    finally:
        driver.close()
    return version, entry, state['errors']


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('site')
    parser.add_argument('kind', choices=['webkit'])
    parser.add_argument('browser')
    parser.add_argument('runs', type=int)
    parser.add_argument('out')
    parser.add_argument('--driver', default=WEBDRIVER)
    args = parser.parse_args()
    result = {'browser': args.kind, 'version': '', 'runs': [], 'errors': []}
    xvfb, display = start_xvfb(f'{WINDOW[0]}x{WINDOW[1]}x24')
    site = Site(args.site)
    try:
        for _ in range(args.runs):
            version, entry, errors = one_run(args, display, site)
            result['version'] = f'WebKitGTK/{version}'
            result['runs'].append(entry)
            result['errors'] += errors
    except Failure as failure:
        print(f'FAIL WebKitGTK visits: {failure}', file=sys.stderr)
        return 1
    finally:
        site.close()
        xvfb.kill()
        xvfb.wait()
    with open(args.out, 'w') as f:
        json.dump(result, f)
    return 0


if __name__ == '__main__':
    sys.exit(main())

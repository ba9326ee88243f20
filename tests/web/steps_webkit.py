#!/usr/bin/python3
"""The step view in WebKitGTK, on the example run and the step view's fixture.

usage: steps_webkit.py --site FOLDER [--driver PATH] [--browser PATH]

Opens the example run by its button and drops the fixture on the page, as a file manager drops
it, in MiniBrowser driven over WebDriver as webkit_test.py drives it (an Xvfb of its own), reads
every mark's screen step by step with steps_read.js, and checks it as steps_test.py checks
Chromium and Firefox: each step's screen and cursor against a terminal, the captions' words
and times, the reason on each garbled screen's last step, n, p and "Zurück" across the run.
"""

import argparse
import json
import os
import sys
import time

from alarms_testing.terminal import Failure
from alarms_testing.web import serve
from alarms_testing.webkit import MINIBROWSER, WEBDRIVER, WebDriver, start_xvfb
from steps_test import check_fixture, check_recorded

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, 'steps_read.js')) as f:
    READ = f.read() + '\nreturn JSON.stringify(readMarks(0));'
with open(os.path.join(HERE, 'steps_fixture.json')) as f:
    FIXTURE = f.read()

# The panes once a recorded run of `prints` prints is open and its timeline drawn.
OPENED = '''return JSON.stringify(window.alarmPanes.length === 1 && window.alarmPanes[0].recorded &&
    window.alarmPanes[0].log.length === PRINTS && !document.querySelector('.timeline[data-due]') &&
    document.querySelectorAll('.timeline .garble').length > 0);'''
DROP = '''const files = new DataTransfer();
files.items.add(new File([TEXT], 'steps_fixture.json', {type: 'application/json'}));
document.querySelector('#panes').dispatchEvent(new DragEvent('drop', {
  dataTransfer: files, bubbles: true, cancelable: true}));
return 'null';'''


def until(driver, script, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not driver.run(script):
        if time.monotonic() > deadline:
            raise Failure(f'no {what} after {seconds} s')
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--driver', default=WEBDRIVER)
    parser.add_argument('--browser', default=MINIBROWSER)
    args = parser.parse_args()
    started = time.monotonic()
    xvfb, display = start_xvfb()
    server, url = serve(args.site)
    driver = None
    try:
        driver = WebDriver(args.driver, display, shared_memory=True)
        version = driver.open(args.browser)
        driver.go(url)
        until(driver, 'return JSON.stringify(Boolean(document.querySelector("header .runs '
                      '.example")) && window.alarmPanes.length > 0);', 'page')
        with open(os.path.join(args.site, 'beispiel-lauf.json')) as f:
            example = len(json.load(f)['panes'][0]['prints'])
        driver.run('document.querySelector("header .runs .example").click(); return "null";')
        until(driver, OPENED.replace('PRINTS', str(example)), 'example run')
        check_recorded('the example run in WebKitGTK', driver.run(READ))
        driver.run(DROP.replace('TEXT', json.dumps(FIXTURE)))
        until(driver, OPENED.replace('PRINTS', str(len(json.loads(FIXTURE)['panes'][0]['prints']))),
              'fixture')
        check_fixture(check_recorded('the fixture in WebKitGTK', driver.run(READ)))
        errors = driver.run('return JSON.stringify(window.alarmErrors);')
        if errors:
            raise Failure(f'errors in the page: {errors}')
    except Failure as failure:
        print(f'FAIL web steps WebKitGTK: {failure}')
        return 1
    finally:
        if driver:
            driver.close()
        for child in server, xvfb:
            child.kill()
            child.wait()
    print(f'ok web steps WebKitGTK {version} ({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

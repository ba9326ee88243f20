"""The page's server for its tests and its benchmark, on a free port of 127.0.0.1."""

import json
import os
import re
import subprocess
import tempfile

from .programs import ROOT
from .terminal import Failure


def serve(site, isolated=True, cpus=None):
    """Serves the folder with the page's own server (web/serve.py), which sends the isolation
    headers, or with a plain static one that sends none; with `cpus`, pinned to them. Returns
    the server and its address, http://127.0.0.1:PORT/."""
    if isolated:
        command = [os.path.join(ROOT, 'web', 'serve.py'), '--quiet', '--port', '0', site]
    else:
        command = ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, '0']
    server = subprocess.Popen(
        ['/usr/bin/python3'] + command, stdout=subprocess.PIPE, text=True,
        stderr=None if isolated else subprocess.DEVNULL,
        preexec_fn=None if cpus is None else lambda: os.sched_setaffinity(0, cpus))
    line = server.stdout.readline()
    match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
    if not match:
        server.kill()
        server.wait()
        raise Failure(f'the server did not start: {line!r}')
    return server, match.group(0)


def check_page_errors(result):
    """What a driver read of the page's own errors (window.alarmErrors): none, or the test fails."""
    if result['errors']:
        raise Failure('errors in the page: ' + '; '.join(result['errors']))


def drive(script, session, node_modules, timeout):
    """Runs one of the browser drivers of tests/web (node, with puppeteer from node_modules) on
    a session, which it reads from a file, and returns what it wrote to session['out'], a file
    in a folder of the call's own; checked for errors in the page."""
    with tempfile.TemporaryDirectory(prefix='alarms-web-') as folder:
        session = dict(session, out=os.path.join(folder, 'result.json'))
        config = os.path.join(folder, 'session.json')
        with open(config, 'w') as f:
            json.dump(session, f)
        subprocess.run(['node', script, config], env=dict(os.environ, NODE_PATH=node_modules),
                       check=True, timeout=timeout)
        with open(session['out']) as f:
            result = json.load(f)
    check_page_errors(result)
    return result

"""The page's server for its tests and its benchmark, on a free port of 127.0.0.1."""

import os
import re
import subprocess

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

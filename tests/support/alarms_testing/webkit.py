"""WebKitGTK for the page's tests and its benchmark: Debian's MiniBrowser driven over W3C
WebDriver by WebKitWebDriver, in an Xvfb of its own (MiniBrowser has no headless mode).

With `shared_memory`, JSC_useSharedArrayBuffer=1 stands in the driver's environment, which
MiniBrowser inherits: it turns on SharedArrayBuffer for cross-origin isolated pages, as Safari
has it on; WebKitGTK has it off by default. The caller ends Xvfb by its PID, as close() ends the
driver."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request

from .terminal import Failure

MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
WEBDRIVER = '/usr/bin/WebKitWebDriver'


def start_xvfb(screen='1280x800x24'):
    """An X display of its own: Xvfb picks a free number and writes it to a pipe."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-nolisten', 'tcp', '-screen',
                             '0', screen], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    deadline = time.monotonic() + 20
    while not number.endswith(b'\n') and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip().isdigit():
        xvfb.kill()
        raise Failure(f'Xvfb named no display: {number!r}')
    return xvfb, ':' + number.decode().strip()


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


class WebDriver:
    """The few W3C WebDriver commands the test needs, over urllib."""

    def __init__(self, driver, display, shared_memory):
        self.port = free_port()
        # Xvfb has no GPU, so WebKit's compositor and its painting threads would draw through
        # Mesa's software GL, which crashed the page's web process in a run now and then (the
        # kernel logged segfaults in swrast_dri.so and libLLVM, and WebDriver a script result
        # it could not parse). Painting without compositing draws on the processor alone.
        env = dict(os.environ, DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE='1')
        env.pop('JSC_useSharedArrayBuffer', None)
        if shared_memory:
            env['JSC_useSharedArrayBuffer'] = '1'
        self.process = subprocess.Popen([driver, f'--port={self.port}'], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session = None
        deadline = time.monotonic() + 20
        while True:
            try:
                self.call('GET', '/status')
                break
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    raise Failure('WebKitWebDriver did not answer')
                time.sleep(0.1)

    def call(self, method, path, body=None, what=None):
        request = urllib.request.Request(
            f'http://127.0.0.1:{self.port}{path}', method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)['value']
        except urllib.error.HTTPError as error:
            raise Failure(f'WebDriver {method} {path}{what or ""}: '
                          f'{error.read().decode()[:300]}') from None

    def open(self, browser):
        capabilities = {'webkitgtk:browserOptions': {'binary': browser, 'args': ['--automation']}}
        value = self.call('POST', '/session', {'capabilities': {'alwaysMatch': capabilities}})
        self.session = value['sessionId']
        return value['capabilities'].get('browserVersion')

    def run(self, script):
        """Runs a script in the page; the scripts here return JSON text."""
        value = self.call('POST', f'/session/{self.session}/execute/sync',
                          {'script': script, 'args': []},
                          what=f' (script ending {script.strip()[-70:]!r})')
        return json.loads(value) if isinstance(value, str) else value

    def frame_time(self):
        """How long two frames of the page take from now, in ms."""
        script = ('const done = arguments[arguments.length - 1]; const begun = performance.now(); '
                  'requestAnimationFrame(() => requestAnimationFrame(() => '
                  'done(JSON.stringify(performance.now() - begun))));')
        value = self.call('POST', f'/session/{self.session}/execute/async',
                          {'script': script, 'args': []})
        return json.loads(value)

    def run_async(self, script):
        """Runs a script that ends by calling its last argument with JSON text."""
        value = self.call('POST', f'/session/{self.session}/execute/async',
                          {'script': script, 'args': []},
                          what=f' (script ending {script.strip()[-70:]!r})')
        return json.loads(value) if isinstance(value, str) else value

    def go(self, url):
        self.call('POST', f'/session/{self.session}/url', {'url': url})

    def new_window(self, width, height):
        """Opens a window of the size and makes it the one the commands go to: a window, as
        MiniBrowser hides a tab behind another, and a hidden page draws no frame."""
        handle = self.call('POST', f'/session/{self.session}/window/new', {'type': 'window'})
        self.call('POST', f'/session/{self.session}/window', {'handle': handle['handle']})
        self.call('POST', f'/session/{self.session}/window/rect',
                  {'x': 0, 'y': 0, 'width': width, 'height': height})

    def close_window(self):
        """Closes the window the commands go to; they go to the next one left."""
        left = self.call('DELETE', f'/session/{self.session}/window')
        if left:
            self.call('POST', f'/session/{self.session}/window', {'handle': left[0]})

    def browser_pid(self):
        """The browser's process, the driver's child: WebKit's web and network processes are
        its own children."""
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open(f'/proc/{pid}/stat') as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index('(') + 1:stat.rindex(')')]
            if name == 'MiniBrowser' and int(stat[stat.rindex(')') + 2:].split()[1]) == \
                    self.process.pid:
                return int(pid)
        raise Failure('WebKitWebDriver started no MiniBrowser')

    def key(self, key):
        actions = [{'type': 'keyDown', 'value': key}, {'type': 'keyUp', 'value': key}]
        self.call('POST', f'/session/{self.session}/actions',
                  {'actions': [{'type': 'key', 'id': 'keyboard', 'actions': actions}]})

    def close(self):
        try:
            if self.session:
                self.call('DELETE', f'/session/{self.session}')
        except (Failure, urllib.error.URLError, ConnectionError):
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

#!/usr/bin/python3
"""Serves the alarm page on 127.0.0.1 with the headers that give it shared memory.

usage: serve.py [--port N] FOLDER

Threads in the browser share a SharedArrayBuffer, which a page gets only when it is isolated
from other origins: its documents come with Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp. Port 0 picks a free port; the first line printed
names the address either way.
"""

import argparse
import functools
import http.server
import sys

HEADERS = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    # A rebuilt program must not meet a stale copy of itself.
    'Cache-Control': 'no-cache',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript'})

    def end_headers(self):
        for name, value in HEADERS.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--quiet', action='store_true', help='no line per request')
    parser.add_argument('folder')
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler) as server:
        server.verbose = not args.quiet
        host, port = server.server_address[:2]
        print(f'Serving {args.folder} on http://{host}:{port}/ with the headers', flush=True)
        for name, value in HEADERS.items():
            print(f'  {name}: {value}', flush=True)
        print('Ctrl-C stops it.', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())

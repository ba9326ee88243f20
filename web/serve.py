#!/usr/bin/python3
"""Serves the alarm page on 127.0.0.1 with the headers that give it shared memory.

usage: serve.py [--port N] FOLDER

Threads in the browser share a SharedArrayBuffer, which a page gets only when it is isolated
from other origins: its documents come with Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp. Port 0 picks a free port; the first line printed
names the address either way.

As a school's web server would, it packs text and WebAssembly with gzip for a browser that
takes it, and lets the browser keep every file but ask each time whether it changed (an ETag,
answered by 304 Not Modified), so that a rebuilt site is seen at the next load.
"""

import argparse
import functools
import gzip
import hashlib
import http.server
import os
import sys

HEADERS = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    # Kept, but asked for anew at each load: a rebuilt program must not meet a stale copy of
    # itself.
    'Cache-Control': 'no-cache',
}
# What gzip makes smaller; images and PDFs are packed already.
PACKED = {'.html', '.js', '.css', '.json', '.wasm', '.svg', '.md', '.txt'}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript'})

    # Each file's bytes, as sent and packed, by its path, size and time of change.
    packed = {}

    def do_GET(self):
        self.send_file(body=True)

    def do_HEAD(self):
        self.send_file(body=False)

    def send_file(self, body):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?')[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            # Folders without a slash, missing files: the standard answers.
            super().do_GET() if body else super().do_HEAD()
            return
        stat = os.stat(path)
        key = (path, stat.st_size, stat.st_mtime_ns)
        if key not in self.packed:
            if len(self.packed) > 500:
                self.packed.clear()
            with open(path, 'rb') as f:
                raw = f.read()
            zipped = (gzip.compress(raw, 9, mtime=0)
                      if os.path.splitext(path)[1] in PACKED else None)
            self.packed[key] = (raw, zipped, '"' + hashlib.sha256(raw).hexdigest()[:32] + '"')
        raw, zipped, etag = self.packed[key]
        use_gzip = zipped is not None and 'gzip' in self.headers.get('Accept-Encoding', '')
        content = zipped if use_gzip else raw
        tag = etag[:-1] + ('-gz"' if use_gzip else '"')
        if tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', tag)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Length', str(len(content)))
        self.send_header('ETag', tag)
        self.send_header('Vary', 'Accept-Encoding')
        if use_gzip:
            self.send_header('Content-Encoding', 'gzip')
        self.end_headers()
        if body:
            self.wfile.write(content)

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

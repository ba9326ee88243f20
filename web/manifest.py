#!/usr/bin/python3
"""Lists the site's files with their hashes, for the service worker that keeps the site.

usage: manifest.py SITE

Writes SITE/files.json: every file below SITE but the list itself and the worker (which the
browser fetches and compares on its own), each with the SHA-256 of its bytes, and a version
that changes whenever any of them does.
"""

import hashlib
import json
import os
import sys

SKIP = {'files.json', 'isolate.js'}


def write(site):
    files = {}
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, '/')
            if path not in SKIP:
                with open(os.path.join(folder, name), 'rb') as f:
                    files[path] = hashlib.sha256(f.read()).hexdigest()
    files = dict(sorted(files.items()))
    version = hashlib.sha256(json.dumps(files).encode()).hexdigest()[:16]
    with open(os.path.join(site, 'files.json'), 'w') as f:
        json.dump({'version': version, 'files': files}, f, indent=1)
        f.write('\n')


def main():
    write(sys.argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main())

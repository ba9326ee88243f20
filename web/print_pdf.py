#!/usr/bin/python3
"""Prints a page of the site to PDF in headless Chromium, as a browser's own print would.

usage: print_pdf.py CHROMIUM PAGE.html OUT.pdf

The page's print stylesheet sets the paper (A4) and the margins; Chromium's header and footer
(date, address) stay off. A fresh profile each time, so that nothing of an earlier run or of the
user's own browser takes part.
"""

import os
import pathlib
import subprocess
import sys
import tempfile


def main():
    chromium, page, target = sys.argv[1:]
    target = os.path.abspath(target)
    if os.path.exists(target):
        os.remove(target)
    with tempfile.TemporaryDirectory(prefix='alarms-print-') as profile:
        command = [chromium, '--headless', '--disable-gpu', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', f'--user-data-dir={profile}', '--no-pdf-header-footer',
                   f'--print-to-pdf={target}', pathlib.Path(page).resolve().as_uri()]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            command.insert(1, '--no-sandbox')
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=120)
    written = os.path.exists(target) and os.path.getsize(target) > 0
    if done.returncode != 0 or not written:
        sys.stderr.write(done.stderr)
        print(f'print_pdf.py: {chromium} wrote no PDF of {page} (exit status {done.returncode})',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

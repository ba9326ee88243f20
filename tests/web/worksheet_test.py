#!/usr/bin/python3
"""The worksheet as a teacher prints it: the site's arbeitsblatt.pdf, which the build printed in
Chromium, and a fresh print of the site's arbeitsblatt.html in the same way, each on one or two
A4 pages and with the whole sheet on them, from its title to its last task, and each of its
parts (the headings of the page) on one page, not cut by a page's end.

usage: worksheet_test.py --site FOLDER --chromium PATH --print-pdf web/print_pdf.py
"""

import argparse
import html
import os
import re
import subprocess
import sys
import tempfile

# A4 in PostScript points, as pdfinfo gives it; a point either way for rounding.
A4 = (595.3, 841.9)
# The first and the last words of the sheet: a page cut short or an error page lacks one.
FIRST, LAST = 'Arbeitsblatt: Fünf Alarme, vier Programme', 'während einer zeichnet?'


class Failure(Exception):
    pass


def a4_pages(pdf):
    """How many pages the PDF has, each of them A4, or Failure."""
    info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r'^Pages:\s+(\d+)', info, re.M).group(1))
    # Every page's size, not only the first's.
    sizes = subprocess.run(['pdfinfo', '-f', '1', '-l', str(pages), pdf], capture_output=True,
                           text=True, check=True).stdout
    for width, height in re.findall(r'size:\s+([\d.]+) x ([\d.]+) pts', sizes):
        if abs(float(width) - A4[0]) > 1 or abs(float(height) - A4[1]) > 1:
            raise Failure(f'{pdf}: a page of {width} x {height} pt, expected A4 {A4}')
    return pages


def parts(page):
    """The headings of the worksheet's parts, in their order, as its HTML page has them."""
    with open(page, encoding='utf-8') as f:
        found = re.findall(r'<h2>(.*?)</h2>', f.read(), re.S)
    return [' '.join(html.unescape(re.sub(r'<[^>]+>', '', h)).split()) for h in found]


def unbroken(pdf, sheets, headings):
    """Failure unless each part runs from its heading to the next one's on one sheet: a part
    may end a sheet only where the next sheet begins with the next part."""
    def sheet_of(words):
        where = [n for n, sheet in enumerate(sheets) if words in sheet]
        if len(where) != 1:
            raise Failure(f'{pdf}: "{words}" on sheets {where}, expected on one')
        return where[0]
    for n, heading in enumerate(headings):
        first = sheet_of(heading)
        following = headings[n + 1] if n + 1 < len(headings) else None
        last = sheet_of(following) if following else sheet_of(LAST)
        if following and last == first + 1 and sheets[last].startswith(following):
            continue
        if last != first:
            raise Failure(f'{pdf}: part "{heading}" runs from sheet {first + 1} to {last + 1}')


def check(pdf, headings):
    pages = a4_pages(pdf)
    text = subprocess.run(['pdftotext', '-layout', pdf, '-'], capture_output=True, text=True,
                          check=True).stdout
    words = ' '.join(text.split())
    print(f'{pdf}: {pages} A4 pages')
    if not 1 <= pages <= 2:
        raise Failure(f'{pdf}: {pages} pages, expected 1 or 2')
    for words_wanted in (FIRST, LAST):
        if words_wanted not in words:
            raise Failure(f'{pdf}: no "{words_wanted}" in its text:\n{text[:2000]}')
    unbroken(pdf, [' '.join(sheet.split()) for sheet in text.split('\f')], headings)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--chromium', required=True)
    parser.add_argument('--print-pdf', required=True)
    args = parser.parse_args()
    try:
        shipped = os.path.join(args.site, 'arbeitsblatt.pdf')
        if not os.path.exists(shipped):
            raise Failure(f'no {shipped}: the site ships no PDF of the worksheet')
        headings = parts(os.path.join(args.site, 'arbeitsblatt.html'))
        check(shipped, headings)
        with tempfile.TemporaryDirectory(prefix='alarms-worksheet-') as folder:
            fresh = os.path.join(folder, 'arbeitsblatt.pdf')
            subprocess.run([sys.executable, args.print_pdf, args.chromium,
                            os.path.join(args.site, 'arbeitsblatt.html'), fresh], check=True,
                           timeout=150)
            check(fresh, headings)
    except Failure as failure:
        print(f'FAIL {failure}')
        return 1
    print(f'the worksheet prints on one or two A4 pages, whole, its {len(headings)} parts '
          'each on one page')
    return 0


if __name__ == '__main__':
    sys.exit(main())

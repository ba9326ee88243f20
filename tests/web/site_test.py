#!/usr/bin/python3
"""What the class can reach and what only the teacher gets: no file of the pupils' site is a
page or a file for the teacher alone, none names one (so no page links it and the offline copy's
list holds none), no page of the site quotes an answer, from the answer sheets or from the
guide's answers, and every page's links stay within the site. The pupils' copy of the sources
holds no page or file for the teacher alone, and none of its Markdown pages quotes an answer.
The teacher's bundle holds every page for the teacher as HTML and as PDF, each PDF on A4 and
whole, and the files for the teacher alone. The recorded runs still show the garbled screens
that the worksheet and the guide point to.

usage: site_test.py --site FOLDER --teacher FOLDER --sources FOLDER --docs DOCS
                    --class-pages NAME,... --teacher-pages NAME,... --teacher-files NAME,...
                    --answer-sources PATH,...
"""

import argparse
import html
import json
import os
import re
import subprocess
import sys
import urllib.parse

import pyte

import guide
from alarms_testing.screen import CLEAR, END_PRINT, SHOWN, WAKE, head_pattern
from worksheet_test import Failure, a4_pages

# A shorter sentence ("Warum:", a cell of a table) may well stand on a page of the class too.
QUOTE = 40
TEXT = ('.html', '.js', '.json', '.css', '.txt', '.md')


def words(markup):
    """The text of some HTML as a reader sees it, in single spaces."""
    return ' '.join(html.unescape(re.sub(r'<[^>]+>', ' ', markup)).split())


def blocks(markup):
    """Each sentence of the paragraphs, list items and cells; code the class reads too."""
    found = re.findall(r'<(p|li|td)>(.*?)</\1>', markup, re.S)
    return [sentence for _, inner in found
            for sentence in re.split(r'(?<=[.!?:;])\s+', words(inner)) if len(sentence) >= QUOTE]


def site_files(site):
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.join(folder, name)
            yield os.path.relpath(path, site).replace(os.sep, '/'), path


def answers_of(docs, class_pages, teacher_only):
    """{where from: [sentence]}: every answer the class must not read."""
    answers = {}
    for name in teacher_only:
        with open(os.path.join(docs, f'{name}.md'), encoding='utf-8') as f:
            answers[name] = blocks(guide.render(f.read()))
    for name in class_pages:
        with open(os.path.join(docs, f'{name}.md'), encoding='utf-8') as f:
            kept = '\n'.join(guide.ANSWERS.findall(f.read()))
        answers[f'the answers of {name}.md'] = blocks(guide.render(kept))
    return answers


def quoted(seen, answers):
    """The first answer that the text seen holds, as (where from, sentence), or None."""
    for source, quotes in answers.items():
        for quote in quotes:
            if quote in seen:
                return source, quote
    return None


def check_site(site, docs, class_pages, teacher_only, teacher_files):
    answers = answers_of(docs, class_pages, teacher_only)
    names = teacher_only + [os.path.splitext(name)[0] for name in teacher_files]
    checked = 0
    for relative, path in site_files(site):
        stem = os.path.splitext(os.path.basename(relative))[0]
        if stem in names:
            raise Failure(f'{relative}: a file for the teacher alone is in the site')
        if not relative.endswith(TEXT):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for name in names:
            if name in text:
                raise Failure(f'{relative} names {name}: {text[text.index(name) - 80:][:200]!r}')
        if not relative.endswith('.html'):
            continue
        checked += 1
        found = quoted(words(text), answers)
        if found:
            raise Failure(f'{relative} quotes {found[0]}: {found[1][:200]!r}')
        for link in re.findall(r'(?:href|src)="([^"]*)"', text):
            target = urllib.parse.urlsplit(link)
            if target.scheme or target.netloc or not target.path:
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), target.path))
            if not os.path.relpath(resolved, site).startswith('..') and \
                    os.path.exists(resolved):
                continue
            raise Failure(f'{relative} links {link}, which the site does not hold')
    for name in class_pages:
        if not os.path.exists(os.path.join(site, f'{name}.html')):
            raise Failure(f'the site has no {name}.html')
    print(f'{site}: {checked} pages, none for the teacher alone, none naming or quoting one, '
          f'every link within the site')


def check_sources(folder, docs, class_pages, teacher_only, teacher_files, answer_sources):
    """The pupils' copy of the sources: the class's pages there, no file for the teacher alone
    nor a source that makes the code tasks' answers, no Markdown page quoting an answer."""
    answers = answers_of(docs, class_pages, teacher_only)
    forbidden = {f'docs/{name}.md' for name in teacher_only} | \
        {f'web/{name}' for name in teacher_files} | set(answer_sources)
    pages = 0
    for relative, path in site_files(folder):
        if relative in forbidden:
            raise Failure(f'the pupils\' copy of the sources holds {relative}')
        if not relative.endswith('.md'):
            continue
        pages += 1
        with open(path, encoding='utf-8') as f:
            found = quoted(words(guide.render(f.read())), answers)
        if found:
            raise Failure(f'{folder}/{relative} quotes {found[0]}: {found[1][:200]!r}')
    for name in class_pages:
        if not os.path.exists(os.path.join(folder, 'docs', f'{name}.md')):
            raise Failure(f'the pupils\' copy of the sources has no docs/{name}.md')
    if not os.path.exists(f'{folder}.zip'):
        raise Failure(f'no {folder}.zip to hand out')
    print(f'{folder}: {pages} Markdown pages, none for the teacher alone or quoting an answer')


# The garbled screens on view that the texts name, by the second their status lines show: in
# the example run, the worksheet's extra task and the guide's step; in the run of the first
# code task, the guide and both answer sheets. "front" is the kind whose first row begins with
# another redraw's wake times, "two" two whole status lines.
NAMED = {'beispiel-lauf.json': {1: 'front'}, 'aufgabe-1-lauf.json': {1: 'front', 10: 'two'}}


# A whole status row of any wake times: a recorded run is judged by what it shows, since whether
# it still shows today's wake times is the tree's check of recorded runs (tests/tree/).
WHOLE_ROW = re.compile(head_pattern() + r'(?: +\d+){%d}' % len(WAKE) +
                       re.escape(END_PRINT.rstrip('\r')))


def garbled_on_view(path, columns, rows):
    """{second: [rows]}: the garbled screens of the run's first pane that the browser drew."""
    with open(path, encoding='utf-8') as f:
        prints = json.load(f)['panes'][0]['prints']
    clear = CLEAR.decode()
    starts = [n for n, made in enumerate(prints) if made['text'] == clear]
    found = {}
    for start, end in zip(starts, starts[1:]):
        if prints[end]['frame'] == prints[start]['frame']:
            continue
        screen = pyte.Screen(columns, rows)
        stream = pyte.Stream(screen)
        for made in prints[start + 1:end]:
            stream.feed(made['text'].replace('\a', ''))
        shown = [row.rstrip() for row in screen.display if row.strip()]
        if len(shown) == 1 and WHOLE_ROW.fullmatch(shown[0]):
            continue
        seconds = SHOWN.findall(''.join(made['text'] for made in prints[start:end]).encode())
        if seconds:
            found[int(seconds[-1])] = shown
    return found


def check_recorded(site, teacher):
    with open(os.path.join(site, 'screen.json'), encoding='utf-8') as f:
        terminal = json.load(f)['terminal']
    for name, named in NAMED.items():
        path = os.path.join(site if os.path.exists(os.path.join(site, name)) else teacher, name)
        found = garbled_on_view(path, terminal['columns'], terminal['rows'])
        for second, kind in named.items():
            shown = found.get(second)
            fits = shown and (re.match(r' *\d', shown[0]) if kind == 'front' else
                              len(shown) == 2 and all(WHOLE_ROW.fullmatch(r) for r in shown))
            if not fits:
                raise Failure(f'{path}: no garbled screen of the kind "{kind}" on view at '
                              f'second {second}, as the texts say; on view: {found}')
    print(f'the recorded runs show the garbled screens the texts name: {NAMED}')


def check_pdf(pdf, title):
    pages = a4_pages(pdf)
    text = subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True,
                          check=True).stdout
    if title not in ' '.join(text.split()):
        raise Failure(f'{pdf}: no "{title}" in its text:\n{text[:2000]}')
    print(f'{pdf}: {pages} A4 pages')


def check_teacher(folder, docs, teacher_pages, teacher_files):
    for name in teacher_files:
        if not os.path.exists(os.path.join(folder, name)):
            raise Failure(f'the teacher\'s bundle has no {name}')
    for name in teacher_pages:
        with open(os.path.join(docs, f'{name}.md'), encoding='utf-8') as f:
            source = f.read()
        title = re.match(r'# (.*)', source).group(1)
        page = os.path.join(folder, f'{name}.html')
        if not os.path.exists(page):
            raise Failure(f'the teacher\'s bundle has no {name}.html')
        with open(page, encoding='utf-8') as f:
            seen = words(f.read())
        # The guide's answers are there, whole.
        for quote in blocks(guide.render('\n'.join(guide.ANSWERS.findall(source)))):
            if quote not in seen:
                raise Failure(f'{page} lacks an answer of {name}.md: {quote[:200]!r}')
        check_pdf(os.path.join(folder, f'{name}.pdf'), title)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ('--site', '--teacher', '--sources', '--docs', '--class-pages',
                   '--teacher-pages', '--teacher-files', '--answer-sources'):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    class_pages = args.class_pages.split(',')
    teacher_pages = args.teacher_pages.split(',')
    teacher_files = args.teacher_files.split(',')
    teacher_only = [name for name in teacher_pages if name not in class_pages]
    try:
        check_site(args.site, args.docs, class_pages, teacher_only, teacher_files)
        check_sources(args.sources, args.docs, class_pages, teacher_only, teacher_files,
                      args.answer_sources.split(','))
        check_teacher(args.teacher, args.docs, teacher_pages, teacher_files)
        check_recorded(args.site, args.teacher)
    except Failure as failure:
        print(f'FAIL {failure}')
        return 1
    print('the class reaches no answer, on the site or in its copy of the sources; the '
          'teacher\'s bundle is whole')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Writes a page for a lesson (the teacher's guide, the worksheet, the code tasks, their answers)
as a page of HTML, so that a static host serves it too, and so that it prints on A4.

usage: guide.py --for class|teacher --pages NAME,... SOURCE.md PAGE.html
       guide.py --for class --markdown SOURCE.md COPY.md

For the class (the pupils' site) a block between "<!-- Antworten -->" and "<!-- /Antworten -->"
is left out, and the page links back to the programs; for the teacher (the teacher's bundle)
it is all there, and there is no page to go back to. --pages names the pages that stand beside
this one: a link to any other fails, so that no page of the site links one it does not hold.

Knows the little Markdown these pages use: headings, paragraphs, lists of "- " items, tables
of "| ... |" rows, fenced code, `code`, **bold**, *emphasis* and [links](page.md), which point
to the page's site copy (page.html). A line "<!-- Platz: N -->", which Markdown viewers hide,
leaves N ruled lines to write on; a line "<!-- Seitenumbruch -->" starts a new sheet on paper.
With --markdown the page stays Markdown, for the class without the answers: the guide as it
stands in the pupils' copy of the sources.
"""

import argparse
import html
import re
import sys

PAGE = '''<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="icon" href="data:,">
<style>
body {{ margin: 0 auto; padding: 0.5rem 1rem 2rem; max-width: 46rem; line-height: 1.45;
       background: #1d1f21; color: #e0e0e0; font-family: system-ui, sans-serif; }}
a {{ color: #8cf; }}
code, pre {{ color: #fd8; }}
pre {{ overflow-x: auto; background: #000; padding: 0.4rem 0.6rem; }}
h1 {{ font-size: 1.5rem; }}
h2 {{ font-size: 1.2rem; margin-top: 1.6rem; }}
h3 {{ font-size: 1.05rem; margin: 1.2rem 0 0.3rem; }}
table {{ border-collapse: collapse; margin: 0.6rem 0; }}
th, td {{ border: 1px solid #666; padding: 0.25rem 0.5rem; text-align: left; vertical-align: top; }}
td:empty {{ min-width: 4rem; }}
.write {{ margin: 0.2rem 0 0.8rem; }}
.write div {{ height: 1.9rem; border-bottom: 1px solid #888; }}
/* A narrow screen scrolls a wide table sideways instead of the page. */
@media screen and (max-width: 40rem) {{ table {{ display: block; overflow-x: auto; }} }}
/* On paper: black on white, A4, nothing that only works on a screen. */
@page {{ size: A4; margin: 12mm 15mm; }}
@media print {{
  body {{ max-width: none; padding: 0; background: #fff; color: #000; font-size: 10pt;
         line-height: 1.25; }}
  a {{ color: #000; text-decoration: none; }}
  code, pre {{ color: #000; }}
  pre {{ background: none; border: 1px solid #999; white-space: pre-wrap; }}
  .back {{ display: none; }}
  h1 {{ font-size: 15pt; margin: 0 0 0.4rem; }}
  h2 {{ font-size: 12pt; margin: 0.8rem 0 0.3rem; }}
  h3 {{ font-size: 11pt; margin: 0.6rem 0 0.2rem; }}
  h2, h3, p:has(+ .write) {{ break-after: avoid; }}
  .sheet {{ break-before: page; }}
  p {{ margin: 0.3rem 0; }}
  table, pre, .write {{ break-inside: avoid; }}
  th, td {{ border-color: #000; padding: 0.15rem 0.4rem; }}
  td:empty {{ height: 0.55cm; }}
  .write div {{ height: 0.75cm; border-bottom-color: #999; }}
}}
</style>
</head>
<body>
{back}{body}
</body>
</html>
'''


BACK = '<p class="back"><a href="./">Zurück zu den Programmen</a></p>\n'
LINK = r'\[([^\]]+)\]\(([\w.-]+?)(?:\.md)?\)'
ANSWERS = re.compile(r'^<!-- Antworten -->\n(.*?)^<!-- /Antworten -->\n', re.M | re.S)


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r'`([^`]+)`', r'<code>\1</code>', text)
    text = re.sub(r'\*\*(.+?)\*\*', r'<strong>\1</strong>', text)
    text = re.sub(r'\*(.+?)\*', r'<em>\1</em>', text)
    # A page beside this one is served as its HTML copy.
    return re.sub(LINK, r'<a href="\2.html">\1</a>', text)


def cells(line):
    return [cell.strip() for cell in line.strip().strip('|').split('|')]


def table(rows):
    head, body = rows[0], [r for r in rows[1:] if not re.fullmatch(r'[\s|:-]+', r)]
    out = ['<table>', '<tr>' + ''.join(f'<th>{inline(c)}</th>' for c in cells(head)) + '</tr>']
    for row in body:
        out.append('<tr>' + ''.join(f'<td>{inline(c)}</td>' for c in cells(row)) + '</tr>')
    return '\n'.join(out + ['</table>'])


def render(markdown):
    out, paragraph, items, rows, code = [], [], [], [], None

    def flush():
        if paragraph:
            out.append(f'<p>{inline(" ".join(paragraph))}</p>')
            paragraph.clear()
        if items:
            out.append('<ul>' + ''.join(f'<li>{inline(" ".join(item))}</li>' for item in items) +
                       '</ul>')
            items.clear()
        if rows:
            out.append(table(rows))
            rows.clear()

    for line in markdown.splitlines():
        if code is not None:
            if line.startswith('```'):
                out.append(f'<pre>{html.escape(chr(10).join(code))}</pre>')
                code = None
            else:
                code.append(line)
        elif line.startswith('```'):
            flush()
            code = []
        elif match := re.fullmatch(r'<!-- Platz: (\d+) -->', line.strip()):
            flush()
            out.append('<div class="write">' + '<div></div>' * int(match.group(1)) + '</div>')
        elif line.strip() == '<!-- Seitenumbruch -->':
            flush()
            out.append('<div class="sheet"></div>')
        elif match := re.match(r'(#+) (.*)', line):
            flush()
            level = len(match.group(1))
            out.append(f'<h{level}>{inline(match.group(2))}</h{level}>')
        elif line.startswith('|'):
            if paragraph or items:
                flush()
            rows.append(line)
        elif line.startswith('- '):
            if paragraph:
                flush()
            items.append([line[2:]])
        elif not line.strip():
            flush()
        elif items and line.startswith('  '):
            items[-1].append(line.strip())
        else:
            paragraph.append(line.strip())
    flush()
    return '\n'.join(out)


def for_audience(markdown, audience):
    """The page's Markdown as the class or the teacher gets it, or ValueError."""
    markdown = ANSWERS.sub('' if audience == 'class' else r'\1', markdown)
    for left in re.findall(r'^<!-- /?Antworten -->$', markdown, re.M):
        raise ValueError(f'"{left}" without its partner')
    return markdown


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--for', dest='audience', choices=('class', 'teacher'), required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument('--pages')
    mode.add_argument('--markdown', action='store_true')
    parser.add_argument('source')
    parser.add_argument('target')
    args = parser.parse_args()
    with open(args.source, encoding='utf-8') as f:
        markdown = f.read()
    try:
        markdown = for_audience(markdown, args.audience)
    except ValueError as error:
        print(f'guide.py: {args.source}: {error}', file=sys.stderr)
        return 1
    if args.markdown:
        with open(args.target, 'w', encoding='utf-8') as f:
            f.write(markdown)
        return 0
    beside = set(args.pages.split(','))
    for _, page in re.findall(LINK, markdown):
        if page not in beside:
            print(f'guide.py: {args.source} links {page}, which is not beside it for the '
                  f'{args.audience}', file=sys.stderr)
            return 1
    title = re.match(r'# (.*)', markdown).group(1)
    back = BACK if args.audience == 'class' else ''
    with open(args.target, 'w', encoding='utf-8') as f:
        f.write(PAGE.format(title=html.escape(title), back=back, body=render(markdown)))
    return 0


if __name__ == '__main__':
    sys.exit(main())

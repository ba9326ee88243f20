#!/usr/bin/python3
"""Writes the teacher's guide as a page of the site, so that a static host serves it too.

usage: guide.py GUIDE.md PAGE.html

Knows the little Markdown the guide uses: headings, paragraphs, lists of "- " items, fenced
code, `code`, **bold** and *emphasis*.
"""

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
</style>
</head>
<body>
<p><a href="./">Zurück zu den vier Programmen</a></p>
{body}
</body>
</html>
'''


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r'`([^`]+)`', r'<code>\1</code>', text)
    text = re.sub(r'\*\*(.+?)\*\*', r'<strong>\1</strong>', text)
    return re.sub(r'\*(.+?)\*', r'<em>\1</em>', text)


def render(markdown):
    out, paragraph, items, code = [], [], [], None

    def flush():
        if paragraph:
            out.append(f'<p>{inline(" ".join(paragraph))}</p>')
            paragraph.clear()
        if items:
            out.append('<ul>' + ''.join(f'<li>{inline(" ".join(item))}</li>' for item in items) +
                       '</ul>')
            items.clear()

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
        elif match := re.match(r'(#+) (.*)', line):
            flush()
            level = len(match.group(1))
            out.append(f'<h{level}>{inline(match.group(2))}</h{level}>')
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


def main():
    source, target = sys.argv[1:]
    with open(source, encoding='utf-8') as f:
        markdown = f.read()
    title = re.match(r'# (.*)', markdown).group(1)
    with open(target, 'w', encoding='utf-8') as f:
        f.write(PAGE.format(title=html.escape(title), body=render(markdown)))
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Writes docs/lighthouse.md whole: Lighthouse's scores of the alarm page, desktop preset.

usage: lighthouse_page.py --site FOLDER --lighthouse CLI.js --chromium PATH --label TEXT
                          --command TEXT --out PAGE [--save FILE]
       lighthouse_page.py --render FILE --label TEXT --command TEXT --out PAGE

Serves the built site twice, with the page's own server (web/serve.py, the isolation headers)
and copied under klasse/alarme/ of a plain static server that sends none, where the page's
service worker adds them and reloads the page once. Lighthouse runs once on each in a fresh
profile of the system's Chromium, headless; the page lists the four scores and every audit that
Lighthouse marked below full marks. Exits 1 once the page is written if accessibility, best
practices or SEO is below 1 on either host. --save keeps what the page is written from, and
--render writes the page from such a file without running Lighthouse.
"""

import argparse
import datetime
import json
import os
import subprocess
import sys
import tempfile

from alarms_testing.web import serve
from web_test import plain_copy

CATEGORIES = [('performance', 'performance'), ('accessibility', 'accessibility'),
              ('best-practices', 'best practices'), ('seo', 'SEO')]
# The categories the page is held to; performance depends on the machine's load as well.
HELD = ['accessibility', 'best-practices', 'seo']
# Chromium's flags on a machine with no network but loopback: no background connections, no
# first-run work. Lighthouse's launcher adds a fresh profile and its own flags.
CHROMIUM_FLAGS = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync']


def chromium_flags():
    # Chromium will not start as root with its sandbox, and only then is it turned off.
    root = hasattr(os, 'geteuid') and os.geteuid() == 0
    return CHROMIUM_FLAGS + (['--no-sandbox'] if root else [])


def lighthouse(cli, chromium, url, folder):
    """Lighthouse's report of the address, as JSON."""
    out = os.path.join(folder, 'report.json')
    subprocess.run(['node', cli, url, '--preset=desktop', '--output=json', f'--output-path={out}',
                    '--quiet', '--chrome-flags=' + ' '.join(chromium_flags())],
                   env=dict(os.environ, CHROME_PATH=chromium), check=True, timeout=300)
    with open(out) as f:
        return json.load(f)


def below_full(report):
    """The audits that count towards a score and did not get full marks, by category."""
    found = {}
    for category, _ in CATEGORIES:
        for ref in report['categories'][category]['auditRefs']:
            audit = report['audits'][ref['id']]
            if audit['score'] is not None and audit['score'] < 1 and ref['weight'] > 0:
                found.setdefault(category, []).append(audit)
    return found


def kept(report):
    """What the page is written from, of a report of several megabytes."""
    audits = {ref['id'] for category, _ in CATEGORIES
              for ref in report['categories'][category]['auditRefs']}
    return {'lighthouseVersion': report['lighthouseVersion'],
            'environment': {'credits': {'axe-core': report['environment']['credits']['axe-core']},
                            'hostUserAgent': report['environment']['hostUserAgent']},
            'categories': {category: {'score': report['categories'][category]['score'],
                                      'auditRefs': [{'id': ref['id'], 'weight': ref['weight']}
                                                    for ref in
                                                    report['categories'][category]['auditRefs']]}
                           for category, _ in CATEGORIES},
            'audits': {name: {key: value for key, value in report['audits'][name].items()
                              if key in ('title', 'score', 'displayValue')}
                       for name in audits}}


def score(value):
    return '-' if value is None else f'{value:.2f}'


def write(path, label, command, reports):
    first = reports[0][1]
    lines = [
        '# Lighthouse on the alarm page', '',
        'Written whole by `tools/lighthouse.sh` (`tools/lighthouse_page.py`); do not edit by '
        'hand.', '',
        'Lighthouse with its desktop preset, in a fresh profile of the system\'s Chromium, '
        'headless, on the page at its title screen. The page\'s own server sends the isolation '
        'headers; on the plain static host the page\'s service worker adds them, so the page '
        'loads twice. The web stage checks the page against the same accessibility rules, '
        'axe-core\'s, in every state a class meets and in three browser engines '
        '(`tests/web/audit_test.py`).', '',
        f'{label}: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, '
        f'`{command}`; Lighthouse {first["lighthouseVersion"]} (axe-core '
        f'{first["environment"]["credits"]["axe-core"]}), '
        f'{first["environment"]["hostUserAgent"].split(") ")[-1].split(" Safari")[0]}.', '',
        '| host | ' + ' | '.join(name for _, name in CATEGORIES) + ' |',
        '|---|' + '---:|' * len(CATEGORIES),
    ]
    for host, report in reports:
        lines.append(f'| {host} | ' + ' | '.join(
            score(report['categories'][category]['score']) for category, _ in CATEGORIES) + ' |')
    lines += ['', '## Below full marks', '']
    for host, report in reports:
        found = below_full(report)
        lines.append(f'{host}:')
        lines.append('')
        if not found:
            lines.append('- none')
        for category, name in CATEGORIES:
            for audit in found.get(category, []):
                value = f' ({audit["displayValue"]})' if audit.get('displayValue') else ''
                lines.append(f'- {name}: {audit["title"]}{value}, score {score(audit["score"])}')
        lines.append('')
    with open(path, 'w') as f:
        f.write('\n'.join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site')
    parser.add_argument('--lighthouse')
    parser.add_argument('--chromium')
    parser.add_argument('--label', required=True)
    parser.add_argument('--command', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--save', help='a file for what the page is written from')
    parser.add_argument('--render', metavar='FILE', help='no measuring: the page of a --save')
    args = parser.parse_args()
    if args.render:
        with open(args.render) as f:
            reports = [tuple(pair) for pair in json.load(f)]
    elif not (args.site and args.lighthouse and args.chromium):
        parser.error('--site, --lighthouse and --chromium, or --render')
    else:
        reports = measure(args)
        if args.save:
            with open(args.save, 'w') as f:
                json.dump(reports, f)
    write(args.out, args.label, args.command, reports)
    ok = True
    for name, report in reports:
        scores = {category: report['categories'][category]['score'] for category, _ in CATEGORIES}
        print(f'{name}: ' + ', '.join(f'{label} {score(scores[category])}'
                                      for category, label in CATEGORIES))
        ok = ok and all(scores[category] == 1 for category in HELD)
    print(f'wrote {args.out}')
    if not ok:
        print('accessibility, best practices or SEO below 1', file=sys.stderr)
    return 0 if ok else 1


def measure(args):
    """Lighthouse on each host, what the page needs of each report."""
    reports = []
    with tempfile.TemporaryDirectory(prefix='alarms-lighthouse-') as folder:
        host = os.path.join(folder, 'host')
        plain_copy(args.site, host)
        for name, site, isolated, under in [('serve.py', args.site, True, ''),
                                             ('plain static host under /klasse/alarme/', host,
                                              False, 'klasse/alarme/')]:
            server, url = serve(site, isolated=isolated)
            try:
                reports.append((name, kept(lighthouse(args.lighthouse, args.chromium,
                                                      url + under, folder))))
            finally:
                server.kill()
                server.wait()
    return reports


if __name__ == '__main__':
    sys.exit(main())

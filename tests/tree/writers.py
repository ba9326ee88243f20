#!/usr/bin/python3
"""Runs each script that writes a page of figures on a small saved input (fixtures/), so that a
writer that breaks fails the suite on the day it breaks: tools/web_figures.py
(docs/web-figures.md), tools/stage_times.py (docs/stage-times.md), bench/page.py
(docs/benchmark.md, for tools/docs.sh), bench/web_bench.py (docs/web-bench.md) and
tools/lighthouse_page.py (docs/lighthouse.md), each from saved figures. The benchmark's timeline figure has its own test
(bench/plot_test.py, in the bench stage), the package table the release stage, and the demo's
recording the demo stage."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(HERE, 'fixtures')


def write(script, *args, folder):
    """Runs a writer from the project folder with the test package on the path; its page."""
    page = os.path.join(folder, 'page.md')
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [os.path.join(ROOT, 'tests', 'support'), os.path.join(ROOT, 'bench'),
         os.path.join(ROOT, 'tests', 'web')]))
    result = subprocess.run([sys.executable, os.path.join(ROOT, script)]
                            + [a.replace('PAGE', page) for a in args],
                            cwd=ROOT, env=env, capture_output=True, text=True, timeout=60)
    if not os.path.exists(page):
        return result, None
    with open(page, encoding='utf-8') as f:
        return result, f.read()


def fixture(name):
    return os.path.join(FIXTURES, name)


class Writers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='alarms-writers-')
        self.addCleanup(shutil.rmtree, self.folder)

    def test_web_figures(self):
        result, page = write('tools/web_figures.py', '--commit', 'abc1234', '--command',
                             'tools/test.sh web', '--date', '2027-01-04', '--out', 'PAGE',
                             fixture('web-page.log'), folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for want in ['2027-01-04, commit abc1234, `tools/test.sh web`.', '1,101,545 bytes',
                     '| 390x844 | resized | 10 |',
                     '| 1024x768 | loaded, `?programs=threaded` | 26 |',
                     '- chromium, serve.py: 1,218',
                     '- firefox, plain static server under /klasse/alarme/: –']:
            self.assertIn(want, page)

    def test_web_figures_refuses_a_failed_session(self):
        log = os.path.join(self.folder, 'failed.log')
        with open(fixture('web-page.log')) as f, open(log, 'w') as out:
            out.write(f.read() + '12: FAIL web page, firefox, serve.py: no bell\n')
        result, page = write('tools/web_figures.py', '--commit', 'c', '--command', 'x',
                             '--out', 'PAGE', log, folder=self.folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('a session failed', result.stderr)
        self.assertIsNone(page)

    def test_stage_times(self):
        result, page = write('tools/stage_times.py', '--commit', 'abc1234', '--date',
                             '2027-01-04', '--out', 'PAGE', '--column', 'two processors',
                             'taskset -c 0,1 tools/test.sh', fixture('test-sh.log'),
                             folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for want in ['Commit abc1234.',
                     '- **two processors**: `taskset -c 0,1 tools/test.sh`, 1 run, 2027-01-04',
                     '| format | 9 s |', '| ci | 158 s (122 s), 43 % |', '| all stages | 167 s |',
                     '| the presets built, from the start of the stages | 130 s |',
                     '| the whole run | 400 s |']:
            self.assertIn(want, page)

    def test_stage_times_refuses_an_unfinished_run(self):
        log = os.path.join(self.folder, 'unfinished.log')
        with open(fixture('test-sh.log')) as f, open(log, 'w') as out:
            out.write(f.read().split('== stages passed:')[0])
        result, page = write('tools/stage_times.py', '--commit', 'c', '--out', 'PAGE',
                             '--column', 'x', 'y', log, folder=self.folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('did not pass', result.stderr)
        self.assertIsNone(page)

    def test_benchmark_page(self):
        result, page = write('bench/page.py', '--made-by', 'commit abc1234', 'PAGE',
                             fixture('bench-two.json'), folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for want in ['Measured on 2027-01-02, commit abc1234; 2 runs of each program',
                     '| new second on the terminal: p50 / p99, ms (ratio to the reference) | '
                     '2 CPUs (0,1) |', '| `reference` | 0.050 / 0.200 |',
                     '| `locked`, screen | 0.250 / 1.500 (5.0 / 7.5) |',
                     'alarm 0 (wake  5 s) rang at, s   5.001']:
            self.assertIn(want, page)

    def test_web_bench_page(self):
        result, page = write('bench/web_bench.py', '--site', '-', '--node-modules', '-',
                             '--cpus', '0', '--render', fixture('web-bench.json'),
                             '--out', 'PAGE', folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for want in ['commit abc1234, `bench/web_bench.py --cpus 12,13 --cpus 12`',
                     '| 2 (12,13) | chromium | four | 2 / 4 / 4 |',
                     '| 2 (12,13), load 9.6 | chromium (4 panes) | 248 / 166 | 1049 (4.2×) |',
                     '| 2 (12,13), load 9.6 | webkit (4 panes) | 101 / 93 | 1280 (12.6×) | '
                     '1200 (11.9×) | 1200 | 459 (316 private): WebKitWebProcess 368 (5),',
                     'floor page 304', 'WebKitGTK is Debian\'s MiniBrowser']:
            self.assertIn(want, page)

    def test_lighthouse_page(self):
        result, page = write('tools/lighthouse_page.py', '--render', fixture('lighthouse.json'),
                             '--label', 'commit abc1234', '--command', 'tools/lighthouse.sh',
                             '--out', 'PAGE', folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for want in ['`tools/lighthouse.sh`; Lighthouse 12.8.2 (axe-core 4.14.1)',
                     '| serve.py | 1.00 | 1.00 | 1.00 | 1.00 |',
                     '| plain static host under /klasse/alarme/ | 0.98 | 1.00 | 1.00 | 1.00 |',
                     '- performance: First Contentful Paint (1.0 s), score 0.94']:
            self.assertIn(want, page)

    def test_lighthouse_page_fails_below_full_marks(self):
        with open(fixture('lighthouse.json')) as f:
            reports = json.load(f)
        reports[0][1]['categories']['seo']['score'] = 0.9
        saved = os.path.join(self.folder, 'scores.json')
        with open(saved, 'w') as f:
            json.dump(reports, f)
        result, page = write('tools/lighthouse_page.py', '--render', saved, '--label', 'c',
                             '--command', 'x', '--out', 'PAGE', folder=self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn('below 1', result.stderr)
        self.assertIn('| serve.py | 1.00 | 1.00 | 1.00 | 0.90 |', page)

    def web_bench_page_of(self, change):
        """The page of the fixture's figures as `change` leaves them."""
        with open(fixture('web-bench.json')) as f:
            results = json.load(f)
        change(results)
        saved = os.path.join(self.folder, 'changed.json')
        with open(saved, 'w') as f:
            json.dump(results, f)
        result, page = write('bench/web_bench.py', '--site', '-', '--node-modules', '-',
                             '--cpus', '0', '--render', saved, '--out', 'PAGE',
                             folder=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return page

    def test_web_bench_page_of_visits_alone(self):
        # A sitting of the visits alone (--panes '') has no runs to put in a table.
        def visits_alone(results):
            results['page'] = []
            for row in results['terminal']:
                row['reference'], row['threaded'] = [], []
        page = self.web_bench_page_of(visits_alone)
        self.assertNotIn('| processors | where |', page)
        self.assertNotIn('navigator.hardwareConcurrency', page)
        self.assertIn('only the visits', page)
        self.assertIn('| 2 (12,13), load 9.6 | chromium (4 panes) | 248 / 166 | 1049 (4.2×) |',
                      page)

    def test_web_bench_page_without_webkit(self):
        # A file saved before WebKitGTK was measured renders as it did, without its paragraph.
        def older(results):
            results['visits'] = [v for v in results['visits'] if v['browser'] != 'webkit']
        page = self.web_bench_page_of(older)
        self.assertNotIn('MiniBrowser', page)
        self.assertIn('| 2 (12,13), load 8.4 | firefox (4 panes) | 181 / 127 |', page)

if __name__ == '__main__':
    unittest.main()

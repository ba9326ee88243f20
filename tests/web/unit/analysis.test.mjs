// The garble analysis on recorded prints: the screens between clears, which of them are
// garbled and seen, the marks of redraws and bells, and the screen of a moment.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {analyse} from '../../../web/analysis.js';
import {screenFacts} from '../../../web/facts.js';

const root = fileURLToPath(new URL('../../../', import.meta.url));
const screenJson = JSON.parse(readFileSync(`${root}alarm/screen.json`, 'utf8'));
const facts = screenFacts(screenJson);
const example = JSON.parse(readFileSync(`${root}web/beispiel-lauf.json`, 'utf8'));

// A status line as the programs print it, from the format of screen.json: head, each wake
// time, end, each its own print.
const printf = (format, value) => format.replace(/%(\d*)d/, (_, width) =>
  String(value).padStart(Number(width) || 0));
function statusLine(idx, time) {
  const {head, wake, end} = screenJson.status;
  return [head.replace('%d', idx).replace(/%\d+d/, printf('%3d', time)),
          ...screenJson.wake_times.map(value => printf(wake, value)), end];
}

// Prints from [thread, text] pairs, one ms apart, each on frame `frame` (a number or, per
// print, a function of its index).
function prints(pairs, frame = 0) {
  return pairs.map(([thread, text], index) => ({
    at: 1700000003000 + index, made: 1700000003000 + index, thread, text,
    frame: typeof frame === 'function' ? frame(index) : frame}));
}

const {clear} = screenJson;
const title = screenJson.title.map(text => [0, text]);
// The title's clear and the first redraw's clear; what comes before the third is no redraw.
const begin = [...title, [0, clear], [1, clear]];
const line = (thread, idx, time) => statusLine(idx, time).map(text => [thread, text]);

test('the screens of a run, each garbled unless it holds one whole status line', () => {
  const [first, second] = [line(1, 0, 3), line(2, 1, 3)];
  const cases = [
    {name: 'whole lines', pairs: [...begin, ...line(1, 0, 3), [2, clear], ...line(2, 1, 3),
                                  [0, clear]], garbled: 0, stretches: 2},
    {name: 'a bell inside a whole line', pairs: [...begin, ...line(1, 0, 5).slice(0, 3),
                                                 [1, screenJson.bell],
                                                 ...line(1, 0, 5).slice(3), [0, clear]],
     garbled: 0, stretches: 1},
    {name: 'two threads mixed', pairs: [...begin, first[0], second[0], ...first.slice(1),
                                        ...second.slice(1), [0, clear]],
     garbled: 1, stretches: 1},
    {name: 'two whole lines on one screen', pairs: [...begin, ...first, ...second, [0, clear]],
     garbled: 1, stretches: 1},
    {name: 'a clear without a redraw', pairs: [...begin, ...first, [2, clear], [1, clear],
                                               ...second, [0, clear]],
     garbled: 1, stretches: 3},
    {name: 'a clear and its redraw in one print', pairs: [...begin, ...first,
                                                          [2, clear + second.map(([, text]) => text).join('')],
                                                          [0, clear]],
     garbled: 0, stretches: 2},
  ];
  for (const {name, pairs, garbled, stretches} of cases) {
    const analysis = analyse(prints(pairs), facts);
    assert.deepEqual([analysis.garbled, analysis.stretches], [garbled, stretches], name);
    assert.equal(analysis.marks.filter(mark => mark.kind === 'garble').length, garbled, name);
  }
});

test('a garbled screen is seen where a frame came while it stood', () => {
  const [first, second] = [line(1, 0, 3), line(2, 1, 3)];
  const mixed = [first[0], second[0], ...first.slice(1), ...second.slice(1)];
  const pairs = [...begin, ...mixed, [1, clear], ...mixed, [0, clear]];
  const closing = begin.length + mixed.length;
  // Frames come only while the first mixed screen stands: it was seen, the second not.
  const analysis = analyse(prints(pairs, index => (index > begin.length ? 1 : 0)), facts);
  assert.deepEqual([analysis.garbled, analysis.seen], [2, 1]);
  const garbles = analysis.marks.filter(mark => mark.kind === 'garble');
  assert.deepEqual(garbles.map(mark => mark.screen.seen), [true, false]);
  assert.equal(garbles[0].until, prints(pairs)[closing].at);
  // Without frames (a file that holds none) no screen counts as seen.
  assert.equal(analyse(prints(pairs, null), facts).seen, 0);
});

test('redraws and bells are marked on their alarm\'s row, each screen keeps its prints', () => {
  // Threaded: thread n + 1 rings alarm n; on one thread the bell follows its alarm's redraw.
  const threaded = analyse(prints([...begin, ...line(3, 2, 15), [3, screenJson.bell],
                                    [0, clear]]), facts);
  const sequential = analyse(prints([...begin, ...line(0, 4, 15), [0, screenJson.bell],
                                      [0, clear]]), facts);
  for (const [analysis, idx] of [[threaded, 2], [sequential, 4]]) {
    const kinds = analysis.marks.map(mark => [mark.kind, mark.idx]);
    assert.deepEqual(kinds, [['redraw', idx], ['bell', idx]]);
    assert.equal(analysis.bells, 1);
  }
  // The first screen is the title's; every later one begins with its clear.
  const {screens} = threaded;
  assert.deepEqual(screens[0].steps.map(step => step.text), screenJson.title);
  assert.ok(screens.slice(1).every(screen => screen.steps[0].text === clear));
  assert.equal(screens.at(-2).steps.length, 1 + statusLine(2, 15).length + 1);
  // Every step's end counts the output's characters so far.
  const all = screens.flatMap(screen => screen.steps);
  assert.equal(all.at(-1).end, all.map(step => step.text).join('').length);
});

test('the screen of a moment: from the last clear before it, the first before any', () => {
  const analysis = analyse(prints([...begin, ...line(1, 0, 3), [2, clear], ...line(2, 1, 3)]),
                           facts);
  const {screens} = analysis;
  assert.equal(analysis.screenAt(0), 0);
  assert.equal(analysis.screenAt(screens[2].at), 2);
  assert.equal(analysis.screenAt(screens[3].at + 1), 3);
  assert.equal(analysis.screenAt(Infinity), screens.length - 1);
});

test('the example run: the counts the terminal benchmark counts from the same prints', () => {
  const script = 'import json, sys\n' +
      'from alarms_testing.figures import analyse, page_chunks\n' +
      'run = json.load(sys.stdin)\n' +
      'print(json.dumps([analyse(page_chunks([[p["at"], p["text"]] for p in pane["prints"]]))' +
      '["broken"] for pane in run["panes"]]))\n';
  const python = spawnSync('python3', ['-c', script], {
    input: JSON.stringify(example), encoding: 'utf8', timeout: 30000,
    env: {...process.env, PYTHONPATH: `${root}tests/support`}});
  assert.equal(python.status, 0, python.stderr);
  const counted = example.panes.map(pane => analyse(pane.prints, facts).garbled);
  assert.deepEqual(counted, JSON.parse(python.stdout));
  assert.ok(counted.some(count => count > 0), 'the example run shows garbled screens');
});

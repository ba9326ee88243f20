// The targets a timeline's drawing is cut into: each at least a target's size, none over
// another, together the whole drawing, each mark in the target of its column.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {targets} from '../../../web/targets.js';

// A drawing as timeline.js lays one out: seconds -0.5 to 17 between left and right.
function geometry(width, em) {
  const left = 7.6 * em, right = width - 0.8 * em, span = 17;
  const bottom = (0.3 + 1.15 * 5) * em;
  return {width, bottom, height: bottom + 1.4 * em,
          x: seconds => left + (right - left) * Math.min(Math.max(seconds, -0.5), span) / span};
}

const LEAST = 24;
const area = found => found.reduce((sum, one) => sum + (one.x1 - one.x0) * (one.y1 - one.y0), 0);

test('dense marks at every size: targets of the least size, apart, covering the drawing', () => {
  // A threaded run's marks: a redraw every 62 ms, garbled screens in bursts, bells at 5 to 15 s.
  const marks = [];
  for (let at = 0; at < 16000; at += 62) marks.push({kind: 'redraw', at});
  for (const at of [1000, 1001, 1003, 2000, 2004, 7950, 8000, 12000]) {
    marks.push({kind: 'garble', at, until: at + 40});
  }
  for (const at of [5000, 7000, 8001, 10000, 15000]) marks.push({kind: 'bell', at});
  for (const [width, em] of [[370, 9], [480, 6.5], [650, 6.75], [940, 15]]) {
    const g = geometry(width, em);
    const found = targets(marks, g, LEAST);
    for (const one of found) {
      assert.ok(one.x1 - one.x0 >= LEAST - 1e-9 && one.y1 - one.y0 >= LEAST - 1e-9,
                `${width} px: a ${one.kind} target of ${one.x1 - one.x0} x ${one.y1 - one.y0}`);
    }
    for (const [index, one] of found.entries()) {
      for (const other of found.slice(index + 1)) {
        const apart = one.x1 <= other.x0 + 1e-9 || other.x1 <= one.x0 + 1e-9 ||
                      one.y1 <= other.y0 + 1e-9 || other.y1 <= one.y0 + 1e-9;
        assert.ok(apart, `${width} px: ${JSON.stringify(one)} over ${JSON.stringify(other)}`);
      }
    }
    assert.ok(Math.abs(area(found) - g.width * g.height) < 1, `${width} px: not the whole drawing`);
    // Each bell and garbled screen is in the one target over its place, with its column.
    for (const mark of marks.filter(item => item.kind !== 'redraw')) {
      const x = g.x(mark.at / 1000);
      const over = found.filter(one => one.kind === 'mark' && one.x0 <= x && x <= one.x1);
      assert.ok(over.some(one => one.items.includes(mark)), `${width} px: mark at ${mark.at}`);
    }
  }
});

test('the axis: a target for each label, its second and the first screen left of it', () => {
  const g = geometry(650, 6.75);
  const axis = targets([], g, LEAST).filter(one => one.kind === 'second' || one.kind === 'first');
  assert.deepEqual(axis.map(one => one.second ?? 'first'), ['first', 0, 2, 4, 6, 8, 10, 12, 14, 16]);
  // Each label stands inside its own target.
  for (const one of axis.filter(cell => cell.kind === 'second')) {
    assert.ok(one.x0 < g.x(one.second) && g.x(one.second) < one.x1, `second ${one.second}`);
  }
  // Without marks the rows are one moment's target from the left edge to the right.
  const rows = targets([], g, LEAST).filter(one => one.kind === 'moment');
  assert.deepEqual(rows.map(one => [one.x0, one.x1]), [[0, g.width]]);
});

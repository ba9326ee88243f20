// Every thread a run file may name has a colour of its own, apart from the garbled screens' red.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {COLOURS, colourOf, GARBLE} from '../../../web/threads.js';

test('threads 0 to 63 each in a colour of its own, the first six as the legend shows them', () => {
  const colours = Array.from({length: 64}, (_, thread) => colourOf(thread));
  assert.deepEqual(colours.slice(0, COLOURS.length), COLOURS);
  assert.equal(new Set(colours).size, 64);
  assert.ok(colours.every(colour => /^#[0-9a-f]{6}$/.test(colour)), colours.join(' '));
  assert.ok(!colours.includes(GARBLE));
  assert.equal(colourOf(undefined), COLOURS[0]);
});

// The step view's model: the terminal with its cursor, the captions' words, the reason a screen
// counts as vermischt, and the times a class reads.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

import {Terminal, captionText, garbledScreens, interval, moment, replay} from
  '../../../web/replay.js';

const facts = JSON.parse(readFileSync(new URL('../../../alarm/screen.json', import.meta.url)));
const CLEAR = facts.clear;
const FACTS = {clear: CLEAR, columns: facts.terminal.columns, rows: facts.terminal.rows};

// The rows of a terminal as text, blanks at their ends left off.
const rows = terminal => terminal.cells.map(row => row.map(cell => (cell ? cell.char : ' '))
                                                    .join('').trimEnd());

test('the terminal moves its cursor as the page\'s terminal does', () => {
  // [what is written, the rows after it, the cursor's cell] on a terminal of 5 x 3.
  const cases = [
    ['ab', ['ab', '', ''], [0, 2]],
    ['ab\ncd', ['ab', 'cd', ''], [1, 2]],
    ['abcd\rX', ['Xbcd', '', ''], [0, 1]],
    // A full line waits on its last cell, and wraps at the next character.
    ['abcde', ['abcde', '', ''], [0, 4]],
    ['abcdef', ['abcde', 'f', ''], [1, 1]],
    ['abcde\rX', ['Xbcde', '', ''], [0, 1]],
    // The bottom line scrolls the screen up.
    ['a\nb\nc\nd', ['b', 'c', 'd'], [2, 1]],
    ['ab\x07', ['ab', '', ''], [0, 2]],
    ['ab' + CLEAR, ['', '', ''], [0, 0]],
  ];
  for (const [text, want, [row, col]] of cases) {
    const terminal = new Terminal(5, 3, CLEAR);
    for (const part of text.split(/(?=\x1b\[H)/)) terminal.write(part, 1, 0);
    assert.deepEqual(rows(terminal), want, JSON.stringify(text));
    assert.deepEqual(terminal.cursorCell(), {row, col}, JSON.stringify(text));
  }
});

test('a bell marks the cell of the cursor, and the mark scrolls with its line', () => {
  const terminal = new Terminal(5, 3, CLEAR);
  terminal.write('\n\rab\x07', 2, 4);
  assert.deepEqual(terminal.bells, [{row: 1, col: 2, thread: 2, step: 4}]);
  terminal.write('\n\n', 2, 5);
  assert.deepEqual(terminal.bells.map(bell => bell.row), [0]);
  terminal.write('\n', 2, 6);
  assert.deepEqual(terminal.bells, []);
});

test('times are said in one form, and times no run has are marked', () => {
  const cases = [
    [0, '< 0,01 ms'], [0.004, '< 0,01 ms'], [0.01, '10 µs'], [0.018, '18 µs'],
    [0.9994, '999 µs'], [18.784, '18,78 ms'], [1500, '1,500 s'], [61234.5, '61,235 s'],
  ];
  for (const [ms, text] of cases) assert.deepEqual(interval(ms), {text}, String(ms));
  for (const ms of [-5000, 1e300, NaN, Infinity]) {
    const {text, odd} = interval(ms);
    assert.ok(odd && text && !/\d{5}|e\+|\+-|NaN/.test(text + odd), `${ms}: ${text}, ${odd}`);
  }
  assert.match(interval(-5000).odd, /5,000 s früher/);
  assert.deepEqual(moment(66666.5), {text: '66,667 s'});
  assert.ok(moment(1e300).odd);
});

// The prints of a pane cut into screens at its clears, as the page keeps them; garbled names
// the screens that count as vermischt.
function screensOf(prints, garbled) {
  const screens = [{at: 0, until: 0, garbled: false, seen: true, steps: []}];
  let end = 0;
  for (const [thread, text, made] of prints) {
    end += text.length;
    const step = {at: made, made, thread, text, end};
    if (text === CLEAR) {
      screens.push({at: made, until: made, garbled: false, seen: true, steps: []});
    }
    screens[screens.length - 1].steps.push(step);
  }
  for (const index of garbled) screens[index].garbled = true;
  return screens;
}

const HEAD = '\n\r       [Idx:2]   Zeit:  1  [Weckzeiten:';
// Thread 2 begins its redraw, thread 3 clears in the middle of it; thread 2 goes on, once where
// thread 3's line ended and once at column 0 after thread 3's CR; thread 4 clears. Then a
// screen whose line another thread clears half-way, one cleared before anything was written,
// a bell, and a whole line.
const RUN = screensOf([
  [2, CLEAR, 1000], [2, '\n\r       [Idx:1]   Zeit:  1  [Weckzeiten:', 1000.02],
  [3, CLEAR, 1000.05], [3, HEAD, 1000.06], [2, '   5', 1000.0600004], [3, ']\r', 1000.07],
  [2, '  10', 1000.09],
  [4, CLEAR, 1000.1], [4, '\n\r       [Idx:3]', 1000.2],
  [5, CLEAR, 1000.3],
  [1, CLEAR, 1000.4],
  [1, '\n\r       [Idx:0]   Zeit:  5  [Weckzeiten:   7]\r', 1000.5], [1, '\x07', 1000.5],
  [2, CLEAR, 1001],
], [2, 3, 4]);

test('a garbled screen runs to the clear that ends it, which says why', () => {
  const {steps, ending} = replay(RUN, 2, FACTS, 0);
  assert.equal(ending, true);
  const captions = steps.map(step => captionText(step.pieces));
  assert.deepEqual(captions, [
    'Schritt 1 von 6: Thread 3 (Alarm 2) löscht den Bildschirm und setzt den Cursor nach ' +
        'links oben (bei 1,000 s)',
    'Schritt 2 von 6: Thread 3 (Alarm 2) schreibt \\n: eine Zeile tiefer an den ' +
        'Zeilenanfang, dann \\r: zurück an den Zeilenanfang, dann ' +
        '„␣␣␣␣␣␣␣[Idx:2]   Zeit:  1  [Weckzeiten:“ (10 µs später; 10 µs nach dem Löschen)',
    'Schritt 3 von 6: Thread 2 (Alarm 1) schreibt „␣␣␣5“ – er setzt seine Neuzeichnung fort, ' +
        'die er vor dem Löschen begann (< 0,01 ms später; 10 µs nach dem Löschen)',
    'Schritt 4 von 6: Thread 3 (Alarm 2) schreibt „]“, dann \\r: zurück an den Zeilenanfang ' +
        '(10 µs später; 20 µs nach dem Löschen)',
    'Schritt 5 von 6: Thread 2 (Alarm 1) schreibt „␣␣10“ ab Zeile 2, Spalte 1, wohin „\\r“ ' +
        'von Thread 3 (Alarm 2) den Cursor gesetzt hatte – er setzt seine Neuzeichnung fort, ' +
        'die er vor dem Löschen begann (20 µs später; 40 µs nach dem Löschen)',
    'Schritt 6 von 6: Thread 4 (Alarm 3) löscht den Bildschirm und setzt den Cursor nach ' +
        'links oben (10 µs später; 50 µs nach dem Löschen) Vermischt, denn Thread 3 (Alarm 2) ' +
        'und Thread 2 (Alarm 1) schrieben in dieselbe Zeile (Zeile 2).',
  ]);
  assert.deepEqual(steps.map(step => [step.cursor.row, step.cursor.col]),
                   [[0, 0], [1, 39], [1, 43], [1, 0], [1, 4], [0, 0]]);
  // The last step shows the screen as the clear found it: the line of both threads.
  const line = steps[5].cells[1].map(cell => (cell ? cell.char : ' ')).join('').trimEnd();
  assert.equal(line, '  10   [Idx:2]   Zeit:  1  [Weckzeiten:   5]');
  assert.equal(steps[5].cleared, true);
  assert.deepEqual(new Set(steps[5].cells[1].filter(Boolean).map(cell => cell.thread)),
                   new Set([2, 3]));
  assert.deepEqual(steps.map(step => step.movedBy), [3, 3, 2, 3, 2, 4]);
});

test('each kind of garbled screen has its reason, and a whole one none', () => {
  const last = index => {
    const {steps} = replay(RUN, index, FACTS, 0);
    return [steps.length, captionText(steps[steps.length - 1].pieces)];
  };
  const [partial, partialCaption] = last(3);
  assert.equal(partial, 3);
  assert.ok(partialCaption.endsWith(' Vermischt, denn Thread 5 (Alarm 4) löschte den Bildschirm, ' +
                                    'bevor die Zeile von Thread 4 (Alarm 3) ganz war.'),
            partialCaption);
  const [empty, emptyCaption] = last(4);
  assert.equal(empty, 2);
  assert.ok(emptyCaption.endsWith(' Vermischt, denn Thread 1 (Alarm 0) löschte den Bildschirm, ' +
                                  'bevor Thread 5 (Alarm 4) seine Zeile schrieb.'), emptyCaption);
  const whole = replay(RUN, 5, FACTS, 0);
  assert.equal(whole.ending, false);
  assert.equal(whole.steps.length, 3);
  assert.ok(whole.steps.every(step => !captionText(step.pieces).includes('Vermischt')));
  assert.deepEqual(garbledScreens(RUN), [2, 3, 4]);
});

test('a bell is said and marked where it rang; prints a clock cannot part are said so', () => {
  const {steps} = replay(RUN, 5, FACTS, 0);
  assert.equal(captionText(steps[2].pieces),
               'Schritt 3 von 3: Thread 1 (Alarm 0) schreibt ein Klingelzeichen (★ in Zeile 2, ' +
               'Spalte 1, wo der Cursor stand) (< 0,01 ms später; 100 µs nach dem Löschen)');
  assert.deepEqual(steps[2].bells.map(({row, col}) => [row, col]), [[1, 0]]);
  assert.deepEqual(steps[1].bells, []);
  assert.ok(steps.every(step => !/\+0|0 ms später/.test(captionText(step.pieces))));
});

test('a file whose times run backwards or far past the run is shown clamped and marked', () => {
  const odd = screensOf([[1, CLEAR, 5000], [1, 'a', 0], [1, 'b', 1e300]], []);
  const [, back, far] = replay(odd, 1, FACTS, 0).steps.map(step => captionText(step.pieces));
  assert.match(back, /\(< 0,01 ms später; .*laut Datei 5,000 s früher, als 0 gezeigt\)$/);
  assert.match(far, /über eine Stunde später; .*unplausible Zeit in der Datei\)$/);
  assert.ok(![back, far].some(text => /e\+|\+-|\d\.\d/.test(text)), `${back} ${far}`);
});

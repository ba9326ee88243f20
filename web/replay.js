// The step view's model, without a DOM: one screen of a pane replayed print by print on a
// terminal like the page's, with its cursor, and each print said in words a class can follow:
// what its control characters did, where its text landed, how long after the print before it
// came, and on the last step of a vermischter Bildschirm why it counts as one.

import {number} from './format.js';
import {threadName} from './threads.js';

// A time of a file further from the run's start than this is no time of a run of 17 seconds.
const LONGEST_MS = 3600 * 1000;

// The terminal as the page's shows it (xterm.js with convertEol): LF goes to the start of the
// next line, CR to the start of this one, a full line wraps before the next character, the
// bottom line scrolls the screen up, the clear empties it and puts the cursor at the top left,
// the bell marks the cell the cursor stands on. Each cell holds its character, its thread and
// the step that wrote it; rowWriters keeps, per line, every thread that wrote into it since the
// clear, also where another overwrote it.
export class Terminal {
  constructor(columns, rows, clear) {
    Object.assign(this, {columns, rows, clear});
    this.reset();
  }

  reset() {
    this.cells = Array.from({length: this.rows}, () => new Array(this.columns).fill(null));
    this.bells = [];
    this.rowWriters = Array.from({length: this.rows}, () => new Set());
    this.cursor = {row: 0, col: 0};
    // Who put the cursor where it stands, and with what: the step, its thread and 'clear',
    // '\n', '\r' or 'text'.
    this.moved = null;
    // Where the last character written ended, if any was since the clear.
    this.afterText = null;
  }

  // The cell the cursor is drawn on: after a full line it waits on its last cell for the next
  // character, which then wraps.
  cursorCell() {
    return {row: this.cursor.row, col: Math.min(this.cursor.col, this.columns - 1)};
  }

  newLine() {
    this.cursor.col = 0;
    if (this.cursor.row < this.rows - 1) {
      this.cursor.row += 1;
      return false;
    }
    this.cells.shift();
    this.cells.push(new Array(this.columns).fill(null));
    this.rowWriters.shift();
    this.rowWriters.push(new Set());
    this.bells = this.bells.map(bell => ({...bell, row: bell.row - 1}))
                           .filter(bell => bell.row >= 0);
    return true;
  }

  // One print: what it did, in order, as parts {kind: 'text', text, row, col, wrapped},
  // {kind: 'newline', count, scrolled}, {kind: 'return'}, {kind: 'bell', row, col},
  // {kind: 'clear'} or {kind: 'control', code}.
  write(text, thread, step) {
    const parts = [];
    if (text === this.clear) {
      this.reset();
      this.moved = {step, thread, by: 'clear'};
      return [{kind: 'clear'}];
    }
    for (const char of text) {
      const last = parts[parts.length - 1];
      if (char === '\n') {
        const scrolled = this.newLine();
        if (last && last.kind === 'newline') {
          last.count += 1;
          last.scrolled = last.scrolled || scrolled;
        } else {
          parts.push({kind: 'newline', count: 1, scrolled});
        }
        this.moved = {step, thread, by: '\n'};
      } else if (char === '\r') {
        this.cursor.col = 0;
        if (!last || last.kind !== 'return') parts.push({kind: 'return'});
        this.moved = {step, thread, by: '\r'};
      } else if (char === '\x07') {
        const {row, col} = this.cursorCell();
        this.bells.push({row, col, thread, step});
        parts.push({kind: 'bell', row, col});
      } else if (char < ' ' || char === '\x7f') {
        parts.push({kind: 'control', code: char.codePointAt(0)});
      } else {
        let wrapped = false;
        if (this.cursor.col >= this.columns) {
          this.newLine();
          wrapped = true;
        }
        const {row, col} = this.cursor;
        if (last && last.kind === 'text' && !wrapped) {
          last.text += char;
        } else {
          parts.push({kind: 'text', text: char, row, col, wrapped});
        }
        this.cells[row][col] = {char, thread, step};
        this.rowWriters[row].add(thread);
        this.cursor.col += 1;
        this.moved = {step, thread, by: 'text'};
        this.afterText = {...this.cursor};
      }
    }
    return parts;
  }

  // The screen as it stands: rows of cells (null where nothing was written).
  snapshot() {
    return {cells: this.cells.map(row => row.slice()), cursor: this.cursorCell(),
            bells: this.bells.map(bell => ({...bell})),
            movedBy: this.moved ? this.moved.thread : null};
  }
}

// A time between two steps, in the unit that shows it best; the page's clocks tell prints apart
// to some microseconds, so less than 0.01 ms is said as such and never as 0.
export function interval(ms) {
  if (!Number.isFinite(ms) || ms > LONGEST_MS) {
    return {text: 'über eine Stunde', odd: 'unplausible Zeit in der Datei'};
  }
  if (ms < 0) {
    return {text: '< 0,01 ms', odd: `laut Datei ${interval(-ms).text} früher, als 0 gezeigt`};
  }
  // To a tenth of a microsecond first: 126.365 - 126.355 is 10 µs, not 9.99999.
  const us = Math.round(ms * 1e4) / 10;
  if (us < 10) return {text: '< 0,01 ms'};
  if (us < 1000) return {text: `${number(Math.round(us))} µs`};
  if (ms < 1000) return {text: `${number(ms, 2)} ms`};
  return {text: `${number(ms / 1000, 3)} s`};
}

// A moment of the run, in seconds since its second 0.
export function moment(ms) {
  if (!Number.isFinite(ms) || Math.abs(ms) > LONGEST_MS) {
    return {text: 'über eine Stunde vom Start', odd: 'unplausible Zeit in der Datei'};
  }
  return {text: `${number(ms / 1000, 3)} s`};
}

// Where a cell stands, counted as the class counts: from 1.
const cell = ({row, col}) => `Zeile ${row + 1}, Spalte ${col + 1}`;

const COUNT_WORDS = ['', 'eine', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben'];
const countWord = count => COUNT_WORDS[count] || number(count);

// A caption is a list of pieces: strings, {quote: text} for what a print wrote (its spaces kept)
// and {thread} for a thread's swatch and name. captionText makes it plain text, the spaces at
// a quote's ends shown as ␣.
export function quoted(text) {
  const lead = text.length - text.trimStart().length;
  const trail = text.trimStart().length - text.trim().length;
  const middle = text.slice(lead, text.length - trail);
  return '␣'.repeat(lead) + middle + '␣'.repeat(trail);
}

export function captionText(pieces) {
  return pieces.map(piece => {
    if (typeof piece === 'string') return piece;
    if ('quote' in piece) return `„${quoted(piece.quote)}“`;
    return threadName(piece.thread);
  }).join('');
}

function partWords(part, pieces) {
  if (part.kind === 'text') {
    pieces.push({quote: part.text});
    if (part.wrapped) pieces.push(' (die Zeile war voll: weiter in der nächsten)');
  } else if (part.kind === 'newline') {
    const lines = part.count === 1 ? 'eine Zeile tiefer' : `${countWord(part.count)} Zeilen tiefer`;
    pieces.push(`${'\\n'.repeat(part.count)}: ${lines} an den Zeilenanfang`);
    if (part.scrolled) pieces.push(' (der Bildschirm rückt hoch)');
  } else if (part.kind === 'return') {
    pieces.push('\\r: zurück an den Zeilenanfang');
  } else if (part.kind === 'bell') {
    pieces.push(`ein Klingelzeichen (★ in ${cell(part)}, wo der Cursor stand)`);
  } else if (part.kind === 'control') {
    pieces.push(`das Steuerzeichen ${part.code}`);
  }
}

const MOVES = {'\n': '„\\n“', '\r': '„\\r“', clear: 'das Löschen'};

// Why a screen counts as vermischt: two threads wrote into one line; text of two threads; or
// another thread cleared it before the line of the one that wrote (or cleared) it was whole.
export function reason(terminalWriters, writers, owner, ending) {
  const list = threads => threads.map(thread => ({thread})).flatMap(
      (piece, index, all) => (index === 0 ? [piece] :
                              [index === all.length - 1 ? ' und ' : ', ', piece]));
  const row = terminalWriters.findIndex(set => set.size > 1);
  if (row >= 0) {
    return ['Vermischt, denn ', ...list([...terminalWriters[row]]),
            ` schrieben in dieselbe Zeile (Zeile ${row + 1}).`];
  }
  if (writers.size > 1) {
    return ['Vermischt, denn ', ...list([...writers]), ' schrieben auf denselben Bildschirm.'];
  }
  const [writer] = writers.size ? [...writers] : [owner];
  if (ending && writer !== undefined && writer !== null && ending.thread !== writer) {
    return writers.size ?
      ['Vermischt, denn ', {thread: ending.thread}, ' löschte den Bildschirm, bevor die Zeile von ',
       {thread: writer}, ' ganz war.'] :
      ['Vermischt, denn ', {thread: ending.thread}, ' löschte den Bildschirm, bevor ',
       {thread: writer}, ' seine Zeile schrieb.'];
  }
  return ['Vermischt: Auf ihm stand nicht genau eine ganze Statuszeile.'];
}

const isClear = (step, clear) => Boolean(step) && step.text === clear;
const writes = text => /[^\n\r\x07]/.test(text);

// The thread's redraw began before this screen's clear: it cleared in an earlier screen, and
// this screen's clear was another thread's.
function beganBefore(screens, index, thread, clear) {
  const own = screens[index].steps;
  if (!isClear(own[0], clear) || own[0].thread === thread) return false;
  for (let before = index - 1; before >= 0; before--) {
    if (screens[before].steps.some(step => step.thread === thread && isClear(step, clear))) {
      return true;
    }
  }
  return false;
}

// What a step did, in words: its pieces after the thread's swatch. moved and after: where the
// cursor was moved last and where the text before it ended, as the step found them.
function deeds(parts, step, n, {moved, after}, continues) {
  if (parts[0] && parts[0].kind === 'clear') {
    return ['löscht den Bildschirm und setzt den Cursor nach links oben'];
  }
  const pieces = ['schreibt '];
  parts.forEach((part, at) => {
    if (at > 0) pieces.push(', dann ');
    partWords(part, pieces);
  });
  // Text that lands where no character before it ended: say where, and who moved the cursor
  // there, unless it was this thread with the step before.
  const [first] = parts;
  if (first && first.kind === 'text' && moved && moved.by !== 'text' &&
      !(moved.thread === step.thread && moved.step === n - 1) &&
      (!after || after.row !== first.row || after.col !== first.col)) {
    pieces.push(` ab ${cell(first)}, wohin ${MOVES[moved.by]} von `, {thread: moved.thread},
                ' den Cursor gesetzt hatte');
  }
  if (continues) pieces.push(' – er setzt seine Neuzeichnung fort, die er vor dem Löschen begann');
  return pieces;
}

// When a step came: the first at its second of the run, every other after the step before and,
// on a screen begun by a clear, after the clear; times the page cannot show sensibly, marked.
function when(steps, n, origin, cleared) {
  const step = steps[n];
  const times = [];
  const odd = [];
  const add = ({text, odd: mark}, words) => {
    times.push(words(text));
    if (mark && !odd.includes(mark)) odd.push(mark);
  };
  if (n === 0) {
    add(moment(step.at - origin), text => `bei ${text}`);
  } else {
    add(interval(step.made - steps[n - 1].made), text => `${text} später`);
    if (cleared) add(interval(step.made - steps[0].made), text => `${text} nach dem Löschen`);
  }
  return {text: ` (${[...times, ...odd].join('; ')})`, odd: odd.length > 0};
}

// Every step of screen `index`, ready to show: a garbled screen's steps run on to the clear
// that ends it (the next screen's first step), which carries the reason. facts: {clear,
// columns, rows}; origin: the run's second 0 on the page's clock, in ms.
export function replay(screens, index, {clear, columns, rows}, origin) {
  const screen = screens[index];
  const steps = screen.steps.slice();
  const next = screens[index + 1];
  const ending = screen.garbled && next && isClear(next.steps[0], clear) ? next.steps[0] : null;
  if (ending) steps.push(ending);
  const terminal = new Terminal(columns, rows, clear);
  const owner = isClear(steps[0], clear) ? steps[0].thread : null;
  const writers = new Set();
  const views = [];
  for (const [n, step] of steps.entries()) {
    const last = n === steps.length - 1 && ending !== null;
    const before = last ? terminal.snapshot() : null;
    const rowWriters = terminal.rowWriters.map(set => new Set(set));
    const cursor = {moved: terminal.moved, after: terminal.afterText};
    const parts = terminal.write(step.text, step.thread, n);
    const continues = writes(step.text) && beganBefore(screens, index, step.thread, clear);
    const pieces = [{thread: step.thread}, ' ', ...deeds(parts, step, n, cursor, continues)];
    if (parts.some(part => part.kind === 'text')) writers.add(step.thread);
    const time = when(steps, n, origin, owner !== null);
    pieces.push(time.text);
    if (last) pieces.push(' ', ...reason(rowWriters, writers, owner, ending));
    const view = {thread: step.thread, text: step.text, end: step.end, parts, pieces,
                  odd: time.odd, ...terminal.snapshot()};
    if (last) {
      // The screen as the clear found it, and why it counts.
      Object.assign(view, {cells: before.cells, bells: before.bells, cleared: true});
    }
    views.push(view);
  }
  for (const [n, view] of views.entries()) {
    view.pieces.unshift(`Schritt ${number(n + 1)} von ${number(views.length)}: `);
  }
  return {steps: views, ending: ending !== null};
}

// The screen indexes that are garbled, for stepping from one to the next.
export const garbledScreens = screens =>
  screens.flatMap((screen, index) => (screen.garbled ? [index] : []));

// The step view („Schrittansicht“): one screen of a run replayed print by print, from the clear
// that began it, each print with its thread and the time since the print before, so that a
// class sees how a vermischter Bildschirm came about. One view over the page for all panes; it
// takes every key and click while it is open, so none reaches a program.

import {number} from './format.js';
import {SCREEN} from './screen.js';
import {colourOf, threadName} from './threads.js';

const TEMPO = 1;

// The screen after steps 0 to upto, as the page's terminal draws it: LF starts a new line, CR
// goes back to its start, a full line wraps, the bottom line scrolls. Each cell holds its
// character, its thread and the step that wrote it.
function screenAfter(steps, upto) {
  const blankRow = () => new Array(SCREEN.columns).fill(null);
  let cells = Array.from({length: SCREEN.rows}, blankRow);
  let row = 0;
  let col = 0;
  const newLine = () => {
    col = 0;
    if (row < SCREEN.rows - 1) {
      row += 1;
    } else {
      cells.shift();
      cells.push(blankRow());
    }
  };
  for (let number = 0; number <= upto; number++) {
    const {text, thread} = steps[number];
    if (text === SCREEN.clear) {
      cells = Array.from({length: SCREEN.rows}, blankRow);
      row = col = 0;
      continue;
    }
    for (const char of text) {
      if (char === '\n') {
        newLine();
      } else if (char === '\r') {
        col = 0;
      } else if (char >= ' ') {
        if (col >= SCREEN.columns) newLine();
        cells[row][col] = [char, thread, number];
        col += 1;
      }
    }
  }
  return cells;
}

// What a print did, the invisible made visible.
const shown = text => text.replace(/[\x00-\x1f\x7f]/g, char => ({'\n': '\\n', '\r': '\\r'})[char] ||
    `\\x${char.charCodeAt(0).toString(16).padStart(2, '0')}`);
function what(text) {
  if (text === SCREEN.clear) return 'löscht den Bildschirm';
  const said = [];
  for (const [number, part] of text.split('\x07').entries()) {
    if (number > 0) said.push('Klingelzeichen (\\a)');
    if (part) said.push(`„${shown(part)}“`);
  }
  return `schreibt ${said.join(' und ')}`;
}
const milliseconds = value => (Number.isInteger(value) ? String(value) : number(value, 2));

let view = null;
let run = null;
let timer = null;

function build() {
  view = document.createElement('dialog');
  view.className = 'steps';
  view.setAttribute('aria-labelledby', 'steps-title');
  view.innerHTML =
      '<h2 id="steps-title"></h2>' +
      '<p class="caption" aria-live="polite" aria-atomic="true"></p>' +
      '<pre class="screen"></pre>' +
      '<p class="buttons">' +
      '<button type="button" data-go="first">Anfang</button>' +
      '<button type="button" data-go="back">Zurück</button>' +
      '<button type="button" data-go="next">Weiter</button>' +
      '<button type="button" data-go="last">Ende</button>' +
      '<button type="button" class="play">Abspielen</button>' +
      '<label>Tempo <input type="number" class="tempo" min="0.25" max="20" step="0.25"></label>' +
      '<span class="unit">Ausgaben pro Sekunde</span>' +
      '<button type="button" class="close">Schließen</button></p>';
  view.querySelector('.tempo').value = TEMPO;
  for (const button of view.querySelectorAll('[data-go]')) {
    button.addEventListener('click', () => go(button.dataset.go));
  }
  view.querySelector('.play').addEventListener('click', () => (timer ? stop() : play()));
  view.querySelector('.tempo').addEventListener('change', () => {
    if (timer) play();
  });
  view.querySelector('.close').addEventListener('click', close);
  // A tap on the screen: its right half goes on, its left half back.
  const screen = view.querySelector('.screen');
  screen.addEventListener('click', event => {
    const box = screen.getBoundingClientRect();
    go(event.clientX > box.left + box.width / 2 ? 'next' : 'back');
  });
  view.addEventListener('cancel', event => {
    event.preventDefault();
    close();
  });
  document.body.append(view);
}

function go(where) {
  if (!run) return;
  if (where !== 'next' || run.step === run.steps.length - 1) stop();
  const to = {first: 0, back: run.step - 1, next: run.step + 1,
              last: run.steps.length - 1}[where];
  show(Math.max(0, Math.min(run.steps.length - 1, to)));
}

function show(step) {
  if (step === run.step) return;
  run.step = step;
  const {steps} = run;
  const current = steps[step];
  const since = step === 0 ?
      `bei ${number((current.at - run.origin) / 1000, 3)} s` :
      `+${milliseconds(current.made - steps[step - 1].made)} ms`;
  // The live region changes once per step, so a screen reader says each caption once.
  view.querySelector('.caption').textContent =
      `Schritt ${step + 1} von ${steps.length}: ${threadName(current.thread)} ` +
      `${what(current.text)} (${since})`;
  const screen = view.querySelector('.screen');
  screen.replaceChildren();
  // A run of cells of one print is one piece, in its thread's colour; the newest is marked.
  for (const [number, line] of screenAfter(steps, step).entries()) {
    if (number > 0) screen.append('\n');
    const end = line.findLastIndex(cell => cell !== null);
    let piece = null;
    for (let col = 0; col <= end; col++) {
      const cell = line[col];
      if (!cell) {
        piece = null;
        screen.append(' ');
        continue;
      }
      const [char, thread, from] = cell;
      if (!piece || piece.from !== from) {
        piece = document.createElement('span');
        piece.from = from;
        piece.style.color = colourOf(thread);
        piece.title = threadName(thread);
        if (from === step) piece.className = 'newest';
        screen.append(piece);
      }
      piece.append(char);
    }
  }
  // For the tests: how much of the run's output stood on the screen by now.
  screen.dataset.upto = current.end;
  for (const [where, blocked] of [['first', step === 0], ['back', step === 0],
                                  ['next', step === steps.length - 1],
                                  ['last', step === steps.length - 1]]) {
    view.querySelector(`[data-go="${where}"]`).setAttribute('aria-disabled', String(blocked));
  }
}

function play() {
  clearInterval(timer);
  const tempo = Number(view.querySelector('.tempo').value) || TEMPO;
  timer = setInterval(() => go('next'), 1000 / Math.max(0.25, Math.min(20, tempo)));
  view.querySelector('.play').textContent = 'Anhalten';
  if (run.step === run.steps.length - 1) show(0);
}

function stop() {
  clearInterval(timer);
  timer = null;
  if (view) view.querySelector('.play').textContent = 'Abspielen';
}

// One screen of a pane, from its first step: screens (the pane's, in order, each
// {at, until, garbled, seen, steps}, whose steps begin with its clear after the first), index
// (the screen to open), origin (the run's second 0 on the page's clock), from (what gets the
// focus back).
export function openSteps({name, screens, index, origin, from}) {
  const stretch = screens[index];
  if (!view) build();
  stop();
  const steps = stretch.steps;
  if (!steps.length) return;
  run = {steps, origin, from, step: -1};
  view.querySelector('h2').textContent =
      `Schrittansicht: ${name}, Bildschirm ab ${number((stretch.at - origin) / 1000, 3)} s` +
      (stretch.garbled ? ' (vermischter Bildschirm)' : '');
  if (!view.open) view.showModal();
  show(0);
  view.querySelector('[data-go="next"]').focus({preventScroll: true});
}

function close() {
  stop();
  if (!view || !view.open) return;
  view.close();
  const from = run && run.from;
  run = null;
  if (from && from.isConnected) from.focus({preventScroll: true});
}

// Ahead of the page's own handler: while the view is open, every key is the view's.
const MOVES = {ArrowRight: 'next', ArrowDown: 'next', PageDown: 'next', ArrowLeft: 'back',
               ArrowUp: 'back', PageUp: 'back', Home: 'first', End: 'last'};
window.addEventListener('keydown', event => {
  if (!view || !view.open) return;
  event.stopImmediatePropagation();
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const field = event.target.tagName === 'INPUT';
  if (event.key === 'Escape') {
    event.preventDefault();
    close();
  } else if (event.key in MOVES && !(field && event.key.startsWith('Arrow'))) {
    event.preventDefault();
    go(MOVES[event.key]);
  } else if ((event.key === ' ' || event.key === 'Enter') && !field &&
             event.target.tagName !== 'BUTTON') {
    event.preventDefault();
    go('next');
  }
}, true);


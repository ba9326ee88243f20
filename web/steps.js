// The step view („Schrittansicht“): one screen of a pane replayed print by print, with the
// cursor drawn, every print said in words and its thread's colour, so that a class sees how a
// vermischter Bildschirm came about; a garbled screen runs on to the clear that ends it, which
// says why it counts. One view over the page for all panes; it takes every key and click while
// it is open, so none reaches a program. The replay itself is replay.js.

import {number} from './format.js';
import {captionText, garbledScreens, moment, quoted, replay} from './replay.js';
import {SCREEN} from './screen.js';
import {colourOf, threadName} from './threads.js';

const TEMPO = 1;

let view = null;
let run = null;
let timer = null;

// The view's look lives beside it, loaded with the module, so the page needs no link for it.
const style = document.createElement('link');
style.rel = 'stylesheet';
style.href = new URL('steps.css', import.meta.url).href;
document.head.append(style);

function build() {
  view = document.createElement('dialog');
  view.className = 'steps';
  view.setAttribute('aria-labelledby', 'steps-title');
  view.setAttribute('aria-describedby', 'steps-caption');
  view.innerHTML =
      '<h2 id="steps-title"></h2>' +
      '<p class="caption" id="steps-caption" aria-live="polite" aria-atomic="true"></p>' +
      '<div class="screen" role="group" aria-label="Bildschirm"></div>' +
      '<p class="key" aria-label="Farben der Threads"></p>' +
      '<p class="buttons">' +
      '<button type="button" data-go="previous" aria-keyshortcuts="p">' +
      'Voriger vermischter Bildschirm <kbd aria-hidden="true">p</kbd></button>' +
      '<button type="button" data-go="first">Anfang</button>' +
      '<button type="button" data-go="back">Zurück</button>' +
      '<button type="button" data-go="next">Weiter</button>' +
      '<button type="button" data-go="last">Ende</button>' +
      '<button type="button" data-go="following" aria-keyshortcuts="n">' +
      'Nächster vermischter Bildschirm <kbd aria-hidden="true">n</kbd></button>' +
      '<button type="button" class="play">Abspielen</button>' +
      '<span class="tempo-box"><label for="steps-tempo" id="steps-tempo-label">Tempo</label> ' +
      '<input type="number" id="steps-tempo" class="tempo" min="0.25" max="20" step="0.25" ' +
      'aria-labelledby="steps-tempo-label steps-tempo-unit"> ' +
      '<span class="unit" id="steps-tempo-unit">Schritte pro Sekunde</span></span>' +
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

// A thread's name after the swatch of its colour.
function threadPiece(thread) {
  const swatch = document.createElement('span');
  swatch.className = 'swatch';
  swatch.setAttribute('aria-hidden', 'true');
  swatch.style.setProperty('--colour', colourOf(thread));
  return [swatch, threadName(thread)];
}

// What a print wrote, its spaces kept; those at its ends shown as ␣ and named for screen
// readers, which would say nothing for them.
function quotePiece(text) {
  const quote = document.createElement('span');
  quote.className = 'quote';
  const shown = quoted(text);
  const lead = shown.length - shown.replace(/^␣+/, '').length;
  const trail = shown.length - shown.replace(/␣+$/, '').length;
  const spaces = (count, where) => {
    if (!count) return [];
    const visible = document.createElement('span');
    visible.className = 'space';
    visible.setAttribute('aria-hidden', 'true');
    visible.textContent = '␣'.repeat(count);
    const said = document.createElement('span');
    said.className = 'sr-only';
    said.textContent = where === 'lead' ? `${count === 1 ? 'ein Leerzeichen' :
                                                 `${number(count)} Leerzeichen`}, dann ` :
                                          `, dann ${count === 1 ? 'ein Leerzeichen' :
                                                  `${number(count)} Leerzeichen`}`;
    return where === 'lead' ? [said, visible] : [visible, said];
  };
  quote.append(...spaces(lead, 'lead'), shown.slice(lead, shown.length - trail),
               ...spaces(trail, 'trail'));
  return ['„', quote, '“'];
}

function showCaption(pieces) {
  const nodes = pieces.flatMap(piece => {
    if (typeof piece === 'string') return [piece];
    if ('quote' in piece) return quotePiece(piece.quote);
    return threadPiece(piece.thread);
  });
  const caption = view.querySelector('.caption');
  caption.replaceChildren(...nodes);
  // For the tests: the caption as plain text, the spaces at a quote's ends as ␣.
  caption.dataset.text = captionText(pieces);
}

// The screen of a step: a line per row, a piece per run of cells of one print in its thread's
// colour, the cursor on its cell in the colour of the thread that moved it last, a ★ where a
// bell rang.
function showScreen(current, step) {
  const screen = view.querySelector('.screen');
  const nodes = [];
  const bells = new Set(current.bells.map(bell => `${bell.row},${bell.col}`));
  for (const [row, cells] of current.cells.entries()) {
    const line = document.createElement('div');
    line.className = 'row';
    const written = cells.findLastIndex(cell => cell !== null);
    const cursorHere = current.cursor.row === row ? current.cursor.col : -1;
    const marked = [...bells].filter(key => key.startsWith(`${row},`))
                             .map(key => Number(key.split(',')[1]));
    const end = Math.max(written, cursorHere, ...marked);
    let piece = null;
    let key = null;
    for (let col = 0; col <= end; col++) {
      const cell = cells[col];
      const bell = bells.has(`${row},${col}`);
      const alone = col === cursorHere || bell;
      const cellKey = cell ? `step ${cell.step}` : 'blank';
      if (!piece || cellKey !== key || alone || piece.alone) {
        piece = document.createElement('span');
        piece.alone = alone;
        if (cell) {
          piece.style.color = colourOf(cell.thread);
          piece.title = threadName(cell.thread);
          if (cell.step === step && !current.cleared) piece.classList.add('newest');
        }
        if (col === cursorHere) {
          piece.classList.add('cursor');
          piece.style.setProperty('--cursor', colourOf(current.movedBy));
        }
        if (bell) piece.classList.add('bell');
        // Past the end of the line's text the cursor and a bell take a cell's room without a
        // character, so the line's text is the terminal's.
        if (col > written) piece.classList.add('empty');
        line.append(piece);
        key = cellKey;
      }
      if (col <= written) piece.textContent += cell ? cell.char : ' ';
    }
    // Between the lines a line break, so the screen's text reads as the terminal's lines.
    if (row > 0) nodes.push('\n');
    nodes.push(line);
  }
  screen.replaceChildren(...nodes);
  screen.classList.toggle('cleared', Boolean(current.cleared));
  // For the tests: how much of the pane's output stands on the screen (where a clear ended it,
  // what it found), the cursor's cell, and whether the screen shown is the cleared one.
  screen.dataset.upto = current.cleared ? current.end - SCREEN.clear.length : current.end;
  screen.dataset.cursor = `${current.cursor.row},${current.cursor.col}`;
  screen.dataset.cleared = String(Boolean(current.cleared));
}

function showKey() {
  const key = view.querySelector('.key');
  const threads = new Set();
  for (const screen of run.screens) for (const step of screen.steps) threads.add(step.thread);
  const items = [...threads].sort((a, b) => a - b).map(thread => {
    const item = document.createElement('span');
    item.className = 'thread';
    item.append(...threadPiece(thread));
    return item;
  });
  key.replaceChildren('Farben: ', ...items);
}

function showTitle() {
  const screen = run.screens[run.index];
  const at = moment(screen.at - run.origin);
  view.querySelector('h2').textContent = `Schrittansicht: ${run.name}, Bildschirm ab ${at.text}` +
                                         (at.odd ? ` (${at.odd})` : '') +
                                         (screen.garbled ? ' (vermischter Bildschirm)' : '');
  view.querySelector('h2').dataset.screen = run.index;
}

function load(index, step) {
  run.index = index;
  run.steps = replay(run.screens, index, SCREEN, run.origin).steps;
  run.step = -1;
  showTitle();
  show(Math.max(0, Math.min(run.steps.length - 1, step)));
}

function show(step) {
  if (step === run.step) return;
  run.step = step;
  const current = run.steps[step];
  // The live region changes once per step, so a screen reader says each caption once.
  showCaption(current.pieces);
  showScreen(current, step);
  const last = run.steps.length - 1;
  const before = run.garbled.filter(index => index < run.index);
  const after = run.garbled.filter(index => index > run.index);
  const blocked = {first: step === 0, back: step === 0 && run.index === 0, next: step === last,
                   last: step === last, previous: !before.length, following: !after.length};
  for (const [where, no] of Object.entries(blocked)) {
    view.querySelector(`[data-go="${where}"]`).setAttribute('aria-disabled', String(no));
  }
}

// The step before a screen's first is the last of the screen before, not counting the clear
// that ends it, which is this screen's first.
function lastOwnStep(index) {
  const {steps, ending} = replay(run.screens, index, SCREEN, run.origin);
  return steps.length - 1 - (ending ? 1 : 0);
}

function go(where) {
  if (!run) return;
  if (where !== 'next' || run.step === run.steps.length - 1) stop();
  if (where === 'previous' || where === 'following') {
    const targets = run.garbled.filter(index => (where === 'previous' ? index < run.index :
                                                                        index > run.index));
    if (targets.length) load(where === 'previous' ? targets[targets.length - 1] : targets[0], 0);
    return;
  }
  if (where === 'back' && run.step === 0) {
    if (run.index > 0) load(run.index - 1, lastOwnStep(run.index - 1));
    return;
  }
  const to = {first: 0, back: run.step - 1, next: run.step + 1, last: run.steps.length - 1}[where];
  show(Math.max(0, Math.min(run.steps.length - 1, to)));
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

// One screen of a pane: screens, the pane's screens in order, each {at, until, garbled, seen,
// steps}, steps[0] its clear after the first; index, the screen to open; origin, the run's
// second 0 on the page's clock; from, what gets the focus back.
export function openSteps({name, screens, index, origin, from}) {
  if (!screens[index] || !screens[index].steps.length) return;
  if (!view) build();
  stop();
  run = {name, screens, origin, from, garbled: garbledScreens(screens)};
  showKey();
  load(index, 0);
  if (!view.open) view.showModal();
  view.querySelector('[data-go="next"]').focus({preventScroll: true});
}

export function closeSteps() {
  close();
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
               ArrowUp: 'back', PageUp: 'back', Home: 'first', End: 'last', p: 'previous',
               n: 'following'};
window.addEventListener('keydown', event => {
  if (!view || !view.open) return;
  event.stopImmediatePropagation();
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const field = event.target.tagName === 'INPUT';
  if (event.key === 'Escape') {
    event.preventDefault();
    close();
  } else if (event.key in MOVES && !(field && (event.key.startsWith('Arrow') ||
                                               event.key.length === 1))) {
    event.preventDefault();
    go(MOVES[event.key]);
  } else if ((event.key === ' ' || event.key === 'Enter') && !field &&
             event.target.tagName !== 'BUTTON') {
    event.preventDefault();
    go('next');
  }
}, true);

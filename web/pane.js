// One pane: a program's terminal, its heading and phase, what a screen reader hears of it and
// its timeline, all showing one program's part of a run, live or opened from a file.
import {ringing} from './analysis.js';
import {plural} from './format.js';
import {paint} from './legend.js';
import {SCREEN} from './screen.js';
import {beep} from './sound.js';
import {Timeline} from './timeline.js';
import {Terminal} from './xterm/xterm.js';

// The phases of a run, as the program's output shows them.
const PHASES = {
  loading: 'lädt',
  title: 'Titelbild',
  running: 'läuft',
  closing: 'Schlussbild',
  ended: 'beendet',
  failed: 'Fehler',
};
const HINTS = {
  title: 'eine Taste startet die Alarme',
  closing: 'eine Taste beendet das Programm',
};
// Until a program's run is over, its description keeps what the class is to predict.
const WHAT_LATER = 'Was dabei zu sehen ist, steht hier, sobald die Alarme vorbei sind.';
const OVER = new Set(['closing', 'ended', 'failed']);
// The flash keeps every text of the pane at a contrast of 4.5:1 or more.
const RING_FLASH = [{borderColor: '#ffd54a', backgroundColor: '#4a3f0f'}, {}];
// How much of a program's output the pane keeps to find the texts that mark its phases.
const TAIL = 200;

// A screen reader reads the terminal row by row; its empty rows it skips.
function quietEmptyRows(tree) {
  if (!tree) return;
  const quiet = () => {
    for (const row of tree.children) {
      const empty = !row.textContent.trim();
      if (!empty) {
        row.removeAttribute('aria-hidden');
      } else if (!row.hasAttribute('aria-hidden')) {
        row.setAttribute('aria-hidden', 'true');
      }
    }
  };
  new MutationObserver(quiet).observe(tree, {subtree: true, childList: true,
                                             characterData: true});
  quiet();
}

// The DOM renderer with screen-reader mode keeps the text of the screen in the page. The
// programs end a line with LF CR or LF alone, as a terminal's output processing expects. Input
// stays on, so that an on-screen keyboard opens for the terminal and its keys arrive.
function newTerminal() {
  const term = new Terminal({cols: SCREEN.columns, rows: SCREEN.rows, scrollback: 0,
                             convertEol: true, screenReaderMode: true, fontFamily: 'monospace',
                             fontSize: 15});
  term.attachCustomKeyEventHandler(() => false);
  return term;
}

export class Pane {
  // hooks: restartLabel() for the hint of an ended run, noneSeen(pane) where a program that
  // can garble left none on view, tap() for a tap on the terminal.
  constructor(container, program, hooks) {
    this.program = program;
    this.name = program.name;
    this.hooks = hooks;
    const box = this.box = document.createElement('section');
    box.className = 'pane';
    box.innerHTML = '<div class="head"><h2></h2><p class="state"></p></div>' +
                    '<div class="screen"></div>' +
                    '<details class="about"><summary></summary><p></p></details>' +
                    '<div class="say" role="log" aria-live="polite"></div>';
    box.querySelector('h2').textContent = program.name;
    box.querySelector('.about summary').textContent = program.how;
    this.what = box.querySelector('.about p');
    this.what.textContent = WHAT_LATER;
    box.setAttribute('aria-label', `${program.name}, ${program.short}`);
    container.append(box);
    this.screen = box.querySelector('.screen');
    // Opened by the layout (open()), at the font it fits, since each change of its font makes
    // a terminal measure and draw itself anew; until then it keeps what it is written.
    this.term = newTerminal();
    this.state = box.querySelector('.state');
    this.say = box.querySelector('.say');
    this.timeline = new Timeline(box, program.name);
    // The description shares a line with the count, so that the terminal and the drawing keep
    // the pane's height.
    this.timeline.top.prepend(box.querySelector('.about'));
    this.part = null;
    // A tap on a terminal is a key; a tap anywhere else in the pane is only a look.
    this.screen.addEventListener('click', () => hooks.tap());
  }

  open(font) {
    if (this.term.element) return;
    this.term.options.fontSize = font;
    this.term.open(this.screen);
    // The terminal's own live region would read out every redraw, sixteen a second and more;
    // the pane's list says what happens instead.
    this.screen.querySelector('.xterm .live-region')?.remove();
    quietEmptyRows(this.screen.querySelector('.xterm-accessibility-tree'));
  }

  // What a screen reader hears of a pane: each phase, each bell and the run's garbled screens
  // once, politely, in a list of its own; the terminal's text it can read row by row.
  announce(text) {
    const line = document.createElement('p');
    line.textContent = `${this.name}: ${text}`;
    this.say.append(line);
  }

  setPhase(phase, detail) {
    if (this.phase === phase && !detail) return;
    this.phase = phase;
    const said = detail ? `${PHASES[phase]}: ${detail}` : PHASES[phase];
    const hint = phase === 'ended' ? `„${this.hooks.restartLabel()}“ startet es wieder` :
                                     HINTS[phase];
    this.setState(hint && !detail ? `${said} – ${hint}` : said);
    this.box.dataset.phase = phase;
    this.showWhat(OVER.has(phase));
    if (phase !== 'loading') this.announce(said);
  }

  // What the program shows, once its run is over; until then, that it will be said.
  showWhat(over) {
    const text = over ? this.program.what + '.' : WHAT_LATER;
    if (this.what.textContent !== text) this.what.textContent = text;
  }

  setState(text) {
    this.state.textContent = text;
    this.state.title = text;
  }

  // A program's part of a run from its start, shown as its prints arrive (print()).
  live(part) {
    this.part = part;
    this.tail = '';
    this.phase = null;
    this.say.replaceChildren();
    this.term.reset();
    this.box.classList.remove('recorded');
    this.timeline.show(part);
    this.setPhase('loading');
  }

  // The newest print of the live part.
  print(print) {
    this.term.write(paint(print.text, print.thread));
    this.timeline.update();
    this.follow(print);
  }

  ring(index) {
    this.part.rings += 1;
    // The flash, started anew when bells follow each other closely, without making the browser
    // lay out the page there and then, while other panes' prints wait.
    this.box.animate(RING_FLASH, {duration: 350, easing: 'ease-out'});
    beep();
    this.announce(index === null ? 'Alarm klingelt' : `Alarm ${index} klingelt`);
  }

  countText() {
    const {garbled, stretches} = this.part.analysis;
    return `${garbled} von ${plural(stretches, 'Bildschirm', 'Bildschirmen')} vermischt`;
  }

  // Follows one print of a program: its phase, and for each bell the alarm that rang, known
  // from the thread that printed it (or, on one thread, from the status line before it).
  follow({text, thread}) {
    const seen = this.tail + text;
    const from = this.tail.length;
    if (this.phase === 'loading' && seen.includes(SCREEN.title)) this.setPhase('title');
    if (this.phase === 'title' && text.includes(SCREEN.clear)) this.setPhase('running');
    const {bell} = SCREEN;
    for (let at = seen.indexOf(bell, from); at >= 0; at = seen.indexOf(bell, at + 1)) {
      const indices = [...seen.slice(0, at).matchAll(SCREEN.status)];
      this.ring(ringing(thread, indices.length ? Number(indices[indices.length - 1][1]) : null));
    }
    if (this.phase === 'running' && seen.includes(SCREEN.closing)) {
      this.announce(this.countText());
      this.setPhase('closing');
      if (!this.part.analysis.seen) this.hooks.noneSeen(this);
    }
    this.tail = seen.slice(-TAIL);
  }

  // A part of a run opened from a file or kept from before: its program's output as it ended,
  // with its timeline, its count and its step view. said: where the run comes from.
  recorded(part, said) {
    this.part = part;
    this.say.replaceChildren();
    this.term.reset();
    this.box.classList.add('recorded');
    this.box.setAttribute('aria-label', `${this.name}, ${said}`);
    for (const {text, thread} of part.prints) this.term.write(paint(text, thread));
    this.timeline.show(part);
    this.phase = 'recorded';
    this.box.dataset.phase = 'recorded';
    this.showWhat(true);
    this.setState(said);
    this.announce(`${said} geöffnet, ${this.countText()}`);
  }

  // Off the page, to come back with its run as it has grown meanwhile.
  detach() {
    this.timeline.shrink();
    this.box.remove();
  }

  // Gone for good, with its terminal.
  dispose() {
    this.detach();
    this.term.dispose();
  }
}

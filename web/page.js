'use strict';
// The four alarm programs side by side. Each runs in a frame of its own; this page owns their
// terminals, hands every key typed here to all four and rings their bells.

const PROGRAMS = [
  {name: 'alarms_sequential', how: 'one after another on the main thread',
   what: 'alarms 3 and 4 (due at 8 and 7 s) ring only at 15 s, each after a burst of 16 redraws'},
  {name: 'alarms_threaded', how: 'five threads, nothing coordinating the screen',
   what: 'redraws of different threads interleave: the screen garbles'},
  {name: 'alarms_locked', how: 'five threads, each redraw under a lock',
   what: 'always one whole status line between redraws'},
  {name: 'alarms_locked_wide', how: 'as alarms_locked, with 64-bit time values',
   what: 'the same'},
];

// ?programs=threaded,locked shows only those panes; the names go without "alarms_". Without
// it a machine of one processor starts only the two that make the lesson: ten alarm threads
// instead of sixteen share it with the page that draws the terminals.
const FEW = ['threaded', 'locked'];
function chosenPrograms() {
  const asked = new URLSearchParams(location.search).get('programs');
  const names = asked ? asked.split(',') : navigator.hardwareConcurrency < 2 ? FEW : [];
  const chosen = PROGRAMS.filter(program => names.includes(program.name.replace(/^alarms_/, '')));
  return chosen.length ? chosen : PROGRAMS;
}

// Keys that are no character come from the Windows console as two codes, a prefix and the scan
// code; the programs read them so here too.
const EXTENDED = {
  ArrowUp: [0xe0, 72], ArrowDown: [0xe0, 80], ArrowLeft: [0xe0, 75], ArrowRight: [0xe0, 77],
  Home: [0xe0, 71], End: [0xe0, 79], PageUp: [0xe0, 73], PageDown: [0xe0, 81],
  Insert: [0xe0, 82], Delete: [0xe0, 83], F11: [0xe0, 133], F12: [0xe0, 134],
};
for (let n = 1; n <= 10; n++) EXTENDED['F' + n] = [0, 58 + n];
const CONTROL = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};

// The codes of a key, or null for keys that give none (Shift alone) and the browser's shortcuts.
function keyCodes(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key in EXTENDED) return EXTENDED[event.key];
  if (event.key in CONTROL) return [CONTROL[event.key]];
  const chars = [...event.key];
  if (chars.length !== 1) return null;
  const code = chars[0].codePointAt(0);
  return [code < 256 ? code : 0x3f];
}

// For tests and for a look from the console: every print as it reached the page.
window.alarmPanes = [];
window.alarmErrors = [];
window.addEventListener('error', event => window.alarmErrors.push(String(event.message)));
window.addEventListener('unhandledrejection',
                        event => window.alarmErrors.push(String(event.reason)));

const panes = [];
let audio = null;

function beep() {
  if (!audio) return;
  const now = audio.currentTime;
  const tone = audio.createOscillator();
  const gain = audio.createGain();
  tone.frequency.value = 880;
  gain.gain.setValueAtTime(0.2, now);
  gain.gain.exponentialRampToValueAtTime(0.001, now + 0.15);
  tone.connect(gain).connect(audio.destination);
  tone.start(now);
  tone.stop(now + 0.15);
}

function ring(pane) {
  pane.entry.rings += 1;
  pane.box.classList.remove('ring');
  void pane.box.offsetWidth;  // restarts the flash when bells follow each other closely
  pane.box.classList.add('ring');
  beep();
}

function setState(pane, text) { pane.state.textContent = text; }

function startProgram(pane) {
  pane.entry = {name: pane.name, log: [], rings: 0, exit: null, exitAt: null, garbled: 0};
  pane.timeline.start();
  window.alarmPanes[pane.index] = pane.entry;
  pane.ready = false;
  pane.keys = [];
  pane.term.reset();
  if (pane.frame) pane.frame.remove();
  pane.frame = null;
  // Threads share memory, which the browser grants only to a page isolated from other origins.
  if (!window.crossOriginIsolated) {
    setState(pane, 'cannot run here: the server must send the headers Cross-Origin-Opener-Policy: ' +
                   'same-origin and Cross-Origin-Embedder-Policy: require-corp');
    return;
  }
  setState(pane, 'loading');
  pane.frame = document.createElement('iframe');
  pane.frame.title = pane.name + ' (runs here, shows in the terminal above)';
  pane.frame.src = 'program.html?program=' + encodeURIComponent(pane.name);
  pane.box.append(pane.frame);
}

function paneOf(win) { return panes.find(pane => pane.frame && pane.frame.contentWindow === win); }

// What the frames call; a frame that was replaced finds no pane and is ignored.
window.alarmHost = {
  // thread: 0 main, 1 to 5 the alarm threads in start order; madeAt: when the program printed.
  print(win, text, thread, madeAt) {
    const pane = paneOf(win);
    if (!pane) return;
    const at = Date.now();
    pane.entry.log.push([at, text, thread, madeAt]);
    pane.timeline.add(at, text, thread);
    pane.entry.garbled = pane.timeline.garbled;
    pane.term.write(AlarmTimeline.paint(text, thread));
    for (const char of text) if (char === '\x07') ring(pane);
  },
  ready(win) {
    const pane = paneOf(win);
    if (!pane) return;
    pane.ready = true;
    setState(pane, 'loaded: a key starts it');
    win.alarmKeys(pane.keys.splice(0));
  },
  exited(win, status) {
    const pane = paneOf(win);
    if (!pane) return;
    pane.entry.exit = status;
    pane.entry.exitAt = Date.now();
    setState(pane, `ended with status ${status}; Restart runs it again`);
  },
  failed(win, what) {
    const pane = paneOf(win);
    window.alarmErrors.push((pane ? pane.name + ': ' : '') + what);
    if (pane) setState(pane, 'failed: ' + what);
  },
};

function sendKey(codes) {
  for (const pane of panes) {
    if (pane.entry.exit !== null || !pane.frame) continue;
    if (pane.ready) {
      pane.frame.contentWindow.alarmKeys(codes);
      setState(pane, 'running');
    } else {
      pane.keys.push(...codes);
    }
  }
}

for (const [index, program] of chosenPrograms().entries()) {
  const box = document.createElement('section');
  box.className = 'pane';
  box.innerHTML = '<h2></h2><p class="about"></p><p class="state"></p><div class="screen"></div>';
  box.querySelector('h2').textContent = program.name;
  box.querySelector('.about').textContent = `${program.how}: ${program.what}`;
  document.getElementById('panes').append(box);
  // The DOM renderer with screen-reader mode keeps the text of the screen in the page. The
  // programs end a line with LF CR or LF alone, as a terminal's output processing expects.
  const term = new Terminal({cols: 62, rows: 7, convertEol: true, screenReaderMode: true,
                             disableStdin: true, fontFamily: 'monospace', fontSize: 15});
  term.attachCustomKeyEventHandler(() => false);
  term.open(box.querySelector('.screen'));
  const pane = {index, name: program.name, box, term, state: box.querySelector('.state'),
                frame: null, timeline: AlarmTimeline.create(box)};
  panes.push(pane);
  startProgram(pane);
}

// Which programs to show, as ?programs= chooses them, and the colours of the threads.
function addChoice() {
  const form = document.createElement('form');
  form.className = 'choice';
  form.append('Programme: ');
  const shown = chosenPrograms();
  for (const program of PROGRAMS) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = program.name.replace(/^alarms_/, '');
    box.checked = shown.includes(program);
    label.append(box, ' ' + box.value);
    form.append(label, ' ');
  }
  const show = document.createElement('button');
  show.textContent = 'Anzeigen';
  form.append(show);
  form.addEventListener('submit', event => {
    event.preventDefault();
    const names = [...form.querySelectorAll('input:checked')].map(box => box.value);
    location.search = names.length ? '?programs=' + names.join(',') : '';
  });
  document.querySelector('header').append(form, AlarmTimeline.legend());
}
addChoice();

// Captured before the terminals see the key, wherever the focus is.
window.addEventListener('keydown', event => {
  if (event.target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' ')) return;
  const codes = keyCodes(event);
  if (!codes) return;
  event.preventDefault();
  // Sound may start only after a key or a click on the page.
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio) audio.resume();
  sendKey(codes);
}, true);

document.getElementById('restart').addEventListener('click', event => {
  event.currentTarget.blur();
  panes.forEach(startProgram);
});

'use strict';
// The alarm programs side by side. Each runs in a frame of its own; this page owns their
// terminals, hands every key typed into them to all of them and rings their bells.

// The programs, in the order of the build's list (programs.json), each with what the page says
// of it: the texts follow from its choices, so that a program new to the list gets them too.
let PROGRAMS = [];

const DRIVER_TEXTS = {
  sequential: {
    short: 'Nacheinander', how: 'nacheinander im Hauptthread',
    what: 'Die Alarme 3 und 4 (fällig nach 8 und 7 s) klingeln erst bei 15 s, jeder nach einer ' +
          'Folge von 16 Neuzeichnungen'},
  threaded: {
    short: 'Threads', how: 'fünf Threads, nichts ordnet den Bildschirm',
    what: 'Ein Thread kann mitten in die Neuzeichnung eines anderen schreiben, und so ' +
          'entstehen vermischte Bildschirme. Die meisten sind nur Millisekunden oder gar nicht zu sehen; die ' +
          'Zeitleiste darunter zeigt jeden, und ein Klick auf sie öffnet die Schrittansicht, ' +
          'die Ausgabe für Ausgabe zeigt, wie er entstand'},
  locked: {
    short: 'Sperre', how: 'fünf Threads, jede Neuzeichnung unter einer Sperre',
    what: 'Jede Neuzeichnung ist ein kritischer Abschnitt, den die Sperre schützt. Solange ein ' +
          'Thread zeichnet, wartet jeder andere, der zeichnen will, und so steht nach jedem ' +
          'Löschen des Bildschirms bis zum nächsten immer genau eine ganze Statuszeile'},
};
// What a 64-bit time value changes: nothing on the screen.
const WIDE_WHY = 'Die Programme zeigen nur Sekunden seit dem Start, und die stimmen auch mit ' +
                 '32-Bit-Zeitwerten';

function sameChoices(one, other) {
  return one.driver === other.driver && one.display_lock === other.display_lock &&
         one.time_bits === other.time_bits;
}

function describe(program, programs) {
  const texts = DRIVER_TEXTS[program.driver === 'sequential' ? 'sequential' :
                             program.display_lock ? 'locked' : 'threaded'];
  if (program.time_bits === 32) return {...program, ...texts};
  // Said as the program of the same choices at 32 bits, where the list has one.
  const like = programs.find(other => sameChoices({...program, time_bits: 32}, other));
  if (like) {
    return {...program, short: '64 Bit', how: `wie ${like.name}, mit 64-Bit-Zeitwerten`,
            what: `Sieht aus wie ${like.name}, auch nach 2038. ${WIDE_WHY}`};
  }
  return {...program, short: `${texts.short}, 64 Bit`, how: `${texts.how} (mit 64-Bit-Zeitwerten)`,
          what: `${texts.what}. Das sieht auch nach 2038 so aus: ${WIDE_WHY}`};
}

async function loadPrograms() {
  const response = await fetch('programs.json');
  if (!response.ok) throw new Error(`programs.json: ${response.status} ${response.statusText}`);
  const programs = await response.json();
  PROGRAMS = programs.map(program => describe(program, programs));
}

// ?programs=threaded,locked shows only those panes; the names go without "alarms_". Without
// it a machine of one processor starts only the two that make the lesson: ten alarm threads,
// instead of fifteen and the sequential program's busy main thread, share it with the page.
const FEW = [{driver: 'threaded', display_lock: false, time_bits: 32},
             {driver: 'threaded', display_lock: true, time_bits: 32}];
function chosenPrograms() {
  const asked = new URLSearchParams(location.search).get('programs');
  const names = asked ? asked.split(',') : [];
  const few = !asked && navigator.hardwareConcurrency < 2;
  const chosen = PROGRAMS.filter(program => few ?
      FEW.some(choices => sameChoices(choices, program)) :
      names.includes(program.name.replace(/^alarms_/, '')));
  return chosen.length ? chosen : PROGRAMS;
}

// Keys that are no character come from the Windows console as two codes, a prefix and the scan
// code; the programs read them so here too. Function keys stay the browser's (F5 reloads, F11
// fills the screen): the programs would take them as the key that starts or ends them.
const EXTENDED = {
  ArrowUp: [0xe0, 72], ArrowDown: [0xe0, 80], ArrowLeft: [0xe0, 75], ArrowRight: [0xe0, 77],
  Home: [0xe0, 71], End: [0xe0, 79], PageUp: [0xe0, 73], PageDown: [0xe0, 81],
  Insert: [0xe0, 82], Delete: [0xe0, 83],
};
const CONTROL = {Enter: 13, Escape: 27, Backspace: 8};
const SPACE = [0x20];

// The codes of a key, or null for keys that give none (Shift alone, Tab, which moves the focus)
// and the browser's shortcuts.
function keyCodes(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key in EXTENDED) return EXTENDED[event.key];
  if (event.key in CONTROL) return [CONTROL[event.key]];
  return charCodes(event.key);
}

function charCodes(text) {
  const chars = [...text];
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

const panesBox = document.getElementById('panes');
const panes = [];
let audio = null;

// Sound may start only after a key or a tap on the page.
function wakeAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio) audio.resume();
}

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

// What a screen reader hears of a pane: each phase, each bell and the run's garbled screens
// once, politely, in a list of its own; the terminal's text it can read row by row.
function announce(pane, text) {
  const line = document.createElement('p');
  line.textContent = `${pane.name}: ${text}`;
  pane.say.append(line);
}

const RING_FLASH = [{borderColor: '#ffd54a', backgroundColor: '#6a5a16'}, {}];

function ring(pane, index) {
  pane.entry.rings += 1;
  // The flash, started anew when bells follow each other closely, without making the browser
  // lay out the page there and then, while other panes' prints wait.
  pane.box.animate(RING_FLASH, {duration: 350, easing: 'ease-out'});
  beep();
  announce(pane, index === null ? 'Alarm klingelt' : `Alarm ${index} klingelt`);
}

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

function setPhase(pane, phase, detail) {
  if (pane.phase === phase && !detail) return;
  pane.phase = phase;
  const said = detail ? `${PHASES[phase]}: ${detail}` : PHASES[phase];
  const hint = phase === 'ended' ? `„${restartLabel()}“ startet es wieder` : HINTS[phase];
  pane.state.textContent = hint && !detail ? `${said} – ${hint}` : said;
  pane.state.title = pane.state.textContent;
  pane.box.dataset.phase = phase;
  if (phase !== 'loading') announce(pane, said);
}

const TITLE_TEXT = 'Programm zum mehrfachen Wecken';
const CLOSING_TEXT = 'Beendigung';
const CLEAR = '\x1b[2J';
const STATUS_INDEX = /\[Idx:(\d+)\]/g;

// Follows one print of a program: its phase, and for each bell the alarm that rang, known from
// the thread that printed it (or, on one thread, from the status line before it).
function follow(pane, text, thread) {
  const seen = pane.tail + text;
  const from = pane.tail.length;
  if (pane.phase === 'loading' && seen.includes(TITLE_TEXT)) setPhase(pane, 'title');
  if (pane.phase === 'title' && text.includes(CLEAR)) setPhase(pane, 'running');
  for (let at = seen.indexOf('\x07', from); at >= 0; at = seen.indexOf('\x07', at + 1)) {
    const indices = [...seen.slice(0, at).matchAll(STATUS_INDEX)];
    ring(pane, AlarmTimeline.ringing(thread, indices.length ?
                                         Number(indices[indices.length - 1][1]) : null));
  }
  if (pane.phase === 'running' && seen.includes(CLOSING_TEXT)) {
    const {garbled, stretches} = pane.timeline;
    announce(pane, `${garbled} von ${stretches} ${stretches === 1 ? 'Bildschirm' :
                                                                 'Bildschirmen'} vermischt`);
    setPhase(pane, 'closing');
    // Where a program that can garble left none on view, the recorded run shows what it does.
    if (pane.program.driver === 'threaded' && !pane.program.display_lock &&
        !pane.timeline.seen) {
      const example = document.querySelector('header .runs .example');
      example.classList.add('suggested');
      announce(pane, 'kein vermischter Bildschirm war zu sehen; „Beispiel-Lauf öffnen“ zeigt ' +
                     'einen aufgenommenen Lauf, in dem welche zu sehen waren');
    }
  }
  pane.tail = seen.slice(-200);
}

function startProgram(pane) {
  pane.entry = {name: pane.name, log: [], rings: 0, exit: null, exitAt: null, garbled: 0};
  pane.timeline.start();
  window.alarmPanes[pane.index] = pane.entry;
  pane.ready = false;
  pane.keys = [];
  pane.tail = '';
  pane.phase = null;
  pane.say.replaceChildren();
  pane.term.reset();
  if (pane.frame) pane.frame.remove();
  setPhase(pane, 'loading');
  pane.frame = document.createElement('iframe');
  pane.frame.title = `${pane.name} (läuft hier, zeigt sich im Terminal darüber)`;
  pane.frame.tabIndex = -1;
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
    // The date, as the programs' calendar clock reads it: the checks of a run judge each arrival
    // against the turn of its seconds.
    const at = Date.now();
    // With the frames the page had drawn by then, which tell a saved run what was on view.
    pane.entry.log.push([at, text, thread, madeAt, pane.timeline.frames]);
    pane.timeline.add(at, text, thread, madeAt);
    pane.entry.garbled = pane.timeline.garbled;
    pane.entry.garbledSeen = pane.timeline.seen;
    pane.term.write(AlarmTimeline.paint(text, thread));
    follow(pane, text, thread);
  },
  ready(win) {
    const pane = paneOf(win);
    if (!pane) return;
    pane.ready = true;
    win.alarmKeys(pane.keys.splice(0));
  },
  exited(win, status) {
    const pane = paneOf(win);
    if (!pane) return;
    pane.entry.exit = status;
    pane.entry.exitAt = Date.now();
    setPhase(pane, 'ended', status === 0 ? '' : `Exit-Status ${status}`);
  },
  failed(win, what) {
    const pane = paneOf(win);
    window.alarmErrors.push((pane ? pane.name + ': ' : '') + what);
    if (pane) setPhase(pane, 'failed', what);
  },
};

function sendKey(codes) {
  wakeAudio();
  for (const pane of panes) {
    if (pane.entry.exit !== null || !pane.frame) continue;
    if (pane.ready) {
      pane.frame.contentWindow.alarmKeys(codes);
    } else {
      pane.keys.push(...codes);
    }
  }
}

function buildPane(index, program) {
  const box = document.createElement('section');
  box.className = 'pane';
  box.innerHTML = '<div class="head"><h2></h2><p class="state"></p></div>' +
                  '<div class="screen"></div>' +
                  '<details class="about"><summary></summary><p></p></details>' +
                  '<div class="say" role="log" aria-live="polite"></div>';
  box.querySelector('h2').textContent = program.name;
  box.querySelector('.about summary').textContent = program.how;
  box.querySelector('.about p').textContent = program.what + '.';
  box.setAttribute('aria-label', `${program.name}, ${program.short}`);
  panesBox.append(box);
  // The DOM renderer with screen-reader mode keeps the text of the screen in the page. The
  // programs end a line with LF CR or LF alone, as a terminal's output processing expects. Input
  // stays on, so that an on-screen keyboard opens for the terminal and its keys arrive.
  const term = new Terminal({cols: 62, rows: 7, scrollback: 0, convertEol: true,
                             screenReaderMode: true, fontFamily: 'monospace', fontSize: 15});
  term.attachCustomKeyEventHandler(() => false);
  const screen = box.querySelector('.screen');
  term.open(screen);
  // The terminal's own live region would read out every redraw, sixteen a second and more; the
  // pane's list says what happens instead.
  const echo = box.querySelector('.xterm .live-region');
  if (echo) echo.remove();
  quietEmptyRows(box.querySelector('.xterm-accessibility-tree'));
  const pane = {index, name: program.name, short: program.short, program, box, term,
                state: box.querySelector('.state'), say: box.querySelector('.say'), frame: null,
                timeline: AlarmTimeline.create(box, program.name)};
  // A tap on a terminal is a key; a tap anywhere else in the pane is only a look.
  screen.addEventListener('click', () => sendKey(SPACE));
  panes.push(pane);
  return pane;
}

function createPane(index, program) {
  startProgram(buildPane(index, program));
}

// A run from a file, in panes of their own in place of the programs, which end: each pane shows
// its program's output as it ended, with its timeline, its count and its step view. Its texts
// reach the page as text only (runs.js has checked each print).
function showRecording(run) {
  for (const pane of panes) {
    if (pane.frame) pane.frame.remove();
    pane.box.remove();
  }
  panes.length = 0;
  window.alarmPanes = [];
  const when = AlarmRuns.dateOf(run);
  const origin = [run.browser && `Browser: ${run.browser}`,
                  run.processors && `${run.processors} ${run.processors === 1 ? 'Prozessor' :
                                                                              'Prozessoren'}`]
                     .filter(Boolean).join(', ');
  for (const [index, recorded] of run.panes.entries()) {
    const known = PROGRAMS.find(program => program.name === recorded.program);
    const program = known || {name: recorded.program, short: 'Aufnahme',
                              how: 'ein Programm, das diese Seite nicht kennt', what: 'Aufgenommen'};
    const pane = buildPane(index, program);
    pane.box.classList.add('recorded');
    pane.box.setAttribute('aria-label', `${program.name}, Aufnahme vom ${when}`);
    pane.entry = {name: program.name, recorded: true, exit: null, rings: 0, garbled: 0,
                  log: recorded.prints.map(({at, text, thread, made, frame}) =>
                      [at, text, thread, made === undefined ? at : made, frame])};
    window.alarmPanes[index] = pane.entry;
    pane.timeline.start(true);
    for (const [at, text, thread, made, frame] of pane.entry.log) {
      pane.timeline.add(at, text, thread, made, frame === null ? undefined : frame);
      pane.term.write(AlarmTimeline.paint(text, thread));
    }
    pane.timeline.flush();
    pane.entry.garbled = pane.timeline.garbled;
    pane.entry.garbledSeen = pane.timeline.seen;
    pane.phase = 'recorded';
    pane.box.dataset.phase = 'recorded';
    pane.state.textContent = `Aufnahme vom ${when}${origin ? ` (${origin})` : ''}`;
    pane.state.title = pane.state.textContent;
    const {garbled, stretches} = pane.timeline;
    announce(pane, `Aufnahme vom ${when} geöffnet, ${garbled} von ${stretches} ` +
                   `${stretches === 1 ? 'Bildschirm' : 'Bildschirmen'} vermischt`);
  }
  panesBox.dataset.count = panes.length;
  document.getElementById('restart').textContent = 'Zurück zu den Programmen';
  refit();
}

// What the page says of a file it did not open; the page stays as it was.
function refuse(message) {
  const box = document.getElementById('run-message');
  box.textContent = message;
  box.hidden = false;
}

async function openRun(text, bytes) {
  const {run, error} = AlarmRuns.read(text, bytes);
  if (error) {
    refuse(error);
    return;
  }
  document.getElementById('run-message').hidden = true;
  showRecording(run);
}

async function openFile(file) {
  if (file.size > AlarmRuns.MOST_BYTES) {
    refuse(AlarmRuns.read('', file.size).error);
    return;
  }
  await openRun(await file.text(), file.size);
}

// Every pane's run so far as one file, named for its date.
async function saveRun() {
  let page = '';
  try {
    page = (await (await fetch('files.json')).json()).version;
  } catch (error) {
    // A page without its list is still a page; the file then names no version.
  }
  const recorded = panes.filter(pane => pane.entry.log.length);
  if (!recorded.length) return;
  const date = Math.min(...recorded.map(pane => pane.entry.log[0][0]));
  const text = AlarmRuns.write({page, date, panes: recorded.map(pane => ({
    program: pane.name, log: pane.entry.log}))});
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: 'application/json'}));
  const stamp = new Date(date).toISOString().slice(0, 16).replace('T', '-').replace(':', '');
  link.download = `lauf-${stamp}.json`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// „Lauf speichern“, „Lauf öffnen“ (or a file dropped on the page), „Beispiel-Lauf öffnen“.
function addRunControls() {
  const box = document.createElement('span');
  box.className = 'runs';
  const button = (label, action) => {
    const control = document.createElement('button');
    control.type = 'button';
    control.textContent = label;
    control.addEventListener('click', action);
    box.append(control, ' ');
    return control;
  };
  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.json,application/json';
  picker.hidden = true;
  picker.addEventListener('change', () => {
    if (picker.files.length) openFile(picker.files[0]);
    picker.value = '';
  });
  button('Lauf speichern', saveRun).className = 'save';
  button('Lauf öffnen', () => picker.click()).className = 'open';
  button('Beispiel-Lauf öffnen', async () => {
    try {
      const response = await fetch(EXAMPLE);
      if (!response.ok) throw new Error(response.statusText);
      const text = await response.text();
      await openRun(text, text.length);
    } catch (error) {
      refuse(`Der Beispiel-Lauf (${EXAMPLE}) ist nicht zu laden: ${error.message}`);
    }
  }).className = 'example';
  box.append(picker);
  // Beside the key to the timelines' marks, where the header has room left on wide screens.
  document.querySelector('header .legends').append(box);
  const message = document.createElement('p');
  message.id = 'run-message';
  message.className = 'run-message';
  message.setAttribute('role', 'alert');
  message.hidden = true;
  document.querySelector('header').append(message);
  window.addEventListener('dragover', event => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
      event.preventDefault();
    }
  });
  window.addEventListener('drop', event => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });
}
// The recorded run that ships with the site (tools/record_run.py makes it).
const EXAMPLE = 'beispiel-lauf.json';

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

// What the restart button restarts: all of them, or the programs chosen by name.
const COUNT_WORDS = ['', '', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben', 'acht', 'neun',
                     'zehn', 'elf', 'zwölf'];
function restartLabel() {
  if (panes.length === PROGRAMS.length && panes.length > 1) {
    return `Alle ${COUNT_WORDS[panes.length] || panes.length} neu starten`;
  }
  const names = panes.map(pane => pane.name.replace(/^alarms_/, ''));
  const list = names.length > 1 ?
      `${names.slice(0, -1).join(', ')} und ${names[names.length - 1]}` : names[0];
  return `${list} neu starten`;
}

// Keys go to the programs while the panes' region, a terminal in it, or nothing in particular
// has the focus; the page's controls, the timelines and the panes' descriptions keep theirs.
function forPrograms(target) {
  return target === document.body || target === document.documentElement ||
         target === panesBox || (panesBox.contains(target) && target.closest('.screen') !== null);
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
  document.querySelector('header .controls').append(form);
  document.querySelector('header').append(AlarmTimeline.legend());
}

window.addEventListener('keydown', event => {
  if (!forPrograms(event.target) || event.isComposing) return;
  const codes = keyCodes(event);
  if (!codes) return;
  event.preventDefault();
  sendKey(codes);
}, true);

// An on-screen keyboard names no key ("Unidentified") and types into the terminal's text field
// instead: each character typed is a key.
panesBox.addEventListener('input', event => {
  if (event.target.tagName !== 'TEXTAREA') return;
  sendKey(charCodes(event.data || '') || SPACE);
  event.target.value = '';
});

// The terminals keep 62 columns and 7 rows; the font grows or shrinks to fill the width of a
// pane and, where the panes share the screen, its height, less what its heading and a strip of
// timeline need: the terminal first, the timeline takes what is left. All get the same size.
// The terminal's size follows its font at once, so each guess is measured and mended.
// The strip: the garble count, which may take two lines in a narrow pane, and a little more;
// in a low pane a fifth of it.
const TIMELINE_ROOM = 60;
function fitTerminals() {
  if (!panes.length) return;
  const grid = getComputedStyle(panesBox).display === 'grid';
  const rooms = panes.map(pane => {
    const screen = pane.box.querySelector('.screen');
    let height = Infinity;
    if (grid) {
      const style = getComputedStyle(pane.box);
      height = pane.box.clientHeight - parseFloat(style.paddingTop) -
               parseFloat(style.paddingBottom) -
               Math.min(TIMELINE_ROOM, pane.box.clientHeight / 5);
      for (const part of pane.box.children) {
        if (part !== screen && !part.matches('.timeline, .say, iframe')) {
          height -= part.offsetHeight;
        }
      }
    }
    return {shown: pane.term.element.querySelector('.xterm-screen'), width: screen.clientWidth,
            height};
  });
  const now = panes[0].term.options.fontSize;
  let size = Infinity;
  for (const room of rooms) {
    const width = room.shown.offsetWidth, height = room.shown.offsetHeight;
    if (!width || !height || !room.width) return;
    size = Math.min(size, now * room.width / width, now * room.height / height);
  }
  size = Math.max(4, Math.min(32, Math.floor(size * 4) / 4));
  const setAll = value => panes.forEach(pane => {
    if (pane.term.options.fontSize !== value) pane.term.options.fontSize = value;
  });
  setAll(size);
  // Cells are rounded to whole pixels, so a size can come out a little larger than its share.
  const tooLarge = () => rooms.some(room => room.shown.offsetWidth > room.width + 0.5 ||
                                            room.shown.offsetHeight > room.height + 0.5);
  while (size > 4 && tooLarge()) {
    size -= 0.25;
    setAll(size);
  }
  fitTimelines(grid);
}

// In the grid each timeline gets what its pane leaves under the terminal, all at the font of
// the pane with the least room, so that all four are drawn at one scale; stacked, each may be
// as high as its terminal. „Zeitleiste vergrößern“ shows one across the window, larger.
const TIMELINE_FONT = '--timeline-font';
function fitTimelines(grid) {
  const fit = panes.filter(pane => panesBox.contains(pane.timeline.box));
  if (!fit.length) return;
  let room = Infinity;
  for (const pane of fit) {
    if (!grid) {
      room = Math.min(room, pane.term.element.querySelector('.xterm-screen').offsetHeight);
      continue;
    }
    const style = getComputedStyle(pane.box);
    const bottom = pane.box.getBoundingClientRect().bottom - parseFloat(style.borderBottomWidth) -
                   parseFloat(style.paddingBottom);
    room = Math.min(room, bottom - pane.timeline.box.querySelector('.marks')
                                       .getBoundingClientRect().top);
  }
  const most = parseFloat(getComputedStyle(document.documentElement).fontSize) * 0.85;
  const size = Math.max(2, Math.min(most, Math.floor(room / AlarmTimeline.HEIGHT_EM * 4) / 4));
  if (panesBox.style.getPropertyValue(TIMELINE_FONT) !== `${size}px`) {
    panesBox.style.setProperty(TIMELINE_FONT, `${size}px`);
  }
}

let fitPending = false;
function refit() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => {
    fitPending = false;
    fitTerminals();
  });
}

// Threads share memory, which the browser grants only to a page isolated from other origins.
// A server that sends the two headers for it isolates the page at once; on any other the
// service worker beside this page adds them, and the page reloads once it serves it.
const RELOADED = 'alarms-reloaded-for-isolation';
// A mark older than this is from an earlier visit, not from the reload just made.
const RELOAD_MS = 15000;

async function isolate() {
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem(RELOADED);
    // An isolated page may still lack shared memory, as WebKit does unless switched on.
    return typeof SharedArrayBuffer === 'function' ? 'isolated' : 'noshared';
  }
  if (location.protocol === 'file:') return 'file';
  if (!window.isSecureContext) return 'insecure';
  if (!navigator.serviceWorker) return 'noworker';
  // Reloaded for it already and still not isolated: say so rather than reload again. The next
  // reload by hand tries once more.
  if (Date.now() - Number(sessionStorage.getItem(RELOADED)) < RELOAD_MS) {
    sessionStorage.removeItem(RELOADED);
    return 'failed';
  }
  try {
    await navigator.serviceWorker.register('isolate.js');
    // Once the worker is active it serves every load of this folder, this page's next one too.
    await navigator.serviceWorker.ready;
  } catch (error) {
    window.alarmErrors.push('service worker: ' + error);
    return 'failed';
  }
  // Chromium keeps this page, never isolated, in its back-forward cache and shows it again on
  // the next reload, the notice unchanged; it must then reload once more, after the handler,
  // since Chromium drops a reload asked for within it.
  window.addEventListener('pageshow', event => {
    if (event.persisted) setTimeout(() => location.reload());
  });
  sessionStorage.setItem(RELOADED, String(Date.now()));
  location.reload();
  return 'reloading';
}

const NOTICES = {
  file: ['Die Seite ist als Datei geöffnet, nicht über einen Webserver.',
         'Die Programme brauchen einen. Im Projektordner startet <code>tools/web.sh</code> einen ' +
         'und nennt die Adresse (http://127.0.0.1:8000/). Jeder andere Webserver, der diesen ' +
         'Ordner ausliefert, tut es auch, etwa <code>python3 -m http.server</code> im Ordner ' +
         'der Seite; dann http://127.0.0.1:8000/ im Browser öffnen.'],
  insecure: ['Diese Adresse ist nicht sicher genug für die Programme.',
             'Die Threads der Programme teilen Speicher, und den geben Browser nur Seiten über ' +
             'https:// oder ' +
             'auf dem eigenen Rechner (127.0.0.1, localhost). Die Seite auf einen Server mit ' +
             'https legen oder auf dem Rechner öffnen, der sie ausliefert.'],
  noworker: ['Die Programme können hier nicht starten.',
             'Die Threads der Programme teilen Speicher, und den gibt der Browser nur einer ' +
             'Seite, die von ' +
             'anderen Seiten abgeschottet ist. Das besorgt hier ein Service Worker der Seite, ' +
             'doch dieser Browser lässt keinen zu (etwa in einem privaten Fenster). Ein ' +
             'normales Fenster hilft, oder ein Server, der zu jeder Datei diese zwei ' +
             'Kopfzeilen sendet: <code>Cross-Origin-Opener-Policy: same-origin</code> und ' +
             '<code>Cross-Origin-Embedder-Policy: require-corp</code>.'],
  failed: ['Die Programme können hier nicht starten.',
           'Die Threads der Programme teilen Speicher, und den gibt der Browser nur einer ' +
           'Seite, die von ' +
           'anderen Seiten abgeschottet ist. Das sollte der Service Worker dieser Seite ' +
           '(isolate.js) besorgen, doch auch nach dem Neuladen ist sie es nicht. Hilft ' +
           'erneutes Laden nicht, muss der Server zu jeder Datei diese zwei Kopfzeilen senden: ' +
           '<code>Cross-Origin-Opener-Policy: same-origin</code> und ' +
           '<code>Cross-Origin-Embedder-Policy: require-corp</code>.'],
  noshared: ['Die Programme können in diesem Browser nicht starten.',
             'Die Threads der Programme teilen Speicher über einen ' +
             '<code>SharedArrayBuffer</code>. Die Seite ist dafür von anderen Seiten ' +
             'abgeschottet, doch dieser Browser bietet ihn trotzdem nicht an. Getestet sind ' +
             'Chromium und Firefox, die ihn anbieten, und WebKitGTK, das ihn erst anbietet, ' +
             'wenn es mit der Umgebungsvariablen <code>JSC_useSharedArrayBuffer=1</code> ' +
             'gestartet wird.'],
  noprograms: ['Die Programme können nicht starten.',
               'Die Liste der Programme, <code>programs.json</code>, fehlt im Ordner der Seite ' +
               'oder ist nicht lesbar. Den ganzen Ordner, den der Bau schreibt ' +
               '(<code>build/web/web/site/</code>), so, wie er ist, auf den Server kopieren.'],
  reloading: ['Die Seite wird für die Programme vorbereitet und gleich neu geladen …', ''],
};

function showNotice(kind) {
  const [title, text] = NOTICES[kind];
  const notice = document.createElement('div');
  notice.className = 'notice';
  notice.setAttribute('role', 'status');
  notice.dataset.kind = kind;
  notice.innerHTML = '<h2></h2><p></p>';
  notice.querySelector('h2').textContent = title;
  notice.querySelector('p').innerHTML = text;
  panesBox.replaceChildren(notice);
  panesBox.classList.add('noticed');
}

async function main() {
  const how = await isolate();
  if (how !== 'isolated') {
    showNotice(how);
    return;
  }
  try {
    await loadPrograms();
  } catch (error) {
    window.alarmErrors.push(String(error));
    showNotice('noprograms');
    return;
  }
  addChoice();
  addRunControls();
  Terminal.strings.promptLabel = 'Tasten für alle Programme der Seite';
  for (const [index, program] of chosenPrograms().entries()) createPane(index, program);
  panesBox.dataset.count = panes.length;
  document.getElementById('restart').textContent = restartLabel();
  refit();
  // The panes, and each count, which may take a second line and leave its timeline less room.
  const sizes = new ResizeObserver(refit);
  sizes.observe(panesBox);
  for (const pane of panes) sizes.observe(pane.timeline.box.querySelector('.top'));
  document.getElementById('restart').addEventListener('click', () => {
    // After a recording, the programs come back as the page starts them.
    if (panes.some(pane => pane.entry.recorded)) {
      location.reload();
      return;
    }
    panes.forEach(startProgram);
    // The next key is for the programs just restarted.
    panesBox.focus({preventScroll: true});
  });
}

main();

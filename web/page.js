// The alarm programs side by side: the page that wires the rest together. Each program runs
// in a frame of its own (host.js); this page gives every key typed into the panes to all of
// them, and shows a run, live or opened from a file, in one pane per program.
import {dateOf} from './runs.js';
import {plural} from './format.js';
import {hostPrograms, sendKey, start, stop} from './host.js';
import {isolate} from './isolation.js';
import {charCodes, keyCodes, SPACE} from './keys.js';
import {keepFitted} from './layout.js';
import {legend} from './legend.js';
import {showNotice} from './notices.js';
import {Pane} from './pane.js';
import {canGarble, chosenPrograms, loadPrograms, shortName, unknownProgram} from './programs.js';
import {ProgramRun, Run} from './run.js';
import {addRunControls} from './runcontrols.js';
import {SCREEN} from './screen.js';
import {wakeAudio} from './sound.js';
import {expose, reportError} from './testing.js';

const panesBox = document.getElementById('panes');
const restartButton = document.getElementById('restart');
let programs = [];
let panes = [];
// The run the panes show: the class's own, or one opened from a file.
let shown = null;
let fitting = null;

// What the restart button restarts: all of them, or the programs chosen by name.
const COUNT_WORDS = ['', '', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben', 'acht', 'neun',
                     'zehn', 'elf', 'zwölf'];
function restartLabel() {
  if (panes.length === programs.length && panes.length > 1) {
    return `Alle ${COUNT_WORDS[panes.length] || panes.length} neu starten`;
  }
  const names = panes.map(pane => shortName(pane.program));
  const list = names.length > 1 ?
      `${names.slice(0, -1).join(', ')} und ${names[names.length - 1]}` : names[0];
  return `${list} neu starten`;
}

// Where a program that can garble left none on view, the recorded run shows what it does.
function noneSeen(pane) {
  if (!canGarble(pane.program)) return;
  document.querySelector('header .runs .example').classList.add('suggested');
  pane.announce('kein vermischter Bildschirm war zu sehen; „Beispiel-Lauf öffnen“ zeigt ' +
                'einen aufgenommenen Lauf, in dem welche zu sehen waren');
}

const hooks = {restartLabel, noneSeen, tap: () => keyForAll(SPACE)};

function keyForAll(codes) {
  wakeAudio();
  sendKey(codes);
}

function showPanes(list) {
  for (const pane of panes) {
    stop(pane);
    pane.remove();
  }
  panes = list.map(program => new Pane(panesBox, program, hooks));
  panes.forEach(pane => fitting.watch(pane));
  panesBox.dataset.count = panes.length;
  fitting.refit();
}

// A new live run of every pane's program.
function startAll() {
  shown = new Run({source: 'live'});
  for (const pane of panes) {
    const part = new ProgramRun(pane.name, SCREEN);
    shown.programs.push(part);
    start(pane, part);
  }
  expose(panes.map(pane => ({part: pane.part, recorded: false})));
}

// A run from a file, in panes of their own in place of the programs, which end.
function showRecording(run) {
  shown = run;
  showPanes(run.programs.map(part => programs.find(program => program.name === part.program) ||
                                     unknownProgram(part.program)));
  const when = dateOf({date: run.date});
  const origin = [run.browser && `Browser: ${run.browser}`,
                  run.processors && plural(run.processors, 'Prozessor', 'Prozessoren')]
                     .filter(Boolean).join(', ');
  panes.forEach((pane, index) => pane.recorded(run.programs[index], when, origin));
  expose(panes.map(pane => ({part: pane.part, recorded: true})));
  restartButton.textContent = 'Zurück zu den Programmen';
}

// Keys go to the programs while the panes' region, a terminal in it, or nothing in particular
// has the focus; the page's controls, the timelines and the panes' descriptions keep theirs.
function forPrograms(target) {
  return target === document.body || target === document.documentElement ||
         target === panesBox || (panesBox.contains(target) && target.closest('.screen') !== null);
}

// Which programs to show, as ?programs= chooses them.
function addChoice() {
  const form = document.createElement('form');
  form.className = 'choice';
  form.append('Programme: ');
  const chosen = chosenPrograms(programs, location.search, navigator.hardwareConcurrency);
  for (const program of programs) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = shortName(program);
    box.checked = chosen.includes(program);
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
}

function listen() {
  window.addEventListener('keydown', event => {
    if (!forPrograms(event.target) || event.isComposing) return;
    const codes = keyCodes(event);
    if (!codes) return;
    event.preventDefault();
    keyForAll(codes);
  }, true);
  // An on-screen keyboard names no key ("Unidentified") and types into the terminal's text
  // field instead: each character typed is a key.
  panesBox.addEventListener('input', event => {
    if (event.target.tagName !== 'TEXTAREA') return;
    keyForAll(charCodes(event.data || '') || SPACE);
    event.target.value = '';
  });
  restartButton.addEventListener('click', () => {
    // After a recording, the programs come back as the page starts them.
    if (shown.recorded) {
      location.reload();
      return;
    }
    startAll();
    // The next key is for the programs just restarted.
    panesBox.focus({preventScroll: true});
  });
}

function addControls() {
  addChoice();
  const header = document.querySelector('header');
  header.append(legend());
  const box = document.createElement('span');
  box.className = 'runs';
  // Beside the key to the timelines' marks, where the header has room left on wide screens.
  header.querySelector('.legends').append(box);
  addRunControls(box, header, {save: () => shown, opened: showRecording});
}

async function main() {
  const how = await isolate(reportError);
  // A page opened as a file has its notice from file.js already.
  if (how === 'file') return;
  if (how !== 'isolated') {
    showNotice(how);
    return;
  }
  try {
    if (!SCREEN) throw new Error('screen.json is missing or unreadable');
    programs = await loadPrograms();
  } catch (error) {
    reportError(String(error));
    showNotice('noprograms');
    return;
  }
  hostPrograms({error: reportError});
  addControls();
  Terminal.strings.promptLabel = 'Tasten für alle Programme der Seite';
  fitting = keepFitted(panesBox, () => panes);
  showPanes(chosenPrograms(programs, location.search, navigator.hardwareConcurrency));
  startAll();
  restartButton.textContent = restartLabel();
  listen();
}

main();

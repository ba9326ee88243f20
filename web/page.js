// The alarm programs side by side: the page that wires the rest together. Each program runs
// in a frame of its own (host.js); the page gives every key typed into the panes to all of
// them, and shows the runs it holds: the class's run, live, in one pane per program chosen,
// a run opened from a file in panes of its own, or several runs compared.
import {Choice} from './choice.js';
import {countWord, number} from './format.js';
import {Comparison} from './compare.js';
import {abandon, hostPrograms, sendKey, start, stop} from './host.js';
import {isolate} from './isolation.js';
import {charCodes, keyCodes, SPACE} from './keys.js';
import {keepFitted} from './layout.js';
import {legend} from './legend.js';
import {showNotice} from './notices.js';
import {Pane} from './pane.js';
import {canGarble, firstPrograms, loadPrograms, shortName, unknownProgram} from './programs.js';
import {ProgramRun, Run} from './run.js';
import {addRunControls, listRuns, note} from './runcontrols.js';
import {SCREEN} from './screen.js';
import {originOf, runName, Shelf} from './shelf.js';
import {wakeAudio} from './sound.js';
import {expose, reportError} from './testing.js';
import {Terminal} from './xterm/xterm.js';

const panesBox = document.getElementById('panes');
const compareBox = document.getElementById('compare');
const restartButton = document.getElementById('restart');
const page = {
  programs: [],
  // The class's run and its panes, one per program that has been chosen since its start.
  live: null,
  livePanes: new Map(),
  chosen: [],
  shelf: new Shelf(),
  // What is shown: {kind: 'live'}, {kind: 'run', run, panes, chosen} or {kind: 'compare'}.
  view: {kind: 'live'},
  shown: [],
  fitting: null,
  choice: null,
  comparison: null,
};

// What the restart button restarts: all of them, or the programs chosen by name.
function restartLabel() {
  const count = page.chosen.length;
  if (count === page.programs.length && count > 1) return `Alle ${countWord(count)} neu starten`;
  const names = page.chosen.map(name => name.replace(/^alarms_/, ''));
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

function keyForAll(codes) {
  if (page.view.kind !== 'live') return;
  wakeAudio();
  sendKey(codes);
}

const hooks = {restartLabel, noneSeen, tap: () => keyForAll(SPACE)};
const programOf = name => page.programs.find(program => program.name === name) ||
                          unknownProgram(name);
const order = name => page.programs.findIndex(program => program.name === name);

// The panes to show, in place of those shown.
function showPanes(panes, recorded) {
  for (const pane of page.shown) if (!panes.includes(pane)) pane.detach();
  for (const pane of panes) panesBox.append(pane.box);
  page.shown = panes;
  panesBox.dataset.count = panes.length;
  expose(panes.map(pane => ({part: pane.part, recorded})));
  page.fitting.refit();
}

// What is shown goes: a run's own panes for good, the class's only off the page.
function leave() {
  const {view} = page;
  if (view.kind === 'run') {
    view.panes.forEach(pane => pane.dispose());
    // Nor are they laid out again, their terminals gone.
    page.shown = page.shown.filter(pane => !view.panes.includes(pane));
  }
  if (view.kind === 'compare') page.comparison.clear();
  panesBox.hidden = false;
  compareBox.hidden = true;
  page.choice.enable(true);
}

// The list of runs in the header, the one shown chosen.
function updateRunList() {
  const runs = page.shelf.all(page.live);
  const {view} = page;
  listRuns(runs.map(runName), view.kind === 'run' ? runs.indexOf(view.run) : 0);
}

function livePane(name) {
  let pane = page.livePanes.get(name);
  if (!pane) {
    pane = new Pane(panesBox, programOf(name), hooks);
    page.fitting.watch(pane);
    page.livePanes.set(name, pane);
    startIn(page.live, pane);
  }
  return pane;
}

// A pane's program started anew as part of run, in the order of the program list.
function startIn(run, pane) {
  const part = new ProgramRun(pane.name, SCREEN);
  const at = run.programs.findIndex(other => order(other.program) > order(pane.name));
  run.programs.splice(at < 0 ? run.programs.length : at, 0, part);
  start(pane, part);
}

function showLive() {
  leave();
  page.view = {kind: 'live'};
  showPanes(page.chosen.map(livePane), false);
  page.choice.reflect(page.chosen);
  restartButton.textContent = restartLabel();
  updateRunList();
}

function showRun(run) {
  leave();
  const panes = run.programs.map(part => new Pane(panesBox, programOf(part.program), hooks));
  panes.forEach(pane => page.fitting.watch(pane));
  panes.forEach((pane, index) => pane.recorded(run.programs[index], originOf(run)));
  page.view = {kind: 'run', run, panes, chosen: run.programs.map(part => part.program)};
  showRecordedPanes();
  restartButton.textContent = 'Zurück zu den Programmen';
  updateRunList();
}

function showRecordedPanes() {
  const {panes, chosen, run} = page.view;
  showPanes(panes.filter(pane => chosen.includes(pane.name)), true);
  page.choice.reflect(chosen, run.programs.map(part => part.program));
}

function showCompare() {
  leave();
  page.view = {kind: 'compare'};
  panesBox.hidden = true;
  compareBox.hidden = false;
  page.choice.enable(false);
  const preferred = page.programs.find(program => canGarble(program));
  page.comparison.show(page.shelf.all(page.live), preferred && preferred.name);
  restartButton.textContent = 'Zurück zu den Programmen';
  updateRunList();
}

// „Anzeigen“: the programs ticked, for the run shown. The class's programs newly chosen start;
// those no longer chosen run on, off the page, until the next start.
function choose(names) {
  if (page.view.kind === 'run') {
    page.view.chosen = names;
    showRecordedPanes();
    return;
  }
  page.chosen = names;
  const short = names.map(name => shortName({name}));
  const search = short.length === page.programs.length ? '' : `?programs=${short.join(',')}`;
  history.replaceState(null, '', location.pathname + search);
  showLive();
}

// A new start of the programs chosen. The run before it stays among the page's runs.
function restartAll() {
  const before = page.live;
  if (before.programs.some(part => part.analysis.origin !== null)) {
    before.source = 'class';
    page.shelf.add(before);
    note(`Der Lauf davor bleibt erhalten: „Gezeigt“ zeigt ${runName(before)}, „Lauf ` +
         'speichern“ speichert ihn dann.');
  }
  page.live = new Run({source: 'live'});
  for (const [name, pane] of page.livePanes) {
    if (page.chosen.includes(name)) {
      startIn(page.live, pane);
    } else {
      stop(pane);
      pane.dispose();
      page.livePanes.delete(name);
    }
  }
  showLive();
}

// Keys go to the programs while the panes' region, a terminal in it, or nothing in particular
// has the focus; the page's controls, the timelines and the panes' descriptions keep theirs.
function forPrograms(target) {
  return target === document.body || target === document.documentElement ||
         target === panesBox || (panesBox.contains(target) && target.closest('.screen') !== null);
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
    if (page.view.kind !== 'live') {
      showLive();
      return;
    }
    restartAll();
    // The next key is for the programs just restarted.
    panesBox.focus({preventScroll: true});
  });
}

// One run opened is shown; several are compared.
function opened(runs) {
  runs.forEach(run => page.shelf.add(run));
  if (runs.length === 1) {
    showRun(runs[0]);
  } else {
    showCompare();
  }
}

function addControls() {
  const header = document.querySelector('header');
  page.choice = new Choice(header.querySelector('.controls'), page.programs, choose);
  header.append(legend());
  const box = document.createElement('span');
  box.className = 'runs';
  // Beside the key to the timelines' marks, where the header has room left on wide screens.
  header.querySelector('.legends').append(box);
  const shownRun = () => (page.view.kind === 'run' ? page.view.run : page.live);
  addRunControls(box, header, {
    save: shownRun, opened, compare: showCompare,
    choose: index => {
      const run = page.shelf.all(page.live)[index];
      if (run === page.live) showLive(); else showRun(run);
    },
  });
  page.comparison = new Comparison(compareBox);
}

// The page's title and its first lines say how many programs and alarms there are, and when
// the alarms ring, from the list and the screen's facts.
function describePage() {
  const ways = `Mehrfaches Wecken: eine Aufgabe, ${countWord(page.programs.length)} Arten, sie ` +
               'auszuführen';
  document.title = ways;
  document.querySelector('h1').textContent = ways;
  const times = SCREEN.wakeTimes.map(time => number(time));
  const alarms = countWord(times.length);
  const when = `${times.slice(0, -1).join(', ')} und ${times[times.length - 1]}`;
  document.getElementById('task').textContent =
      `${alarms[0].toUpperCase()}${alarms.slice(1)} Alarme klingeln ${when} Sekunden nach einem ` +
      'gemeinsamen Start.';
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
    page.programs = await loadPrograms();
    page.chosen = (await firstPrograms()).map(program => program.name);
  } catch (error) {
    abandon();
    reportError(String(error));
    showNotice('noprograms');
    return;
  }
  hostPrograms({error: reportError});
  describePage();
  addControls();
  Terminal.strings.promptLabel = 'Tasten für alle Programme der Seite';
  page.fitting = keepFitted(panesBox, () => page.shown);
  page.live = new Run({source: 'live'});
  showLive();
  listen();
}

main();

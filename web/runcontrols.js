// „Lauf speichern“, „Lauf öffnen“ (or files dropped on the page), „Beispiel-Lauf öffnen“,
// „Läufe vergleichen“ and the choice of the run shown: the run as a file, to the disk and back.
// What a file holds reaches the page as the page's model of a run (runs.js reads it); what is
// wrong with a file, the page says, naming the file.
import * as runs from './runs.js';
import {SCREEN} from './screen.js';

// The recorded run that ships with the site (tools/record_run.py makes it).
const EXAMPLE = 'beispiel-lauf.json';
// How long the link of a saved file stays valid.
const LINK_MS = 60000;

let message = null;
let runList = null;

// What the page says of the files it did not open, a line each; the page stays as it was.
function refuse(texts) {
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = 'Schließen';
  close.addEventListener('click', () => { message.hidden = true; });
  message.replaceChildren(...texts.map(text => {
    const line = document.createElement('span');
    line.className = 'refusal';
    line.textContent = text;
    return line;
  }), close);
  message.hidden = !texts.length;
}

// The version of the site, which a saved file names, or '' for a site without its list.
async function siteVersion() {
  try {
    return (await (await fetch('files.json')).json()).version;
  } catch (error) {
    return '';
  }
}

// A run as one file, named for its date.
export async function save(run) {
  if (run.began === null) return;
  run.page = run.page || await siteVersion();
  const text = runs.write(run, {browser: navigator.userAgent,
                                processors: navigator.hardwareConcurrency || null});
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: 'application/json'}));
  const stamp = new Date(run.began).toISOString().slice(0, 16).replace('T', '-').replace(':', '');
  link.download = `lauf-${stamp}.json`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), LINK_MS);
}

// A file's text as a run, or the reason it is none.
export function readRun(text, bytes, origin) {
  const {run, error} = runs.read(text, bytes, SCREEN);
  return error ? {error} : {run: runs.toRun(run, origin, SCREEN)};
}

async function readFile(file) {
  const read = file.size > runs.MOST_BYTES ? runs.read('', file.size, SCREEN) :
      readRun(await file.text(), file.size, {source: 'file', name: file.name});
  return read.error ? {error: `${file.name}: ${read.error}`} : read;
}

async function readExample() {
  try {
    const response = await fetch(EXAMPLE);
    if (!response.ok) throw new Error(response.statusText);
    const text = await response.text();
    return readRun(text, text.length, {source: 'example', name: EXAMPLE});
  } catch (error) {
    return {error: `Der Beispiel-Lauf (${EXAMPLE}) ist nicht zu laden: ${error.message}`};
  }
}

function button(box, label, className, action) {
  const control = document.createElement('button');
  control.type = 'button';
  control.textContent = label;
  control.className = className;
  control.addEventListener('click', action);
  box.append(control, ' ');
  return control;
}

// A word on what the page did with the runs, for a while (NOTE_MS).
const NOTE_MS = 10000;
let noteTimer = null;
export function note(text) {
  const box = document.getElementById('run-note');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(noteTimer);
  noteTimer = setTimeout(() => { box.hidden = true; }, NOTE_MS);
}

// The runs the page holds, by name, and the one shown.
export function listRuns(names, shown) {
  runList.replaceChildren(...names.map((name, index) => new Option(name, String(index))));
  runList.value = String(shown);
  runList.parentElement.hidden = names.length < 2;
}

// The controls, in box. hooks: save() the run to save, opened(runs) takes the runs read,
// compare() shows them side by side, choose(index) shows one of listRuns' runs.
export function addRunControls(box, header, hooks) {
  const opened = async readings => {
    const read = await Promise.all(readings);
    refuse(read.filter(({error}) => error).map(({error}) => error));
    const accepted = read.filter(({run}) => run).map(({run}) => run);
    if (accepted.length) hooks.opened(accepted);
  };
  const openFiles = files => opened([...files].map(readFile));
  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.json,application/json';
  picker.multiple = true;
  picker.hidden = true;
  picker.addEventListener('change', () => {
    if (picker.files.length) openFiles(picker.files);
    picker.value = '';
  });
  button(box, 'Lauf speichern', 'save', () => save(hooks.save()));
  button(box, 'Lauf öffnen', 'open', () => picker.click());
  button(box, 'Beispiel-Lauf öffnen', 'example', () => opened([readExample()]));
  button(box, 'Läufe vergleichen', 'compare', () => hooks.compare());
  const label = document.createElement('label');
  label.className = 'shown-run';
  label.hidden = true;
  runList = document.createElement('select');
  runList.addEventListener('change', () => hooks.choose(Number(runList.value)));
  label.append('Gezeigt: ', runList);
  box.append(label, picker);
  message = document.createElement('p');
  message.id = 'run-message';
  message.className = 'run-message';
  message.setAttribute('role', 'alert');
  message.hidden = true;
  const said = document.createElement('p');
  said.id = 'run-note';
  said.className = 'run-note';
  said.setAttribute('role', 'status');
  said.hidden = true;
  header.append(message, said);
  takeDrops(openFiles);
}

// Files dropped anywhere on the page open.
function takeDrops(openFiles) {
  window.addEventListener('dragover', event => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
      event.preventDefault();
    }
  });
  window.addEventListener('drop', event => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    openFiles(event.dataTransfer.files);
  });
}

// „Lauf speichern“, „Lauf öffnen“ (or files dropped on the page) and „Beispiel-Lauf öffnen“:
// the run as a file, to the disk and back. What a file holds reaches the page as the page's
// model of a run (runs.js reads it); what is wrong with a file, the page says.
import * as runs from './runs.js';
import {SCREEN} from './screen.js';

// The recorded run that ships with the site (tools/record_run.py makes it).
const EXAMPLE = 'beispiel-lauf.json';
// How long the link of a saved file stays valid.
const LINK_MS = 60000;

let message = null;

// What the page says of a file it did not open; the page stays as it was.
export function refuse(text) {
  message.textContent = text;
  message.hidden = false;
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
  if (file.size > runs.MOST_BYTES) return runs.read('', file.size, SCREEN);
  return readRun(await file.text(), file.size, {source: 'file', name: file.name});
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

// The controls, in box; hooks.save() is the run to save, hooks.opened(run) takes a run read.
export function addRunControls(box, header, hooks) {
  const opened = async reading => {
    const {run, error} = await reading;
    if (error) {
      refuse(error);
      return;
    }
    message.hidden = true;
    hooks.opened(run);
  };
  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.json,application/json';
  picker.hidden = true;
  picker.addEventListener('change', () => {
    if (picker.files.length) opened(readFile(picker.files[0]));
    picker.value = '';
  });
  button(box, 'Lauf speichern', 'save', () => save(hooks.save()));
  button(box, 'Lauf öffnen', 'open', () => picker.click());
  button(box, 'Beispiel-Lauf öffnen', 'example', () => opened(readExample()));
  box.append(picker);
  message = document.createElement('p');
  message.id = 'run-message';
  message.className = 'run-message';
  message.setAttribute('role', 'alert');
  message.hidden = true;
  header.append(message);
  window.addEventListener('dragover', event => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
      event.preventDefault();
    }
  });
  window.addEventListener('drop', event => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    opened(readFile(event.dataTransfer.files[0]));
  });
}

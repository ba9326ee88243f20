// A run as a file: what „Lauf speichern“ writes and „Lauf öffnen“ reads, described for other
// tools in docs/run-file.md. A file is data: whatever it holds is checked here before the page
// shows any of it, and the page shows its texts as text only.
import {number} from './format.js';
import {ProgramRun, Run} from './run.js';

export const FORMAT = 'alarms-run';
export const VERSION = 1;
// A run of all four programs is about 180 KB; a file far larger is no run of this page.
export const MOST_BYTES = 8 * 1024 * 1024;
// The panes a file may hold, each shown.
const MOST_PANES = 16;
// What a print may hold: the programs' characters, line feed, carriage return, the bell and
// the clear; any other control character would be a command to the terminal.
const CONTROL = /[\x00-\x06\x08-\x09\x0b\x0c\x0e-\x1f\x7f-\x9f]/;

// The file of a run: its origin and each program's prints as the page received them. here: this
// browser's name and processors, the origin of a run made here; a run from a file keeps its own.
export function write(run, here) {
  const {browser, processors} = run.recorded ? run : here;
  const parts = run.programs.filter(part => part.prints.length);
  return JSON.stringify({
    format: FORMAT, version: VERSION, page: run.page, date: new Date(run.began).toISOString(),
    browser, processors,
    panes: parts.map(({program, prints}) => ({
      program, prints: prints.map(({at, made, thread, frame, text}) =>
          ({at, made, thread, frame, text}))})),
  });
}

class Refused extends Error {}

const isTime = value => typeof value === 'number' && Number.isFinite(value) && value >= 0;
const isCount = value => Number.isInteger(value) && value >= 0;

function checkPrint(print, where, clear) {
  if (!print || typeof print !== 'object' || Array.isArray(print)) {
    throw new Refused(`${where} ist kein Objekt.`);
  }
  if (typeof print.text !== 'string') throw new Refused(`${where} hat keinen Text („text“).`);
  if (!isTime(print.at)) throw new Refused(`${where} hat keine Zeit („at“).`);
  if (print.made !== undefined && !isTime(print.made)) {
    throw new Refused(`${where} hat eine ungültige Zeit („made“).`);
  }
  if (!Number.isInteger(print.thread) || print.thread < 0 || print.thread > 63) {
    throw new Refused(`${where} nennt keinen Thread („thread“, 0 für den Hauptthread).`);
  }
  if (print.frame !== undefined && print.frame !== null && !isCount(print.frame)) {
    throw new Refused(`${where} hat eine ungültige Zahl der Bilder („frame“).`);
  }
  if (CONTROL.test(print.text.replaceAll(clear, ''))) {
    throw new Refused(`${where} enthält ein Steuerzeichen, das die Programme nie ausgeben.`);
  }
}

// The file's text as JSON of this page's format, of a version it reads.
function parse(text, bytes) {
  if (bytes > MOST_BYTES) {
    throw new Refused(`Die Datei ist zu groß (${number(bytes / 1048576, 1)} ` +
                      'MB). Ein gespeicherter Lauf ist kleiner als 8 MB.');
  }
  if (!text.trim()) throw new Refused('Die Datei ist leer.');
  let run;
  try {
    run = JSON.parse(text);
  } catch (error) {
    throw new Refused('Die Datei ist kein gespeicherter Lauf: Sie enthält kein gültiges JSON.');
  }
  if (!run || typeof run !== 'object' || run.format !== FORMAT) {
    throw new Refused('Die Datei ist kein gespeicherter Lauf dieser Seite: Ihr fehlt die ' +
                      `Angabe „format“: „${FORMAT}“.`);
  }
  if (!Number.isInteger(run.version) || run.version < 1) {
    throw new Refused('Die Datei ist beschädigt: Sie nennt keine gültige Version („version“).');
  }
  if (run.version > VERSION) {
    throw new Refused(`Die Datei stammt von einer neueren Version der Seite (Format ` +
                      `${run.version}); diese Seite liest Läufe bis Format ${VERSION}. Eine ` +
                      'neuere Seite öffnet sie.');
  }
  return run;
}

// The run's own fields: its date, its origin's texts and its processors.
function checkHead(run) {
  if (Number.isNaN(Date.parse(run.date))) {
    throw new Refused('Die Datei ist beschädigt: Ihr fehlt das Datum des Laufs („date“).');
  }
  for (const key of ['browser', 'page']) {
    if (run[key] !== undefined && typeof run[key] !== 'string') {
      throw new Refused(`Die Datei ist beschädigt: „${key}“ ist kein Text.`);
    }
  }
  if (run.processors !== undefined && run.processors !== null && !isCount(run.processors)) {
    throw new Refused('Die Datei ist beschädigt: „processors“ ist keine Zahl.');
  }
}

// One program's part: its name and its prints, in the order they arrived.
function checkPane(pane, where, clear) {
  if (!pane || typeof pane.program !== 'string' || !pane.program || pane.program.length > 100) {
    throw new Refused(`Die Datei ist beschädigt: ${where} hat keinen Namen („program“).`);
  }
  if (!Array.isArray(pane.prints) || !pane.prints.length) {
    throw new Refused(`Die Datei ist beschädigt: ${where} hat keine Ausgaben („prints“).`);
  }
  let last = 0;
  for (const [index, print] of pane.prints.entries()) {
    try {
      checkPrint(print, `Ausgabe ${index + 1}`, clear);
    } catch (error) {
      throw new Refused(`Die Datei ist beschädigt: ${where}, ${error.message}`);
    }
    if (print.at < last) {
      throw new Refused(`Die Datei ist beschädigt: ${where}, Ausgabe ${index + 1} kam ` +
                        'früher an als die vor ihr.');
    }
    last = print.at;
  }
}

// The run in a file's text, or a German sentence that says what is wrong with it.
export function read(text, bytes, facts) {
  try {
    const run = parse(text, bytes);
    checkHead(run);
    if (!Array.isArray(run.panes) || !run.panes.length || run.panes.length > MOST_PANES) {
      throw new Refused('Die Datei ist beschädigt: Sie enthält keine Programme („panes“).');
    }
    run.panes.forEach((pane, index) => checkPane(pane, `Programm ${index + 1} der Datei`,
                                                 facts.clear));
    return {run};
  } catch (error) {
    if (error instanceof Refused) return {error: error.message};
    throw error;
  }
}

// The date as a German reader writes it: 02.01.2027, 10:15 Uhr.
export function dateOf(run) {
  const date = new Date(run.date);
  const day = date.toLocaleDateString('de-DE', {day: '2-digit', month: '2-digit',
                                                year: 'numeric'});
  const time = date.toLocaleTimeString('de-DE', {hour: '2-digit', minute: '2-digit'});
  return `${day}, ${time} Uhr`;
}


// A file's run, read by read(), as the page's model of a run.
export function toRun(data, {source, name}, facts) {
  const run = new Run({source, name, date: Date.parse(data.date), browser: data.browser || '',
                       processors: data.processors ?? null, page: data.page || ''});
  for (const pane of data.panes) {
    const part = new ProgramRun(pane.program, facts);
    for (const {at, made, thread, frame, text} of pane.prints) {
      part.add({at, made: made === undefined ? at : made, thread, frame: frame ?? null, text});
    }
    run.programs.push(part);
  }
  return run;
}

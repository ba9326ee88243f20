// The programs, in the order of the build's list (programs.json), each with what the page says
// of it: the texts follow from its choices, so that a program new to the list gets them too.
const DRIVER_TEXTS = {
  sequential: {
    short: 'Nacheinander', how: 'nacheinander im Hauptthread',
    what: 'Die Alarme 3 und 4 (fällig nach 8 und 7 s) klingeln erst bei 15 s, jeder nach einer ' +
          'Folge von 16 Neuzeichnungen'},
  threaded: {
    short: 'Threads', how: 'fünf Threads, nichts ordnet den Bildschirm',
    what: 'Ein Thread kann mitten in die Neuzeichnung eines anderen schreiben, und so ' +
          'entstehen vermischte Bildschirme. Die meisten sind nur Millisekunden oder gar nicht ' +
          'zu sehen; die Zeitleiste darunter zeigt jeden, und ein Klick auf sie öffnet die ' +
          'Schrittansicht, die Ausgabe für Ausgabe zeigt, wie er entstand'},
  locked: {
    short: 'Sperre', how: 'fünf Threads, jede Neuzeichnung unter einer Sperre',
    what: 'Jede Neuzeichnung ist ein kritischer Abschnitt, den die Sperre schützt. Solange ein ' +
          'Thread zeichnet, wartet jeder andere, der zeichnen will, und so steht nach jedem ' +
          'Löschen des Bildschirms bis zum nächsten immer genau eine ganze Statuszeile'},
};
// What a 64-bit time value changes: nothing on the screen.
const WIDE_WHY = 'Die Programme zeigen nur Sekunden seit dem Start, und die stimmen auch mit ' +
                 '32-Bit-Zeitwerten';

export function sameChoices(one, other) {
  return one.driver === other.driver && one.display_lock === other.display_lock &&
         one.time_bits === other.time_bits;
}

// A program can garble its screen: threads without the display lock.
export function canGarble(program) {
  return program.driver === 'threaded' && !program.display_lock;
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

async function readPrograms() {
  const response = await fetch('programs.json');
  if (!response.ok) throw new Error(`programs.json: ${response.status} ${response.statusText}`);
  const programs = await response.json();
  return programs.map(program => describe(program, programs));
}

// Read once for each load of the page: the first module asks for it before the rest is there.
let programList = null;
export function loadPrograms() {
  programList ??= readPrograms();
  return programList;
}

// A program the page does not know, from a run file: shown under its name.
export function unknownProgram(name) {
  return {name, short: 'Aufnahme', how: 'ein Programm, das diese Seite nicht kennt',
          what: 'Aufgenommen'};
}

export const shortName = program => program.name.replace(/^alarms_/, '');

// ?programs=threaded,locked shows only those panes; the names go without "alarms_". Without
// it a machine of one processor starts only the two that make the lesson: ten alarm threads,
// instead of fifteen and the sequential program's busy main thread, share it with the page.
// The count is the browser's: Firefox reports the machine's processors, not the ones it may
// run on, so there the rule holds only where the machine itself has one.
const FEW = [{driver: 'threaded', display_lock: false, time_bits: 32},
             {driver: 'threaded', display_lock: true, time_bits: 32}];
export function chosenPrograms(programs, search, processors) {
  const asked = new URLSearchParams(search).get('programs');
  const names = asked ? asked.split(',') : [];
  const few = !asked && processors < 2;
  const chosen = programs.filter(program => (few ?
      FEW.some(choices => sameChoices(choices, program)) : names.includes(shortName(program))));
  return chosen.length ? chosen : programs;
}

// The programs this load of the page starts with.
export async function firstPrograms() {
  return chosenPrograms(await loadPrograms(), location.search, navigator.hardwareConcurrency);
}

// The runs the page holds, and what it calls each: the class's run going on now, its earlier
// runs (a new start keeps the one before), and runs opened from files or the example. None of
// them goes while the page is open.
import {plural} from './format.js';
import {dateOf} from './runs.js';

// A browser's name and version from its user agent, "Firefox 128", or what the file says
// where it names no browser known here.
const BROWSERS = [[/Firefox\/(\d+)/, 'Firefox'], [/Edg\/(\d+)/, 'Edge'],
                  [/Chrom(?:e|ium)\/(\d+)/, 'Chrome'], [/Version\/(\d+)[\d.]* Safari/, 'Safari']];
export function browserName(agent) {
  if (!agent) return '';
  for (const [pattern, name] of BROWSERS) {
    const found = pattern.exec(agent);
    if (found) return `${name} ${found[1]}`;
  }
  return agent.length > 80 ? `${agent.slice(0, 79)}…` : agent;
}

const time = at => new Date(at).toLocaleTimeString('de-DE', {hour: '2-digit', minute: '2-digit'});

// What a run is called in the choice of runs and in a comparison.
export function runName(run) {
  if (run.source === 'live') return 'Lauf der Klasse, jetzt';
  if (run.source === 'class') return `Lauf der Klasse von ${time(run.began)} Uhr`;
  if (run.source === 'example') return 'Beispiel-Lauf';
  return run.name;
}

// Where a run was made: its date, browser and processors, as far as it says.
export function originOf(run) {
  if (!run.recorded) return 'in diesem Browser';
  const made = [run.browser && `Browser: ${browserName(run.browser)}`,
                run.processors && plural(run.processors, 'Prozessor', 'Prozessoren')]
                   .filter(Boolean).join(', ');
  return `Aufnahme vom ${dateOf({date: run.began})}${made ? ` (${made})` : ''}`;
}

export class Shelf {
  constructor() {
    this.runs = [];
  }

  add(run) {
    this.runs.push(run);
    return run;
  }

  // Every run held, the class's own now first.
  all(live) { return [live, ...this.runs]; }
}

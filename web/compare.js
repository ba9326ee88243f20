// „Läufe vergleichen“: one program's timelines of several runs one above the other, on one
// scale of time, each with its origin and its count of garbled screens, and a line that sums
// them up. Every mark opens the step view, as in a pane.
import {number} from './format.js';
import {originOf, runName} from './shelf.js';
import {Timeline} from './timeline.js';

// "in 5 Läufen 3 bis 22 von 50 Bildschirmen vermischt"
export function summary(analyses) {
  if (!analyses.length) return 'kein Lauf dieses Programms geöffnet';
  const span = values => {
    const least = Math.min(...values), most = Math.max(...values);
    return least === most ? number(least) : `${number(least)} bis ${number(most)}`;
  };
  const runs = analyses.length === 1 ? 'in einem Lauf' : `in ${number(analyses.length)} Läufen`;
  const screens = analyses.map(analysis => analysis.stretches);
  const of = Math.max(...screens) === 1 ? 'Bildschirm' : 'Bildschirmen';
  return `${runs} ${span(analyses.map(analysis => analysis.garbled))} von ${span(screens)} ` +
         `${of} vermischt`;
}

export class Comparison {
  constructor(box) {
    this.box = box;
    box.innerHTML = '<h2>Läufe vergleichen</h2>' +
                    '<p class="compare-head"><label>Programm: <select></select></label> ' +
                    '<span class="summary" role="status"></span></p>' +
                    '<ol class="compare-runs"></ol>';
    this.select = box.querySelector('select');
    this.list = box.querySelector('.compare-runs');
    this.select.addEventListener('change', () => this.draw());
    this.runs = [];
  }

  // The runs to compare, and the program to show first where the choice has none yet.
  show(runs, program) {
    this.runs = runs;
    const names = [...new Set(runs.flatMap(run => run.programs.map(part => part.program)))];
    const keep = this.select.value;
    this.select.replaceChildren(...names.map(name => new Option(name, name)));
    this.select.value = names.includes(keep) ? keep : names.includes(program) ? program : names[0];
    this.draw();
  }

  draw() {
    const program = this.select.value;
    const shown = this.runs.map(run => [run, run.programs.find(part => part.program === program)])
                      .filter(([, part]) => part);
    this.list.replaceChildren();
    for (const [run, part] of shown) {
      const row = document.createElement('li');
      row.className = 'compare-run';
      const origin = document.createElement('p');
      origin.className = 'origin';
      origin.textContent = `${runName(run)}: ${originOf(run)}`;
      row.append(origin);
      this.list.append(row);
      new Timeline(row, `${program}, ${runName(run)}`).show(part);
    }
    this.box.querySelector('.summary').textContent =
        summary(shown.map(([, part]) => part.analysis));
  }

  clear() { this.list.replaceChildren(); }
}

// The choice of programs: a box for each program of the list, and „Anzeigen“, which shows the
// programs ticked in place of those shown, without loading the page again.
import {shortName} from './programs.js';

export class Choice {
  // chosen(names) hears of each choice made, the programs' names in the list's order.
  constructor(container, programs, chosen) {
    this.programs = programs;
    const form = this.form = document.createElement('form');
    form.className = 'choice';
    const set = this.set = document.createElement('fieldset');
    set.append('Programme: ');
    this.boxes = programs.map(program => {
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = shortName(program);
      box.dataset.program = program.name;
      label.append(box, ' ' + box.value);
      set.append(label, ' ');
      return box;
    });
    const show = document.createElement('button');
    show.textContent = 'Anzeigen';
    set.append(show);
    form.append(set);
    form.addEventListener('submit', event => {
      event.preventDefault();
      const names = this.boxes.filter(box => box.checked && !box.disabled)
                               .map(box => box.dataset.program);
      if (names.length) chosen(names);
    });
    container.append(form);
  }

  // What is shown: the programs' names ticked, of those the view has (all where not given).
  reflect(shown, offered = null) {
    for (const box of this.boxes) {
      box.checked = shown.includes(box.dataset.program);
      box.disabled = offered !== null && !offered.includes(box.dataset.program);
    }
  }

  // Off while no choice applies, as in a comparison.
  enable(on) { this.set.disabled = !on; }
}

// Run in the page, by steps.js (puppeteer) and steps_webkit.py (WebDriver) alike: every screen
// of a pane's timeline marks opened in the step view and read step by step, "Zurück" from a
// first step, and the way from garbled screen to garbled screen by p, n and their buttons.
// Synchronous, as WebDriver's scripts are: the view answers each click before it returns.
// readMarks(paneIndex) returns plain data for steps_test.py's checks.

function stepsView() { return document.querySelector('dialog.steps'); }

// What the view shows now: the caption as text and as a screen reader gets it, each line of
// the screen, the cursor as the view says and as it is drawn, the bells' cells.
function readStep() {
  const view = stepsView();
  const screen = view.querySelector('.screen');
  const caption = view.querySelector('.caption');
  const rows = [...screen.querySelectorAll('.row')];
  const cellOf = node => {
    const row = rows.indexOf(node.closest('.row'));
    let col = 0;
    for (const piece of rows[row].children) {
      if (piece === node) break;
      col += piece.classList.contains('empty') ? 1 : piece.textContent.length;
    }
    return [row, col];
  };
  const cursors = [...screen.querySelectorAll('.cursor')];
  const colour = node => getComputedStyle(node).backgroundColor;
  const keyColours = {};
  for (const item of view.querySelectorAll('.key .thread')) {
    keyColours[item.textContent.trim()] = colour(item.querySelector('.swatch'));
  }
  const disabled = {};
  for (const button of view.querySelectorAll('[data-go]')) {
    disabled[button.dataset.go] = button.getAttribute('aria-disabled') === 'true';
  }
  // What each quote shows and its width in its font's em, where it stands on one line.
  const quotes = [...caption.querySelectorAll('.quote')].map(quote => {
    const shown = [...quote.childNodes].filter(node => !(node.classList &&
                                                         node.classList.contains('sr-only')));
    const rects = quote.getClientRects();
    const padding = parseFloat(getComputedStyle(quote).paddingLeft) +
                    parseFloat(getComputedStyle(quote).paddingRight);
    return {text: shown.map(node => node.textContent).join(''), lines: rects.length,
            whiteSpace: getComputedStyle(quote).whiteSpace,
            em: (rects[0].width - padding) / parseFloat(getComputedStyle(quote).fontSize)};
  });
  const [, number, total] = /^Schritt ([\d.]+) von ([\d.]+)/.exec(caption.dataset.text) || [];
  return {
    screen: Number(view.querySelector('h2').dataset.screen),
    title: view.querySelector('h2').textContent,
    caption: caption.dataset.text, spoken: caption.textContent, quotes,
    number: Number(number), total: Number(total),
    swatches: [...caption.querySelectorAll('.swatch')].map(colour), keyColours,
    rows: rows.map(row => row.textContent),
    text: screen.textContent,
    cursor: screen.dataset.cursor.split(',').map(Number),
    drawn: cursors.map(cellOf),
    cursorColour: cursors.length ? getComputedStyle(cursors[0]).getPropertyValue('--cursor') : null,
    bells: [...screen.querySelectorAll('.bell')].map(cellOf),
    upto: Number(screen.dataset.upto), cleared: screen.dataset.cleared === 'true',
    disabled,
    describedBy: view.getAttribute('aria-describedby') === caption.id,
    focusInside: view.contains(document.activeElement),
  };
}

function pressInView(key) {
  document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true}));
}

// Every step of the screen the view shows, by "Weiter", from its first.
function readScreen() {
  const steps = [readStep()];
  for (let n = 0; n < 2000 && steps[steps.length - 1].number < steps[steps.length - 1].total;
       n++) {
    stepsView().querySelector('[data-go="next"]').click();
    steps.push(readStep());
  }
  return steps;
}

function readMarks(paneIndex) {
  const pane = document.querySelectorAll('.pane')[paneIndex];
  const marks = pane.querySelector('.timeline .marks');
  const open = mark => mark.dispatchEvent(new MouseEvent('click', {bubbles: true}));
  const close = () => stepsView().querySelector('.close').click();
  const result = {garbled: [], bells: [], back: null, walk: null,
                  output: window.alarmPanes[paneIndex].log.map(item => item[1]).join('')};
  for (const [kind, selector] of [['garbled', '.garble'], ['bells', '.bell']]) {
    for (const mark of marks.querySelectorAll(selector)) {
      open(mark);
      result[kind].push(readScreen());
      close();
    }
  }
  const bands = marks.querySelectorAll('.garble');
  if (!bands.length) return result;
  // "Zurück" from the first step of the first garbled screen goes into the screen before.
  open(bands[0]);
  const first = readStep();
  stepsView().querySelector('[data-go="back"]').click();
  result.back = {from: first, to: readStep()};
  close();
  // From the first garbled screen to the last by n, back by p, and once each by its button.
  open(bands[0]);
  const walk = {forward: [readStep().screen], backward: [], buttons: []};
  for (let n = 0; n < 500 && !readStep().disabled.following; n++) {
    pressInView('n');
    walk.forward.push(readStep().screen);
  }
  pressInView('n');
  walk.pastLast = readStep().screen;
  for (let n = 0; n < 500 && !readStep().disabled.previous; n++) {
    pressInView('p');
    walk.backward.push(readStep().screen);
  }
  stepsView().querySelector('[data-go="following"]').click();
  walk.buttons.push(readStep().screen);
  stepsView().querySelector('[data-go="previous"]').click();
  walk.buttons.push(readStep().screen);
  walk.step = readStep().number;
  close();
  result.walk = walk;
  return result;
}

'use strict';
// What happened in one pane, not only what its screen showed for an instant: every redraw, bell
// and garbled screen of the run on a timeline under the terminal, each character's thread, and
// the count of garbled screens. The page feeds it every print as it arrives; drawing waits for
// the next animation frame, so a burst of prints costs the page's main thread one update.

window.AlarmTimeline = (() => {
  const WAKE = [5, 10, 15, 8, 7];
  const CLEAR = '\x1b[H\x1b[2J';
  // The first print of a redraw, and a redraw whole: the rules of the terminal benchmark
  // (tests/e2e/harness.py), on the text before a terminal turns LF into CR LF.
  const STATUS = /\n\r {7}\[Idx:(\d)\] {3}Zeit:( *-?\d+) {2}\[Weckzeiten:/g;
  const WHOLE_LINE = /^\n\r {7}\[Idx:(\d)\] {3}Zeit:( *\d+) {2}\[Weckzeiten: {3}5 {2}10 {2}15 {3}8 {3}7\]\r$/;
  // Thread 0 is main, 1 to 5 the alarm threads in start order (thread n + 1 draws alarm n).
  // Okabe and Ito's colours, which stay apart for the common kinds of colour blindness.
  const COLOURS = ['#d0d0d0', '#e69f00', '#56b4e9', '#009e73', '#f0e442', '#cc79a7'];
  const GARBLE = '#d55e00';
  const COLS = 62;
  const ROWS = 7;
  const SVG = 'http://www.w3.org/2000/svg';
  // The drawing: seconds 0 to 17 across, one row per alarm.
  const LEFT = 88, RIGHT = 632, TOP = 12, ROW = 15, SPAN = 17;
  const BOTTOM = TOP + ROW * WAKE.length;

  const settings = {colours: false};

  function colourOf(thread) { return COLOURS[thread] || COLOURS[0]; }

  // The text for the terminal: in the colour of its thread when the colours are on.
  function paint(text, thread) {
    if (!settings.colours || thread === undefined) return text;
    const [r, g, b] = colourOf(thread).match(/\w\w/g).map(hex => parseInt(hex, 16));
    return `\x1b[38;2;${r};${g};${b}m${text}\x1b[39m`;
  }

  function element(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (parent) parent.append(node);
    return node;
  }

  const x = seconds => LEFT + (RIGHT - LEFT) * Math.min(Math.max(seconds, -0.5), SPAN) / SPAN;
  const y = idx => TOP + ROW * idx + ROW / 2;

  // The screen a stretch left, as the page's terminal draws it: LF starts a new line, CR goes
  // back to its start, a full line wraps; each cell keeps the thread that wrote it.
  function render(pieces) {
    const cells = [];
    let row = 0;
    let col = 0;
    const put = (char, thread) => {
      if (col >= COLS) {
        row += 1;
        col = 0;
      }
      while (cells.length <= row) cells.push([]);
      cells[row][col] = [char, thread];
      col += 1;
    };
    for (const [text, thread] of pieces) {
      for (const char of text) {
        if (char === '\n') {
          row += 1;
          col = 0;
        } else if (char === '\r') {
          col = 0;
        } else if (char >= ' ') {
          put(char, thread);
        }
      }
    }
    return cells.slice(-ROWS);
  }

  function showScreen(target, stretch, origin) {
    target.replaceChildren();
    const caption = document.createElement('div');
    const threads = [...new Set(stretch.pieces.map(([, thread]) => thread))].sort();
    caption.textContent = `Bildschirm ab ${((stretch.at - origin) / 1000).toFixed(3)} s, ` +
        `${Math.round(stretch.until - stretch.at)} ms lang zu sehen, Text von Thread ` +
        threads.join(', ') + ':';
    const screen = document.createElement('pre');
    for (const line of render(stretch.pieces)) {
      for (let col = 0; col < line.length; col++) {
        const [char, thread] = line[col] || [' ', 0];
        const span = document.createElement('span');
        span.textContent = char;
        span.style.color = colourOf(thread);
        span.title = 'Thread ' + thread;
        screen.append(span);
      }
      screen.append('\n');
    }
    target.append(caption, screen);
    target.hidden = false;
  }

  function axes(svg) {
    for (let second = 0; second <= SPAN; second++) {
      element('line', {x1: x(second), x2: x(second), y1: TOP, y2: BOTTOM, class: 'grid'}, svg);
      if (second % 2 === 0) {
        element('text', {x: x(second), y: BOTTOM + 11, class: 'axis'}, svg).textContent = second;
      }
    }
    for (const [idx, wake] of WAKE.entries()) {
      element('text', {x: LEFT - 6, y: y(idx) + 4, class: 'row'}, svg).textContent =
          `Wecker ${idx} (${wake} s)`;
    }
    element('text', {x: RIGHT, y: BOTTOM + 22, class: 'axis end'}, svg).textContent =
        'Sekunden seit dem Start';
  }

  // One pane's timeline, under its terminal. start() begins a run, add() takes every print.
  function create(container) {
    const box = document.createElement('div');
    box.className = 'timeline';
    const count = document.createElement('p');
    count.className = 'garbled';
    count.title = 'Bildschirme, auf denen zwischen zwei Löschungen nicht genau eine ganze ' +
                  'Statuszeile stand: Text mehrerer Threads vermischt';
    const svg = element('svg', {viewBox: `0 0 ${RIGHT + 8} ${BOTTOM + 26}`, role: 'img'});
    const screen = document.createElement('div');
    screen.className = 'again';
    screen.hidden = true;
    box.append(count, svg, screen);
    container.append(box);

    const timeline = {garbled: 0, stretches: 0};
    let state;
    let layer;
    let pending;
    let scheduled = false;

    function showCount() {
      count.textContent = `Vermischte Bildschirme: ${timeline.garbled} von ${timeline.stretches}`;
      svg.setAttribute('aria-label', `Zeitleiste: ${state.redraws} Neuzeichnungen, ` +
                       `${state.bells} Glocken, ${timeline.garbled} vermischte Bildschirme`);
    }

    function draw() {
      scheduled = false;
      if (state.origin === null) return;
      const seconds = at => (at - state.origin) / 1000;
      for (const item of pending.splice(0)) {
        if (item.kind === 'redraw') {
          element('line', {x1: x(seconds(item.at)), x2: x(seconds(item.at)),
                           y1: y(item.idx) - 5, y2: y(item.idx) + 5, stroke: colourOf(item.thread),
                           class: 'tick'}, layer.ticks);
        } else if (item.kind === 'bell') {
          const star = element('text', {x: x(seconds(item.at)), y: y(item.idx) + 5,
                                        class: 'bell'}, layer.bells);
          star.textContent = '★';
          element('title', {}, star).textContent =
              `Glocke von Wecker ${item.idx} bei ${seconds(item.at).toFixed(3)} s`;
        } else {
          const stretch = item.stretch;
          const left = x(seconds(stretch.at));
          const mark = element('rect', {x: left - 1, y: TOP - 3,
                                        width: Math.max(3, x(seconds(stretch.until)) - left + 1),
                                        height: BOTTOM - TOP + 6, fill: GARBLE, class: 'garble',
                                        tabindex: 0}, layer.garbles);
          element('title', {}, mark).textContent =
              `Vermischter Bildschirm bei ${seconds(stretch.at).toFixed(3)} s`;
          const show = () => showScreen(screen, stretch, state.origin);
          mark.addEventListener('mouseenter', show);
          mark.addEventListener('click', show);
          mark.addEventListener('focus', show);
        }
      }
      showCount();
    }

    // Drawn, and the count shown, with the next frame.
    function later(item) {
      if (item) pending.push(item);
      if (!scheduled) {
        scheduled = true;
        requestAnimationFrame(draw);
      }
    }

    // A stretch between two clears has ended: it is garbled unless it is one whole status line.
    function closeStretch(at) {
      const stretch = state.stretch;
      state.clears += 1;
      state.stretch = {at, until: at, pieces: []};
      // The first clear ends the title and the second begins the first redraw, so what lies
      // before the third is no redraw; the last clear, before the closing prompt, ends one.
      if (state.clears < 3) return;
      timeline.stretches += 1;
      stretch.until = at;
      const text = stretch.pieces.map(([piece]) => piece).join('').replaceAll('\x07', '');
      if (WHOLE_LINE.test(text)) {
        later(null);
        return;
      }
      timeline.garbled += 1;
      later({kind: 'garble', stretch});
    }

    function take(at, text, thread) {
      state.stretch.pieces.push([text, thread]);
      for (const match of text.matchAll(STATUS)) {
        const idx = Number(match[1]);
        state.lastIdx = idx;
        if (state.origin === null) state.origin = Math.floor(at / 1000) * 1000;
        state.redraws += 1;
        later({kind: 'redraw', at, idx, thread});
      }
      for (const char of text) {
        if (char !== '\x07') continue;
        // In the threaded programs thread n + 1 rings alarm n; on one thread a bell follows
        // its alarm's last redraw.
        const idx = thread > 0 ? thread - 1 : state.lastIdx;
        state.bells += 1;
        if (idx !== null && idx < WAKE.length) later({kind: 'bell', at, idx});
      }
    }

    timeline.start = () => {
      state = {origin: null, clears: 0, stretch: {at: 0, until: 0, pieces: []}, lastIdx: null,
               redraws: 0, bells: 0};
      pending = [];
      timeline.garbled = 0;
      timeline.stretches = 0;
      svg.replaceChildren();
      axes(svg);
      // The garbled screens above the ticks, to be found by the pointer; the bells on top.
      layer = {ticks: element('g', {}, svg), garbles: element('g', {}, svg),
               bells: element('g', {}, svg)};
      screen.hidden = true;
      showCount();
    };

    // Every print of the run, in the order and at the time it reached the page.
    timeline.add = (at, text, thread) => {
      const parts = text.split(CLEAR);
      for (const [number, part] of parts.entries()) {
        if (number > 0) closeStretch(at);
        if (part) take(at, part, thread);
      }
    };

    timeline.start();
    return timeline;
  }

  // The switch for the terminals' colours and what each colour means.
  function legend() {
    const box = document.createElement('p');
    box.className = 'thread-legend';
    const label = document.createElement('label');
    const toggle = document.createElement('input');
    toggle.type = 'checkbox';
    toggle.checked = settings.colours;
    toggle.addEventListener('change', () => {
      settings.colours = toggle.checked;
      toggle.blur();
    });
    label.append(toggle, ' Text in der Farbe seines Threads:');
    box.append(label);
    for (const [thread, colour] of COLOURS.entries()) {
      const key = document.createElement('span');
      key.className = 'key';
      key.style.setProperty('--colour', colour);
      key.textContent = thread === 0 ? '0 Haupt-Thread' : `${thread} Wecker ${thread - 1}`;
      box.append(' ', key);
    }
    return box;
  }

  return {create, legend, paint, settings, COLOURS};
})();

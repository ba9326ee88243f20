'use strict';
// What happened in one pane, not only what its screen showed for an instant: every redraw, bell
// and garbled screen of the run on a timeline under the terminal, each character's thread, and
// the count of garbled screens. The page feeds it every print as it arrives; drawing waits for
// the prints to pause, so a burst of prints costs the page one update, after the burst.

window.AlarmTimeline = (() => {
  const WAKE = [5, 10, 15, 8, 7];
  const CLEAR = '\x1b[H\x1b[2J';
  // The first print of a redraw, and a redraw whole: the rules of the terminal benchmark
  // (tests/support/alarms_testing/screen.py), on the text before a terminal turns LF into CR LF.
  const STATUS = /\n\r {7}\[Idx:(\d)\] {3}Zeit:( *-?\d+) {2}\[Weckzeiten:/g;
  const WHOLE_LINE = /^\n\r {7}\[Idx:(\d)\] {3}Zeit:( *\d+) {2}\[Weckzeiten: {3}5 {2}10 {2}15 {3}8 {3}7\]\r$/;
  // Thread 0 is main, 1 to 5 the alarm threads in start order (thread n + 1 draws alarm n).
  // Okabe and Ito's colours, which stay apart for the common kinds of colour blindness.
  const COLOURS = ['#d0d0d0', '#e69f00', '#56b4e9', '#009e73', '#f0e442', '#cc79a7'];
  // A red unlike every thread's colour, at more than 3:1 against the pane.
  const GARBLE = '#ff5c5c';
  const COLS = 62;
  const ROWS = 7;
  const SVG = 'http://www.w3.org/2000/svg';
  // The drawing: seconds 0 to 17 across, one row per alarm, laid out in the pane's own pixels
  // at the font its CSS gives, the same in every pane: so every timeline is read at one size
  // and one scale of time, whatever its pane's height or the length of its count.
  const SPAN = 17;
  // The geometry in units of the font: the row labels' column, a row, the axis under the rows.
  const LABEL_EM = 7.6, ROW_EM = 1.35, TOP_EM = 0.4, AXIS_EM = 1.3, RIGHT_EM = 0.8;
  // Its height, from which the page sizes its font to the room a pane leaves.
  const HEIGHT_EM = TOP_EM + ROW_EM * WAKE.length + AXIS_EM + 0.3;
  // How long the prints must pause before the drawing follows them, and how long it waits at
  // most, in ms.
  const QUIET_MS = 80;
  const DRAW_WAIT_MS = 400;

  const settings = {colours: false};

  function colourOf(thread) { return COLOURS[thread] || COLOURS[0]; }

  // Numbers as a German reader writes them: 3,204 s.
  const decimal = (value, digits) => value.toFixed(digits).replace('.', ',');
  const threadName = thread => (thread > 0 ? `Thread ${thread} (Alarm ${thread - 1})` :
                                             'Hauptthread');
  const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
  // How long a garbled screen stayed, or that no frame of the page ever showed it.
  const howLong = stretch => (stretch.seen ?
      `${Math.round(stretch.until - stretch.at)} ms zu sehen` :
      'überschrieben, bevor der Browser ihn zeichnete');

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

  // Where a time and an alarm's row stand in a drawing laid out at the font size `em` across
  // `width` pixels.
  function geometry(width, em) {
    const left = LABEL_EM * em, right = Math.max(left + 10 * em, width - RIGHT_EM * em);
    const top = TOP_EM * em, row = ROW_EM * em;
    const bottom = top + row * WAKE.length;
    return {em, width, left, right, top, row, bottom, height: HEIGHT_EM * em,
            x: seconds => left + (right - left) * Math.min(Math.max(seconds, -0.5), SPAN) / SPAN,
            y: idx => top + row * idx + row / 2};
  }

  function axes(group, g) {
    group.replaceChildren();
    for (let second = 0; second <= SPAN; second++) {
      element('line', {x1: g.x(second), x2: g.x(second), y1: g.top, y2: g.bottom, class: 'grid'},
              group);
      if (second % 2 === 0) {
        element('text', {x: g.x(second), y: g.bottom + 1.05 * g.em, class: 'axis'}, group)
            .textContent = second;
      }
    }
    for (const [idx, wake] of WAKE.entries()) {
      element('text', {x: g.left - 0.4 * g.em, y: g.y(idx) + 0.35 * g.em, class: 'row'}, group)
          .textContent = `Alarm ${idx} (${wake} s)`;
    }
    // The unit stands under the row labels, so that the axis takes one line of the font.
    element('text', {x: g.left - 0.9 * g.em, y: g.bottom + 1.05 * g.em, class: 'row'}, group)
        .textContent = 'Sekunden';
  }

  // One pane's timeline, under its terminal. start() begins a run, add() takes every print.
  // The drawing is one tab stop: the arrow keys walk its bells and garbled screens, each with
  // a name for screen readers, and Enter opens the step view at the screen of the mark; a click
  // on a mark or anywhere on the drawing opens it at the screen of that moment.
  let timelines = 0;
  function create(container, name) {
    const prefix = `timeline-${++timelines}`;
    const box = document.createElement('div');
    box.className = 'timeline';
    const count = document.createElement('p');
    count.className = 'garbled';
    count.title = 'Bildschirme von einem Löschen des Bildschirms bis zum nächsten, auf denen ' +
                  'nicht genau eine ganze Statuszeile stand, sondern Text mehrerer Threads';
    const marks = document.createElement('div');
    marks.className = 'marks';
    marks.tabIndex = 0;
    marks.setAttribute('role', 'listbox');
    const svg = element('svg', {role: 'none', width: 1, height: 1}, marks);
    // In a pane the drawing gets what the terminal leaves; enlarged, it lies across the window
    // at the font of the page's text, and goes back to its pane when made small again.
    const enlarge = document.createElement('button');
    enlarge.type = 'button';
    enlarge.className = 'enlarge';
    enlarge.textContent = 'Zeitleiste vergrößern';
    enlarge.setAttribute('aria-pressed', 'false');
    const top = document.createElement('div');
    top.className = 'top';
    top.append(count, enlarge);
    box.append(top, marks);
    container.append(box);
    enlarge.addEventListener('click', () => setEnlarged(!box.classList.contains('enlarged')));

    const timeline = {garbled: 0, seen: 0, stretches: 0, name};
    let state;
    let layer;
    let pending;
    let drawn;
    let g = null;
    let scheduled = false;
    let drawTimer = null;
    let drawAt = null;
    let lastAt = 0;
    let walk = [];
    let active = -1;
    // The step view's screen for each mark drawn.
    const screenOf = new WeakMap();

    function showCount() {
      const hidden = timeline.garbled - timeline.seen;
      const detail = `: ${timeline.seen} davon auf dem Bildschirm zu sehen, ${hidden} ` +
                     `überschrieben, bevor der Browser ${hidden === 1 ? 'ihn' : 'sie'} zeichnete`;
      const text = `${timeline.garbled} von ${timeline.stretches} ` +
                   `${timeline.stretches === 1 ? 'Bildschirm' : 'Bildschirmen'} ` +
                   `vermischt${timeline.garbled ? detail : ''}`;
      const label = `Zeitleiste: ${plural(state.redraws, 'Neuzeichnung', 'Neuzeichnungen')}, ` +
                    `${plural(state.bells, 'Glocke', 'Glocken')}, ` +
                    `${plural(timeline.garbled, 'vermischter Bildschirm',
                              'vermischte Bildschirme')}. Pfeiltasten gehen Glocken und ` +
                    'vermischte Bildschirme durch, die Eingabetaste öffnet die Schrittansicht';
      // Written only when changed: most frames of a run change neither.
      if (count.textContent !== text) count.textContent = text;
      if (marks.getAttribute('aria-label') !== label) marks.setAttribute('aria-label', label);
    }

    function choose(index) {
      if (!walk.length) return;
      if (active >= 0) walk[active].node.classList.remove('active');
      active = Math.max(0, Math.min(walk.length - 1, index));
      walk[active].node.classList.add('active');
      marks.setAttribute('aria-activedescendant', walk[active].node.id);
    }

    function openSteps(stretch) {
      if (!stretch || state.origin === null) return;
      AlarmSteps.open({name: timeline.name, stretch, origin: state.origin, from: marks});
    }

    function mark(node, label, stretch) {
      node.id = `${prefix}-${walk.length}`;
      node.setAttribute('role', 'option');
      node.setAttribute('aria-label', label);
      element('title', {}, node).textContent = label;
      walk.push({node, stretch});
    }

    marks.addEventListener('keydown', event => {
      const moves = {ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1};
      if (event.key in moves) {
        choose(active < 0 ? 0 : active + moves[event.key]);
      } else if (event.key === 'Home' || event.key === 'End') {
        choose(event.key === 'Home' ? 0 : walk.length - 1);
      } else if (event.key === 'Enter' || event.key === ' ') {
        if (active >= 0) openSteps(walk[active].stretch);
      } else {
        return;
      }
      event.preventDefault();
    });

    // A mark opens the screen it belongs to; anywhere else, the screen of that moment.
    svg.addEventListener('click', event => {
      if (!g || state.origin === null) return;
      const index = walk.findIndex(item => item.node === event.target);
      if (index >= 0) choose(index);
      let stretch = screenOf.get(event.target);
      if (!stretch) {
        const left = svg.getBoundingClientRect().left;
        const seconds = (event.clientX - left - g.left) / (g.right - g.left) * SPAN;
        stretch = timeline.screenAt(state.origin + seconds * 1000);
      }
      openSteps(stretch);
    });

    function place(item) {
      const {node} = item;
      const at = g.x((item.at - state.origin) / 1000);
      if (item.kind === 'redraw') {
        const half = 0.45 * g.em;
        for (const [key, value] of Object.entries({x1: at, x2: at, y1: g.y(item.idx) - half,
                                                   y2: g.y(item.idx) + half})) {
          node.setAttribute(key, value);
        }
      } else if (item.kind === 'bell') {
        node.setAttribute('x', at);
        node.setAttribute('y', g.y(item.idx) + 0.45 * g.em);
      } else {
        const until = g.x((item.stretch.until - state.origin) / 1000);
        node.setAttribute('x', at - 1.5);
        node.setAttribute('y', g.top - 3);
        node.setAttribute('width', Math.max(3, until - at + 1.5));
        node.setAttribute('height', g.bottom - g.top + 6);
      }
    }

    // The drawing follows its box: at the font and width it has now, every mark placed anew.
    function layout() {
      const width = marks.clientWidth;
      const em = parseFloat(getComputedStyle(marks).fontSize);
      if (!width || !em || (g && g.width === width && g.em === em)) return;
      g = geometry(width, em);
      svg.setAttribute('width', g.width);
      svg.setAttribute('height', g.height);
      axes(layer.axes, g);
      if (state.origin !== null) drawn.forEach(place);
    }
    // On the next frame: laying out changes the box's height, which would notify it again.
    new ResizeObserver(() => requestAnimationFrame(layout)).observe(marks);

    function draw() {
      drawAt = null;
      delete box.dataset.due;
      if (state.origin === null) return;
      if (!g) layout();
      const seconds = at => decimal((at - state.origin) / 1000, 1);
      for (const item of pending.splice(0)) {
        if (item.kind === 'redraw') {
          item.node = element('line', {stroke: colourOf(item.thread), class: 'tick'},
                              layer.ticks);
        } else if (item.kind === 'bell') {
          item.node = element('text', {class: 'bell'}, layer.bells);
          item.node.textContent = '★';
          mark(item.node, `Alarm ${item.idx} klingelt bei ${seconds(item.at)} s`, item.stretch);
        } else {
          item.at = item.stretch.at;
          item.node = element('rect', {fill: GARBLE, class: 'garble'}, layer.garbles);
          mark(item.node, `vermischter Bildschirm bei ${seconds(item.at)} s, ` +
                          howLong(item.stretch), item.stretch);
        }
        screenOf.set(item.node, item.stretch);
        drawn.push(item);
        if (g) place(item);
      }
      showCount();
    }

    // Each frame of the page tells whether the screen of the moment was shown.
    function frame() {
      scheduled = false;
      state.frames += 1;
    }

    // The drawing waits until the prints pause: a second begins with a burst of them, its
    // redraws and bells, which the terminals must show at once, and every new mark makes the
    // browser lay out and paint the whole drawing again. A steady stream is drawn at least
    // every DRAW_WAIT_MS.
    function drawSoon() {
      // Marked while a drawing is due, so that whoever reads the drawing can wait for it.
      box.dataset.due = '';
      lastAt = performance.now();
      if (drawAt === null) drawAt = lastAt;
      if (drawTimer === null) drawTimer = setTimeout(drawWhenQuiet, QUIET_MS);
    }

    function drawWhenQuiet() {
      drawTimer = null;
      const wait = Math.min(lastAt + QUIET_MS, drawAt + DRAW_WAIT_MS) - performance.now();
      if (wait > 0) {
        drawTimer = setTimeout(drawWhenQuiet, wait);
      } else {
        draw();
      }
    }

    function later(item) {
      if (item) pending.push(item);
      if (!scheduled && !state.recorded) {
        scheduled = true;
        requestAnimationFrame(frame);
      }
      drawSoon();
    }

    // A stretch between two clears has ended: it is garbled unless it is one whole status line.
    // The step view replays each screen from its clear, so every one is kept with its prints.
    function closeStretch(step) {
      const stretch = state.stretch;
      state.clears += 1;
      state.stretch = {at: step.at, until: step.at, pieces: [], frame: state.frames,
                       steps: [step]};
      state.screens.push(state.stretch);
      // The first clear ends the title and the second begins the first redraw, so what lies
      // before the third is no redraw; the last clear, before the closing prompt, ends one.
      if (state.clears < 3) return;
      timeline.stretches += 1;
      stretch.until = step.at;
      // A frame of the page came while the stretch was the screen, so it was drawn at least once.
      stretch.seen = state.frames > stretch.frame;
      const text = stretch.pieces.map(([piece]) => piece).join('').replaceAll('\x07', '');
      if (WHOLE_LINE.test(text)) {
        later(null);
        return;
      }
      stretch.garbled = true;
      timeline.garbled += 1;
      if (stretch.seen) timeline.seen += 1;
      later({kind: 'garble', stretch});
    }

    function take(step) {
      const {at, text, thread} = step;
      state.stretch.pieces.push([text, thread]);
      state.stretch.steps.push(step);
      for (const match of text.matchAll(STATUS)) {
        const idx = Number(match[1]);
        state.lastIdx = idx;
        if (state.origin === null) state.origin = Math.floor(at / 1000) * 1000;
        state.redraws += 1;
        later({kind: 'redraw', at, idx, thread, stretch: state.stretch});
      }
      for (const char of text) {
        if (char !== '\x07') continue;
        const idx = ringing(thread, state.lastIdx);
        state.bells += 1;
        if (idx !== null && idx < WAKE.length) {
          later({kind: 'bell', at, idx, stretch: state.stretch});
        }
      }
    }

    // recorded: the prints come from a file, each with the frames the page had drawn by then.
    timeline.start = (recorded = false) => {
      state = {origin: null, clears: 0, lastIdx: null, redraws: 0, bells: 0, frames: 0, chars: 0,
               stretch: {at: 0, until: 0, pieces: [], frame: 0, steps: []}, screens: [],
               recorded};
      pending = [];
      drawn = [];
      walk = [];
      active = -1;
      marks.removeAttribute('aria-activedescendant');
      timeline.garbled = 0;
      timeline.seen = 0;
      timeline.stretches = 0;
      svg.replaceChildren();
      // The garbled screens above the ticks, to be found by the pointer; the bells on top.
      layer = {axes: element('g', {}, svg), ticks: element('g', {}, svg),
               garbles: element('g', {}, svg), bells: element('g', {}, svg)};
      g = null;
      layout();
      showCount();
    };

    // Every print of the run, in the order and at the time it reached the page; made is when
    // the program made it, frame (of a recorded run) the frames the page had drawn by then.
    timeline.add = (at, text, thread, made = at, frame = undefined) => {
      if (frame !== undefined) state.frames = frame;
      const parts = text.split(CLEAR);
      for (const [number, part] of parts.entries()) {
        if (number > 0) {
          state.chars += CLEAR.length;
          closeStretch({at, made, thread, text: CLEAR, end: state.chars});
        }
        if (part) {
          state.chars += part.length;
          take({at, made, thread, text: part, end: state.chars});
        }
      }
      later(null);
    };

    // The frames the page has drawn so far, which a saved run keeps with each print.
    Object.defineProperty(timeline, 'frames', {get: () => state.frames});

    // The screen that stood at a time of the page's clock: from the last clear before it.
    timeline.screenAt = at => {
      let found = null;
      for (const stretch of state.screens) {
        if (stretch.at > at) break;
        found = stretch;
      }
      return found;
    };
    // Everything the run has drawn so far, at once: for a run read from a file.
    timeline.flush = () => draw();

    function setEnlarged(on) {
      if (on === box.classList.contains('enlarged')) return;
      if (on) {
        if (enlarged && enlarged !== setEnlarged) enlarged(false);
        enlarged = setEnlarged;
        document.body.append(box);
      } else {
        enlarged = null;
        container.append(box);
      }
      box.classList.toggle('enlarged', on);
      box.setAttribute('aria-label', on ? `Zeitleiste von ${name}` : '');
      enlarge.textContent = on ? 'Zeitleiste verkleinern' : 'Zeitleiste vergrößern';
      enlarge.setAttribute('aria-pressed', String(on));
      enlarge.focus({preventScroll: true});
    }
    timeline.shrink = () => setEnlarged(false);
    timeline.box = box;

    timeline.start();
    return timeline;
  }
  // The one timeline enlarged, if any: its switch.
  let enlarged = null;

  // The alarm a bell rang for: in the threaded programs thread n + 1 rings alarm n; on one
  // thread a bell follows its alarm's last redraw.
  function ringing(thread, lastIdx) { return thread > 0 ? thread - 1 : lastIdx; }

  // The switch for the terminals' colours, what each colour means, and what the timelines'
  // marks mean.
  function legend() {
    const box = document.createElement('div');
    box.className = 'legends';
    const threads = document.createElement('p');
    threads.className = 'thread-legend';
    const label = document.createElement('label');
    const toggle = document.createElement('input');
    toggle.type = 'checkbox';
    toggle.checked = settings.colours;
    toggle.addEventListener('change', () => {
      settings.colours = toggle.checked;
      toggle.blur();
    });
    label.append(toggle, ' Terminaltext in der Farbe seines Threads:');
    threads.append(label, ' ');
    for (const [thread, colour] of COLOURS.entries()) {
      const key = document.createElement('span');
      key.className = 'key';
      key.style.setProperty('--colour', colour);
      key.textContent = threadName(thread);
      threads.append(' ', key);
    }
    const kinds = document.createElement('p');
    kinds.className = 'mark-legend';
    kinds.innerHTML = 'In den Zeitleisten: <span class="tick-key"></span> Neuzeichnung in der ' +
                      'Farbe ihres Threads, <span class="bell-key">★</span> Glocke, ' +
                      '<span class="garble-key"></span> vermischter Bildschirm (ein Klick öffnet ' +
                      'die Schrittansicht)';
    kinds.querySelector('.garble-key').style.setProperty('--colour', GARBLE);
    box.append(threads, kinds);
    return box;
  }

  return {create, legend, paint, ringing, settings, COLOURS, CLEAR, COLS, ROWS, HEIGHT_EM,
          colourOf, decimal, plural, threadName};
})();

// Where a drawing of a timeline is clicked or tapped, and what each place opens: the drawing
// is cut into targets of at least TARGET px each way that do not overlap. Across the rows, a
// bell or a garbled screen owns a column around it (neighbours closer than that share one);
// (the one nearest the pointer opens); the rest of the rows opens the screen of the moment
// under the pointer, left of second 0 the
// first screen. At the bottom, each label of the axis owns the two seconds around it, as high
// as a target over the bottom of the rows where the axis is lower, and opens the first screen
// of its second. Plain functions of the drawing's geometry.

// The columns of the marks that own one, each with its marks, merged where they touch.
function markColumns(items, g, least) {
  const columns = [];
  const spans = items.filter(item => item.kind !== 'redraw').map(item => {
    const [from, to] = [g.x(item.at / 1000), g.x((item.until ?? item.at) / 1000)];
    const middle = (from + to) / 2;
    return [Math.min(from - 1.5, middle - least / 2), Math.max(to, middle + least / 2), item];
  }).sort((one, other) => one[0] - other[0]);
  for (const [x0, x1, item] of spans) {
    const last = columns[columns.length - 1];
    if (last && x0 <= last.x1) {
      last.x1 = Math.max(last.x1, x1);
      last.items.push(item);
    } else {
      columns.push({x0, x1, items: [item]});
    }
  }
  return columns;
}

// items: the marks drawn, each {kind, at, until} with times in ms from the run's second 0;
// g: the drawing's geometry (x of seconds, the rows' bottom, the width and height).
export function targets(items, g, least) {
  const axis = Math.min(g.bottom, g.height - least);
  const rows = {y0: 0, y1: axis};
  const found = [];
  let from = 0;
  const gap = x1 => {
    // A gap too narrow for a target of its own widens the column before it, or the next one.
    if (x1 - from >= least || !found.length) {
      found.push({...rows, x0: from, x1, kind: 'moment'});
    } else {
      found[found.length - 1].x1 = x1;
    }
  };
  for (const column of markColumns(items, g, least)) {
    const x0 = Math.max(from, column.x0);
    if (x0 > from) gap(x0);
    found.push({...rows, x0, x1: Math.min(g.width, column.x1), kind: 'mark',
                items: column.items});
    from = found[found.length - 1].x1;
  }
  if (from < g.width) gap(g.width);
  if (found.length > 1 && found[0].x1 - found[0].x0 < least) {
    found[1].x0 = 0;
    found.shift();
  }
  return found.concat(axisTargets(g, axis, least));
}

// The axis: a cell for each label (every second second), left of it the first screen's.
function axisTargets(g, top, least) {
  const row = {y0: top, y1: g.height};
  // Second 0's cell reaches as far left as a target needs, into the labels' column.
  const start = Math.min(g.x(-0.5), g.x(1) - least);
  const cells = [{...row, x0: 0, x1: start, kind: 'first'}];
  for (let second = 0; second <= 16; second += 2) {
    cells.push({...row, x0: second ? g.x(second - 1) : start,
                x1: second === 16 ? g.width : g.x(second + 1), kind: 'second', second});
  }
  return cells.filter(cell => cell.x1 > cell.x0);
}

'use strict';
// Run inside the page by the visits' drivers: visits.js passes these functions to puppeteer,
// visits_webkit.py sends their text over WebDriver, so each is self-contained.

// When the last pane's title reached the page (the first field of the log entry that completed
// the title, Date.now() based), once every pane has it in an isolated page; null before.
function titleReachedAt(title) {
  if (!window.crossOriginIsolated || !window.alarmPanes?.length) return null;
  const times = window.alarmPanes.map(entry => {
    let text = '';
    for (const [when, piece] of entry.log) {
      text += piece;
      if (text.includes(title)) return when;
    }
    return null;
  });
  return times.includes(null) ? null : Math.max(...times);
}

// Whether the worker keeps a whole version of the site (its list is stored last).
async function siteKept() {
  return Boolean(await caches.match(new URL('files.json', location.href).href));
}

if (typeof module !== 'undefined') module.exports = {titleReachedAt, siteKept};

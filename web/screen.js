// The screen's facts for the page, read once from the site's screen.json (see facts.js). Null
// where the site lacks the file; the page then says so instead of starting.
import {screenFacts} from './facts.js';

async function load() {
  try {
    const response = await fetch(new URL('screen.json', import.meta.url));
    if (!response.ok) return null;
    return screenFacts(await response.json());
  } catch (error) {
    return null;
  }
}

export const SCREEN = await load();

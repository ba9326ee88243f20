// Numbers as a German reader writes them: 66.666 Bildschirme, 3,204 s.

const formats = new Map();

// value with exactly `digits` decimals, grouped in thousands.
export function number(value, digits = 0) {
  let format = formats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat('de-DE', {minimumFractionDigits: digits,
                                             maximumFractionDigits: digits});
    formats.set(digits, format);
  }
  return format.format(value);
}

// "1 Glocke", "2 Glocken", "66.666 Bildschirme".
export function plural(count, one, many) {
  return `${number(count)} ${count === 1 ? one : many}`;
}

// A count as a word, as a German text writes the small ones: "vier", "zwölf", "13".
const WORDS = ['null', 'eins', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben', 'acht', 'neun',
               'zehn', 'elf', 'zwölf'];
export function countWord(count) { return WORDS[count] || number(count); }

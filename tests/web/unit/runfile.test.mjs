// The run file: what the page writes and reads, held to the JSON Schema beside its description
// (docs/run-file.schema.json), so that another tool's runs that fit the schema open.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {screenFacts} from '../../../web/facts.js';
import {read, toRun, write} from '../../../web/runs.js';
import {validate} from './schema.mjs';

const root = fileURLToPath(new URL('../../../', import.meta.url));
const load = path => readFileSync(`${root}${path}`, 'utf8');
const facts = screenFacts(JSON.parse(load('alarm/screen.json')));
const schema = JSON.parse(load('docs/run-file.schema.json'));
const FILES = ['web/beispiel-lauf.json', 'tests/web/fixtures/vier-programme.json'];

// A file's text as the page reads it, written again as the page saves it.
function resaved(text) {
  const {run, error} = read(text, text.length, facts);
  assert.equal(error, undefined);
  return write(toRun(run, {source: 'file', name: 'lauf.json'}, facts),
               {browser: 'Mozilla/5.0 (X11; Linux x86_64) Firefox/140.0', processors: 15});
}

test('the files the page ships and saves fit the schema, and open again as they were', () => {
  for (const path of FILES) {
    const text = load(path);
    const again = resaved(text);
    for (const file of [text, again]) assert.deepEqual(validate(schema, JSON.parse(file)), [], path);
    const [before, after] = [text, again].map(file => JSON.parse(file).panes);
    assert.deepEqual(after.map(pane => pane.prints.length), before.map(pane => pane.prints.length));
    assert.deepEqual(after[0].prints.at(-1), before[0].prints.at(-1), path);
    // Saved again, a saved file is the same file, its origin that of the run, not of the
    // browser that saves it.
    assert.equal(resaved(again), again, path);
    assert.equal(JSON.parse(again).browser, JSON.parse(text).browser, path);
  }
});

test('the schema and the page refuse the same broken files', () => {
  const run = JSON.parse(load(FILES[0]));
  const print = run.panes[0].prints[0];
  const withPrint = change => ({...run, panes: [{...run.panes[0], prints: [{...print, ...change}]}]});
  const broken = {
    'no format': {...run, format: undefined},
    'version 0': {...run, version: 0},
    'no date': {...run, date: undefined},
    'no panes': {...run, panes: []},
    'seventeen panes': {...run, panes: Array(17).fill(run.panes[0])},
    'a nameless program': {...run, panes: [{...run.panes[0], program: ''}]},
    'no prints': {...run, panes: [{...run.panes[0], prints: []}]},
    'thread 64': withPrint({thread: 64}),
    'a thread of 1.5': withPrint({thread: 1.5}),
    'a time before 1970': withPrint({at: -1}),
    'a text that is none': withPrint({text: 7}),
    'processors as text': {...run, processors: '2'},
  };
  for (const [what, file] of Object.entries(broken)) {
    const text = JSON.stringify(file);
    assert.ok(read(text, text.length, facts).error, `the page opens a file with ${what}`);
    assert.notDeepEqual(validate(schema, file), [], `the schema takes a file with ${what}`);
  }
  // What the schema leaves out, the page still refuses: the order of arrival, and a control
  // character, which the terminal would take as a command.
  const late = {...run, panes: [{...run.panes[0], prints: [print, {...print, at: print.at - 1}]}]};
  for (const file of [late, withPrint({text: '\x1b]0;Titel\x07'})]) {
    assert.deepEqual(validate(schema, file), []);
    const text = JSON.stringify(file);
    assert.ok(read(text, text.length, facts).error);
  }
});

test('a refused file is named in a German sentence that says why', () => {
  const run = JSON.parse(load(FILES[0]));
  const cases = [['', 'leer'], ['{', 'kein gültiges JSON'],
                 [JSON.stringify({...run, version: 2}), 'neueren Version'],
                 [JSON.stringify({format: 'x'}), '„format“']];
  for (const [text, words] of cases) {
    assert.match(read(text, text.length, facts).error, new RegExp(words));
  }
  assert.match(read('', 9 * 1024 * 1024, facts).error, /zu groß \(9,0 MB\)/);
});

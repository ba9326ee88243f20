// A validator for the part of JSON Schema that docs/run-file.schema.json uses: type, const,
// required, properties, items, and the bounds of numbers, strings and arrays. A keyword it does
// not know is an error, so that the schema cannot say more than is checked.
const KNOWN = new Set(['$schema', '$id', 'title', 'description', 'type', 'const', 'required',
                       'properties', 'items', 'minimum', 'maximum', 'minLength', 'maxLength',
                       'minItems', 'maxItems', 'pattern', 'format']);

function typeOf(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (Number.isInteger(value)) return 'integer';
  return typeof value;
}

const fits = (value, type) => typeOf(value) === type ||
                              (type === 'number' && typeOf(value) === 'integer');

function bounds(schema, value, where, errors) {
  const size = typeof value === 'string' ? [...value].length : Array.isArray(value) ?
      value.length : null;
  const checks = [['minimum', typeof value === 'number' && value < schema.minimum],
                  ['maximum', typeof value === 'number' && value > schema.maximum],
                  ['minLength', typeof value === 'string' && size < schema.minLength],
                  ['maxLength', typeof value === 'string' && size > schema.maxLength],
                  ['minItems', Array.isArray(value) && size < schema.minItems],
                  ['maxItems', Array.isArray(value) && size > schema.maxItems],
                  ['pattern', typeof value === 'string' && schema.pattern !== undefined &&
                              !new RegExp(schema.pattern, 'u').test(value)]];
  for (const [keyword, failed] of checks) {
    if (schema[keyword] !== undefined && failed) errors.push(`${where}: ${keyword}`);
  }
}

function check(schema, value, where, errors) {
  for (const keyword of Object.keys(schema)) {
    if (!KNOWN.has(keyword)) throw new Error(`the schema uses ${keyword}, not checked here`);
  }
  const types = schema.type === undefined ? null : [schema.type].flat();
  if (types && !types.some(type => fits(value, type))) {
    errors.push(`${where}: not ${types.join(' or ')}`);
    return;
  }
  if ('const' in schema && value !== schema.const) errors.push(`${where}: not ${schema.const}`);
  bounds(schema, value, where, errors);
  if (typeOf(value) === 'object') {
    for (const key of schema.required || []) {
      if (!(key in value)) errors.push(`${where}: no ${key}`);
    }
    for (const [key, inner] of Object.entries(schema.properties || {})) {
      if (key in value) check(inner, value[key], `${where}.${key}`, errors);
    }
  }
  if (Array.isArray(value) && schema.items) {
    value.forEach((item, index) => check(schema.items, item, `${where}[${index}]`, errors));
  }
}

// Where value breaks schema, one line each; none where it holds.
export function validate(schema, value) {
  const errors = [];
  check(schema, value, '$', errors);
  return errors;
}

// The WebAssembly engine answers exactly as the native library does.
//
// vorna-params --json (linked against the shared library) prints the native engine's answers to a
// fixed sequence of calls. This test replays the same sequence on vorna.wasm, builds the same
// object and compares the two, field by field. It also checks the module's imports and exports
// against the C header and a few facts about the parameter layout.
//
// Environment: VORNA_WASM = path of vorna.wasm, VORNA_PROBE = path of vorna-params.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const headerPath = join(here, '..', '..', 'firmware', 'app', 'api', 'vorna_engine.h');

// The knob values vorna-params walks every parameter through, in its order.
const PROBE_KNOBS = [0, 1, 16384, 32767, 32768, 49151, 65534, 65535];
const PARAM_COUNT = 425;
const MIDI_CH = 338;
const MPE_PLAIN = 1700;  // MIDI_CH 17 (MPE) as a plain value
const TEXT_BYTES = 64;
// Symbols wasm-ld may add on its own; anything else exported must be an entry point.
const LINKER_SYMBOLS = new Set(['__heap_base', '__data_end', '__dso_handle', '__global_base',
  '__memory_base', '__table_base', '__stack_pointer', '__indirect_function_table']);

function requireEnv(name) {
  const value = process.env[name];
  assert.ok(value, `${name} must name the file to test (ctest sets it)`);
  return value;
}

// Entry points of the C header: name and whether the result is unsigned 32-bit.
function headerEntryPoints() {
  const text = readFileSync(headerPath, 'latin1');
  const entries = new Map();
  const re = /^\s*SW_API\s+([^;(]*?)\b((?:sw|sp)_[A-Za-z0-9_]+)\s*\(/gm;
  for (const m of text.matchAll(re)) {
    assert.ok(!entries.has(m[2]), `${m[2]} declared twice in the header`);
    entries.set(m[2], { unsigned: /\buint32_t\s*$/.test(m[1].trim()) });
  }
  return entries;
}

function loadModule() {
  return new WebAssembly.Module(readFileSync(requireEnv('VORNA_WASM')));
}

// A fresh engine instance with helpers that read its memory like the native probe reads pointers.
function instantiate(module) {
  const instance = new WebAssembly.Instance(module, {});
  const e = instance.exports;
  const bytes = () => new Uint8Array(e.memory.buffer);
  const cString = (ptr) => {
    assert.notEqual(ptr, 0, 'string result is a null pointer');
    const mem = bytes();
    let s = '';
    for (let i = ptr >>> 0; ; ++i) {
      assert.ok(i < mem.length, `string at ${ptr} runs off the end of memory`);
      if (mem[i] === 0) return s;
      s += String.fromCharCode(mem[i]);
    }
  };
  const bufferHex = (n) => {
    const at = e.sw_buf() >>> 0;
    return Buffer.from(bytes().subarray(at, at + n)).toString('hex');
  };
  return { e, bytes, cString, bufferHex };
}

// The sequence of calls vorna-params --json makes (main's sw_init, then the probe's own).
function wasmProbe(engine) {
  const { e, cString, bufferHex } = engine;
  const each = (n, f) => Array.from({ length: n }, (_, i) => f(i));
  e.sw_init();
  e.sw_init();
  const count = e.sw_param_count();
  const out = { count, hash: e.sw_layout_hash() >>> 0 };
  out.labels = each(count, (p) => cString(e.sw_label(p)));
  out.steps = each(count, (p) => e.sw_steps(p));
  out.flags = each(count, (p) => e.sw_bipolar(p) | e.sw_automatable(p) << 1 | e.sw_laneable(p) << 2 |
                                 e.sw_steps_vary(p) << 3);
  out.dests = each(count, (p) => e.sw_param_dest(p));
  out.values = each(count, (p) => e.sw_value(p));
  out.plains = each(count, (p) => e.sw_get_plain(p));
  out.texts = each(count, (p) => cString(e.sw_text(p)));
  out.knobTexts = [];
  for (const knob of PROBE_KNOBS) {
    e.sw_apply(0, 1);
    for (let p = 0; p < count; ++p) e.sw_set_value(p, knob);
    out.knobTexts.push(each(count, (p) => cString(e.sw_text(p))));
    out.knobTexts.push(bufferHex(e.sw_encode()));
  }
  out.records = each(count, (p) => bufferHex(e.sw_record(p)));
  e.sw_set_plain(MIDI_CH, MPE_PLAIN);
  out.hashMpe = e.sw_layout_hash() >>> 0;
  out.mpeSteps = e.sw_steps(65);
  return out;
}

function nativeProbe() {
  const stdout = execFileSync(requireEnv('VORNA_PROBE'), ['--json'], { maxBuffer: 64 << 20 });
  // Bytes as characters one to one, as the wasm side reads them.
  return JSON.parse(stdout.toString('latin1'));
}

// The path and both values of the first place where a and b differ, or null.
function firstDifference(a, b, path = '') {
  if (Object.is(a, b)) return null;
  const kind = (x) => (Array.isArray(x) ? 'array' : x === null ? 'null' : typeof x);
  if (kind(a) !== kind(b) || (kind(a) !== 'array' && kind(a) !== 'object')) {
    return { path: path || '(top)', native: a, wasm: b };
  }
  if (kind(a) === 'array') {
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; ++i) {
      const d = firstDifference(a[i], b[i], `${path}[${i}]`);
      if (d) return d;
    }
    if (a.length !== b.length) {
      return { path: `${path}.length`, native: a.length, wasm: b.length };
    }
    return null;
  }
  const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])];
  for (const k of keys) {
    if (!(k in a) || !(k in b)) return { path: `${path}.${k}`, native: a[k], wasm: b[k] };
    const d = firstDifference(a[k], b[k], `${path}.${k}`);
    if (d) return d;
  }
  return null;
}

test('the module needs no imports', () => {
  assert.deepEqual(WebAssembly.Module.imports(loadModule()), []);
});

test('the module exports exactly the header\'s entry points and its memory', () => {
  const entries = headerEntryPoints();
  assert.equal(entries.size, 112, 'the header declares 112 entry points');
  const exports = WebAssembly.Module.exports(loadModule());
  const memories = exports.filter((x) => x.kind === 'memory').map((x) => x.name);
  assert.deepEqual(memories, ['memory']);
  const functions = exports.filter((x) => x.kind === 'function').map((x) => x.name).sort();
  assert.deepEqual(functions, [...entries.keys()].sort());
  const others = exports.filter((x) => x.kind !== 'function' && x.kind !== 'memory' &&
                                       !LINKER_SYMBOLS.has(x.name));
  assert.deepEqual(others, [], 'no exports beyond entry points, memory and linker symbols');
});

test('the module answers as the native library', () => {
  const native = nativeProbe();
  const wasm = wasmProbe(instantiate(loadModule()));
  // Guard against an empty or truncated probe agreeing with an empty replay.
  assert.equal(native.count, PARAM_COUNT, 'native probe parameter count');
  assert.equal(native.knobTexts.length, 2 * PROBE_KNOBS.length, 'native probe knob passes');
  const d = firstDifference(native, wasm);
  if (d) {
    assert.fail(`native and wasm differ at ${d.path}: native ${JSON.stringify(d.native)}, ` +
                `wasm ${JSON.stringify(d.wasm)}`);
  }
});

test('the module\'s parameter layout', () => {
  const { e, cString, bufferHex } = instantiate(loadModule());
  e.sw_init();
  assert.equal(e.sw_param_count(), PARAM_COUNT);
  assert.equal(e.sw_buf_size(), 8192);
  assert.equal(e.sw_layout_hash() >>> 0, 0x3EC9F4F0);
  assert.equal(cString(e.sw_label(424)), 'KEYS LIT');
  assert.equal(cString(e.sw_label(425)), '');
  assert.equal(cString(e.sw_text(425)), '');
  assert.equal(e.sw_record(425), 0);
  // TEMPO 120 travels as its plain value 12000 in four bytes.
  assert.equal(bufferHex(e.sw_record(90)), '5a04e02e0000');
  // The starting sound is the default patch: nothing to encode.
  e.sw_apply(0, 1);
  assert.equal(e.sw_encode(), 0);
  e.sw_set_plain(MIDI_CH, MPE_PLAIN);
  assert.equal(e.sw_layout_hash() >>> 0, 0x468811C0);
  assert.equal(cString(e.sw_text(MIDI_CH)), 'MPE');
});

test('the module\'s value texts are short printable ASCII', () => {
  const { e, cString } = instantiate(loadModule());
  e.sw_init();
  for (const knob of [null, ...PROBE_KNOBS]) {
    if (knob !== null) {
      e.sw_apply(0, 1);
      for (let p = 0; p < PARAM_COUNT; ++p) e.sw_set_value(p, knob);
    }
    for (let p = 0; p < PARAM_COUNT; ++p) {
      const s = cString(e.sw_text(p));
      assert.ok(s.length < TEXT_BYTES, `text of ${p} at knob ${knob} is ${s.length} characters`);
      assert.match(s, /^[\x20-\x7e]*$/, `text of ${p} at knob ${knob} is printable ASCII`);
    }
  }
});

// The WebAssembly engine answers exactly as the native library does.
//
// vorna-params --json (linked against the shared library) prints the native engine's answers to a
// fixed sequence of calls. This test replays the same sequence on vorna.wasm, builds the same
// object and compares the two, field by field. It also checks the module's imports and exports
// against the C header and a few facts about the parameter layout. For sound, vorna-sound-probe
// plays scripts of calls (patches and notes) on the native library and writes the samples; the
// module must render the same scripts to the same samples, bit for bit.
//
// Environment: VORNA_WASM = path of vorna.wasm, VORNA_PROBE = path of vorna-params,
// VORNA_SOUND_PROBE = path of vorna-sound-probe.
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
// The distortion curves both probes draw: each mode at each drive, 97 points.
const DIST_MODE = 98;
const DIST_DRIVE = 99;
const DIST_MODES = 16;
const CURVE_DRIVES = [0, 8192, 20000, 65535];
const CURVE_POINTS = 97;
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
  out.distCurves = each(DIST_MODES * CURVE_DRIVES.length, (i) => {
    e.sw_set_value(DIST_MODE, Math.floor(Math.floor(i / CURVE_DRIVES.length) * 65535 / (DIST_MODES - 1)));
    e.sw_set_value(DIST_DRIVE, CURVE_DRIVES[i % CURVE_DRIVES.length]);
    const at = e.sw_dist_curve(CURVE_POINTS) >>> 0;
    return Array.from(new Int32Array(e.memory.buffer, at, CURVE_POINTS));
  });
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

// Parameters the sound scripts set, by number, and their plain values: knobs in hundredths of a
// percent (10000 is full), choices and integers in hundredths of one.
const A_POS = 1, A_WARP = 2, A_AMT = 3, A_UNISON = 5, A_DETUNE = 6;
const B_WARP = 15, B_AMT = 16, B_LEVEL = 17, B_UNISON = 18;
const SUB_SHAPE = 26, SUB_LEVEL = 28, NOISE_COLOR = 29, NOISE_LEVEL = 30;
const MONO = 91, GLIDE = 93, GLIDE_ALWAYS = 94;
const WARPS = 28, SUB_SHAPES = 6, NOISE_COLORS = 5;
const FULL = 10000;
const BLOCK = 128;

// A script: the patch's parameter writes, then notes and blocks. Each step is an entry point and
// its arguments, or ['load'] (poll until the wavetables are in) or ['render', frames, blocks].
function script(plains, play) {
  return [['sw_init'], ...plains.map(([p, x]) => ['sw_set_plain', p, x]), ['sw_publish'], ['load'], ...play];
}

const chord = (notes, blocks) => [...notes.map((n) => ['sp_note_on', n, 100]), ['render', BLOCK, blocks],
  ...notes.map((n) => ['sp_note_off', n]), ['render', BLOCK, 8]];

function soundCases() {
  const cases = [{ name: 'default sound, a chord', steps: script([], chord([48, 55, 64], 24)) }];
  for (let w = 0; w < WARPS; ++w) {
    cases.push({ name: `warp ${w} on A, warp ${WARPS - 1 - w} on B`, steps: script(
      [[A_WARP, w * 100], [A_AMT, 6000], [A_POS, 3000], [B_LEVEL, 7000], [B_WARP, (WARPS - 1 - w) * 100],
       [B_AMT, 3500]], chord([45, 69], 12)) });
  }
  cases.push({ name: 'unison 8 on both oscillators with warps', steps: script(
    [[A_UNISON, 800], [A_DETUNE, 8000], [A_WARP, 500], [A_AMT, 5000], [B_LEVEL, FULL], [B_UNISON, 800],
     [B_WARP, 2000], [B_AMT, 4000]], chord([40, 52], 24)) });
  for (let s = 0; s < SUB_SHAPES; ++s) {
    cases.push({ name: `sub shape ${s} with noise color ${s % NOISE_COLORS}`, steps: script(
      [[SUB_SHAPE, s * 100], [SUB_LEVEL, FULL], [NOISE_COLOR, (s % NOISE_COLORS) * 100], [NOISE_LEVEL, 5000]],
      chord([36], 12)) });
  }
  cases.push({ name: 'mono glide between overlapping notes', steps: script(
    [[MONO, 100], [GLIDE, 6000], [GLIDE_ALWAYS, 100], [A_UNISON, 300]],
    [['sp_note_on', 48, 90], ['render', BLOCK, 6], ['sp_note_on', 72, 110], ['render', 37, 9],
     ['sp_note_off', 48], ['render', BLOCK, 6], ['sp_note_off', 72], ['render', BLOCK, 8]]) });
  cases.push({ name: 'ten notes on eight voices, odd block sizes', steps: script([[A_UNISON, 200]],
    [...Array.from({ length: 10 }, (_, i) => [['sp_note_on', 50 + 3 * i, 60 + 6 * i], ['render', 1 + 13 * i, 2]]).flat(),
     ['render', BLOCK, 8]]) });
  return cases;
}

function nativeSamples(steps) {
  const text = steps.map((s) => s.join(' ')).join('\n') + '\n';
  const out = execFileSync(requireEnv('VORNA_SOUND_PROBE'), [], { input: text, maxBuffer: 64 << 20 });
  return new Float32Array(out.buffer, out.byteOffset, out.length / 4);
}

function wasmSamples(steps) {
  const { e } = instantiate(loadModule());
  const blocks = [];
  for (const [name, ...args] of steps) {
    if (name === 'load') {
      for (let i = 0; i < 4096 && !e.sw_poll(); ++i);
    } else if (name === 'render') {
      const [frames, count] = args;
      for (let i = 0; i < count; ++i) {
        const at = e.sw_render(frames) >>> 0;
        blocks.push(new Float32Array(e.memory.buffer, at, 2 * frames).slice());
      }
    } else {
      assert.equal(typeof e[name], 'function', `${name} is an entry point`);
      e[name](...args);
    }
  }
  const all = new Float32Array(blocks.reduce((n, b) => n + b.length, 0));
  blocks.reduce((at, b) => (all.set(b, at), at + b.length), 0);
  return all;
}

const renderedFrames = (steps) => steps.filter(([n]) => n === 'render').reduce((n, [, f, c]) => n + f * c, 0);

test('the module renders the native library\'s samples bit for bit', () => {
  for (const { name, steps } of soundCases()) {
    const native = nativeSamples(steps);
    const wasm = wasmSamples(steps);
    assert.equal(native.length, 2 * renderedFrames(steps), `${name}: native sample count`);
    const peak = native.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
    assert.ok(peak > 0.01, `${name}: the native rendering sounds (peak ${peak})`);
    assert.equal(wasm.length, native.length, `${name}: sample count`);
    const a = new Uint32Array(native.buffer, native.byteOffset, native.length);
    const b = new Uint32Array(wasm.buffer, wasm.byteOffset, wasm.length);
    const i = a.findIndex((x, k) => x !== b[k]);
    if (i >= 0) {
      assert.fail(`${name}: sample ${i} (frame ${i >> 1}, ${i & 1 ? 'right' : 'left'}) differs: ` +
                  `native ${native[i]}, wasm ${wasm[i]}`);
    }
  }
});

// The Quorvane decoder in WebAssembly, as an ES module: open a stream from
// bytes, read its frame table, decode frames by number and take the picture
// as I420 planes or RGBA. See README.md beside this file.
//
// Nothing here throws on bad input: a stream that cannot be read, a frame
// that fails to decode, a container that ends early each come back as a
// message in qvdec's words.

// The smallest module that uses a SIMD128 instruction (i8x16.splat): an
// engine that validates it runs the SIMD module.
const kSimdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // type: () -> v128
  0x03, 0x02, 0x01, 0x00, // one function of that type
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // i32.const 0; i8x16.splat
]);

export function simdSupported() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
}

const kTypeLetters = ['I', 'P', 'D', 'E'];
const kOutcomes = ['decoded', 'concealed', 'failed'];

// Loads a module: `module` is 'auto' (SIMD128 where the engine validates
// it, the default), 'simd' or 'baseline'; `base` is the URL the module files
// lie under (default: beside this file).
export async function loadDecoder({ module = 'auto', base } = {}) {
  const simd = module === 'simd' || (module === 'auto' && simdSupported());
  const name = simd ? 'qvcore-simd' : 'qvcore';
  const root = base ? new URL(base, import.meta.url) : new URL('./', import.meta.url);
  const { default: create } = await import(new URL(`${name}.js`, root).href);
  const core = await create({ locateFile: (file) => new URL(file, root).href });
  return new Decoder(core, simd ? 'simd' : 'baseline');
}

export class Decoder {
  constructor(core, module) {
    this.core = core;
    this.module = module; // 'simd' or 'baseline'
    this.level = core.UTF8ToString(core._qv_kernel_level()); // 'simd128' or 'c'
    this.scratch = core._malloc(32);
  }

  // Bytes of the module's memory: for checking that closed streams give
  // theirs back.
  get memoryBytes() {
    return this.core.HEAPU8.buffer.byteLength;
  }

  // { stream } or { error } (the reason in qvdec's words).
  open(bytes, { conceal = false } = {}) {
    const core = this.core;
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const at = core._malloc(Math.max(data.length, 1));
    if (at === 0) return { error: 'out of memory' };
    core.HEAPU8.set(data, at);
    const handle = core._qv_stream_open(at, data.length);
    core._free(at);
    if (handle === 0) return { error: 'out of memory' };
    const error = core.UTF8ToString(core._qv_stream_error(handle));
    if (error !== '') {
      core._qv_stream_close(handle);
      return { error };
    }
    const stream = new Stream(this, handle);
    stream.conceal = conceal;
    return { stream };
  }
}

export class Stream {
  constructor(decoder, handle) {
    this.decoder = decoder;
    this.core = decoder.core;
    this.handle = handle;
    const core = this.core;
    this.kind = core.UTF8ToString(core._qv_stream_kind(handle)); // 'ivf', 'avi', 'mp4', 'matroska' or 'raw'
    this.ending = core.UTF8ToString(core._qv_stream_ending(handle)); // '' at a clean end
    this.rate = core._qv_stream_frame_rate(handle);
    this.timeBase = core._qv_stream_time_unit(handle);
    this.frames = this.readFrames();
    this.duration = this.frames.length > 0 ? this.frames[this.frames.length - 1].time + 1 / this.rate : 0;
    this.conceal_ = false;
  }

  readFrames() {
    const core = this.core;
    const out = this.decoder.scratch;
    const count = core._qv_stream_frames(this.handle);
    const frames = [];
    for (let n = 0; n < count; ++n) {
      core._qv_frame_entry(this.handle, n, out);
      const e = new Int32Array(core.HEAPU8.buffer, out, 8);
      const timestamp = (e[1] >>> 0) + (e[2] >>> 0) * 4294967296;
      frames.push({
        number: n,
        time: timestamp * this.timeBase,
        type: e[3] >= 0 && e[3] < 4 ? kTypeLetters[e[3]] : '-',
        key: e[3] === 0,
        width: e[4],
        height: e[5],
        bytes: e[0],
        quantiser: e[6],
        truncated: e[7] !== 0,
      });
    }
    return frames;
  }

  get conceal() {
    return this.conceal_;
  }

  set conceal(on) {
    this.conceal_ = Boolean(on);
    this.core._qv_stream_set_conceal(this.handle, on ? 1 : 0);
  }

  // Decodes frame n (from the key frame before it when it is not the next
  // one): { number, outcome ('decoded', 'concealed' or 'failed'), status
  // (the decoder's code), message, picture (whether one is shown) }.
  decode(n) {
    const core = this.core;
    const outcome = core._qv_decode(this.handle, n);
    if (outcome < 0) return { number: n, outcome: 'failed', status: -1, message: `frame ${n}: no such frame`, picture: false };
    return {
      number: n,
      outcome: kOutcomes[outcome],
      status: core._qv_decode_status(this.handle),
      message: core.UTF8ToString(core._qv_decode_message(this.handle)),
      picture: outcome !== 2,
    };
  }

  // Every frame in order, decoded, with its table entry.
  *[Symbol.iterator]() {
    for (const frame of this.frames) yield { ...frame, ...this.decode(frame.number) };
  }

  // The key frame at or before `time` seconds: its number.
  seek(time) {
    let n = 0;
    for (const frame of this.frames) {
      if (frame.time > time + 1e-9) break;
      n = frame.number;
    }
    return this.core._qv_key_frame_at_or_before(this.handle, n);
  }

  pictureLayout() {
    const core = this.core;
    const out = this.decoder.scratch;
    if (core._qv_picture(this.handle, out) !== 0) return null;
    const p = new Int32Array(core.HEAPU8.buffer, out, 7);
    return { y: p[0], u: p[1], v: p[2], width: p[3], height: p[4], lumaStride: p[5], chromaStride: p[6] };
  }

  // The current picture as tightly packed I420 planes (copies), or null.
  i420() {
    const p = this.pictureLayout();
    if (p === null) return null;
    const heap = this.core.HEAPU8;
    const cw = (p.width + 1) >> 1;
    const ch = (p.height + 1) >> 1;
    const plane = (at, stride, w, h) => {
      const out = new Uint8Array(w * h);
      for (let r = 0; r < h; ++r) out.set(heap.subarray(at + r * stride, at + r * stride + w), r * w);
      return out;
    };
    return {
      width: p.width,
      height: p.height,
      y: plane(p.y, p.lumaStride, p.width, p.height),
      u: plane(p.u, p.chromaStride, cw, ch),
      v: plane(p.v, p.chromaStride, cw, ch),
    };
  }

  // The current picture as RGBA through the decoder's colour converter
  // ({ width, height, data: Uint8ClampedArray }, a copy), or null.
  rgba() {
    const p = this.pictureLayout();
    if (p === null) return null;
    const at = this.core._qv_picture_rgba(this.handle);
    const bytes = p.width * p.height * 4;
    return { width: p.width, height: p.height, data: new Uint8ClampedArray(this.core.HEAPU8.slice(at, at + bytes).buffer) };
  }

  // MD5 of the current picture as qvdec's per-frame lines give it, or '-'.
  md5() {
    return this.core.UTF8ToString(this.core._qv_picture_md5(this.handle));
  }

  // Gives all of the stream's memory back; the stream is unusable after.
  close() {
    if (this.handle !== 0) this.core._qv_stream_close(this.handle);
    this.handle = 0;
  }
}

// The lines of a per-frame MD5 file (frame=<n> status=<code> size=<w>x<h>
// type=<t> md5=<hex>) as { frame, status, width, height, type, md5 }.
export function parseFrameMd5(text) {
  const entries = [];
  for (const line of text.split('\n')) {
    const m = /^frame=(\d+) status=(-?\d+) size=(\d+)x(\d+) type=(\S) md5=([0-9a-f]{32}|-)$/.exec(line.trim());
    if (m) entries.push({ frame: +m[1], status: +m[2], width: +m[3], height: +m[4], type: m[5], md5: m[6] });
  }
  return entries;
}

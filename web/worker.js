// The page's decoding thread: one decoder, one open stream at a time.
// Requests carry an `id` that the answer repeats; every answer is a value,
// errors included, so the page never waits for an answer that cannot come.
import { loadDecoder } from './qvdecoder.js';

let decoder = null;
let stream = null;
let moduleWanted = 'auto';

function closeStream() {
  if (stream !== null) stream.close();
  stream = null;
}

// A decoded frame with its picture: I420 planes, or RGBA when asked.
function frameAnswer(n, picture) {
  const result = stream.decode(n);
  const answer = { ...stream.frames[n], ...result, md5: result.picture ? stream.md5() : '-' };
  const transfer = [];
  if (result.picture && picture === 'rgba') {
    answer.rgba = stream.rgba();
    transfer.push(answer.rgba.data.buffer);
  } else if (result.picture) {
    answer.i420 = stream.i420();
    transfer.push(answer.i420.y.buffer, answer.i420.u.buffer, answer.i420.v.buffer);
  }
  return [answer, transfer];
}

const handlers = {
  async load({ module }) {
    moduleWanted = module;
    decoder = await loadDecoder({ module });
    return { module: decoder.module, level: decoder.level };
  },
  async open({ bytes, conceal }) {
    closeStream();
    // A module that stopped (out of memory) is loaded afresh for the next file.
    if (decoder === null) decoder = await loadDecoder({ module: moduleWanted });
    const opened = decoder.open(bytes, { conceal });
    if (opened.error) return { error: opened.error };
    stream = opened.stream;
    return { kind: stream.kind, rate: stream.rate, duration: stream.duration, ending: stream.ending, frames: stream.frames };
  },
  conceal({ on }) {
    if (stream !== null) stream.conceal = on;
    return {};
  },
  decode({ n, picture }) {
    if (stream === null) return { error: 'no stream is open' };
    return frameAnswer(n, picture);
  },
  // Every frame's MD5 in order, as qvdec's per-frame lines.
  digests() {
    if (stream === null) return { error: 'no stream is open' };
    const lines = [];
    for (const frame of stream) lines.push({ frame: frame.number, status: frame.status, type: frame.type, md5: frame.picture ? stream.md5() : '-' });
    return { lines };
  },
  // Decoding alone, every frame in order, for the speed figures.
  time() {
    if (stream === null) return { error: 'no stream is open' };
    const start = performance.now();
    for (const frame of stream.frames) stream.decode(frame.number);
    return { ms: performance.now() - start, frames: stream.frames.length };
  },
  close() {
    closeStream();
    return {};
  },
};

self.onmessage = async (event) => {
  const { id, op } = event.data;
  let answer;
  let transfer = [];
  try {
    const handler = handlers[op];
    const value = handler ? await handler(event.data) : { error: `unknown request ${op}` };
    [answer, transfer] = Array.isArray(value) ? value : [value, []];
  } catch (e) {
    // The module aborted (out of memory): the stream and the module are gone.
    stream = null;
    decoder = null;
    answer = { error: `decoder stopped: ${e && e.message ? e.message : e}` };
  }
  self.postMessage({ id, ...answer }, transfer);
};

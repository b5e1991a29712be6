// The player page: files in by picker or drop, decoding in a worker, drawing
// by render.js, playback at the stream's rate, stepping, seeking on the
// timeline, the frame panel, verification against a .md5 file and
// concealment. Everything stays in the page: nothing is sent anywhere.
import { makeRenderer } from './render.js';
import { parseFrameMd5 } from './qvdecoder.js';

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);

// What the page is doing, readable from outside (the browser tests read it).
const player = {
  module: null, // 'simd' or 'baseline'
  level: null, // 'simd128' or 'c'
  renderer: null, // 'webgl' or '2d'
  ready: false,
  name: '',
  frames: [], // the stream's frame table
  rate: 30,
  duration: 0,
  current: -1, // frame on screen
  state: 'empty', // empty, paused, playing, ended
  outcomes: [], // per frame: 'decoded', 'concealed' or 'failed' once decoded
  shown: [], // frame numbers drawn since the last play started, in order
  late: 0, // frames drawn more than one frame interval after they were due
  playStarted: 0,
  playEnded: 0,
  message: '',
  verdict: '',
  md5: null, // entries of the .md5 file, when one was opened
};
window.qvPlayer = player;

// Requests to the worker, each answered once.
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
const pending = new Map();
let nextId = 1;
worker.onmessage = (event) => {
  const { id } = event.data;
  const resolve = pending.get(id);
  pending.delete(id);
  if (resolve) resolve(event.data);
};
worker.onerror = (event) => {
  say(`decoder thread failed: ${event.message}`, true);
  for (const resolve of pending.values()) resolve({ error: 'decoder thread failed' });
  pending.clear();
};
function ask(op, args = {}, transfer = []) {
  const id = nextId++;
  return new Promise((resolve) => {
    pending.set(id, resolve);
    worker.postMessage({ id, op, ...args }, transfer);
  });
}

let renderer = null;
let generation = 0; // bumped by every open, seek and pause: stale answers are dropped
let wanted = -1; // the frame last asked for: steps go on from it, not from the one on screen

function say(text, error = false) {
  player.message = text;
  $('message').textContent = text;
  $('message').className = error ? 'error' : '';
}

function enable(on) {
  for (const id of ['play', 'back', 'forward', 'verify']) $(id).disabled = !on;
  $('verify').disabled = !on || player.md5 === null;
}

// ---- the timeline ----

function position(frame) {
  return player.duration > 0 ? (100 * frame.time) / player.duration : 0;
}

function drawMarks() {
  const marks = $('marks');
  marks.textContent = '';
  player.frames.forEach((frame, n) => {
    const classes = [];
    if (frame.key) classes.push('key');
    const outcome = player.outcomes[n];
    if (outcome === 'failed' || outcome === 'concealed') classes.push(outcome);
    for (const c of classes) {
      const span = document.createElement('span');
      span.className = c;
      span.dataset.frame = String(n);
      span.style.left = `${position(frame)}%`;
      marks.appendChild(span);
    }
  });
}

function markOutcome(n, outcome) {
  const before = player.outcomes[n];
  player.outcomes[n] = outcome;
  if (before !== outcome && outcome !== 'decoded') drawMarks();
}

function showClock() {
  const frame = player.frames[player.current];
  const now = frame ? frame.time : 0;
  $('clock').textContent = `${now.toFixed(2)} / ${player.duration.toFixed(2)}`;
  $('cursor').style.left = frame ? `${position(frame)}%` : '0';
}

// ---- showing frames ----

function showInfo(answer) {
  $('i-number').textContent = String(answer.number);
  $('i-type').textContent = answer.type;
  $('i-size').textContent = answer.width ? `${answer.width}x${answer.height}` : '–';
  $('i-bytes').textContent = String(answer.bytes);
  $('i-quant').textContent = answer.type === '-' ? '–' : String(answer.quantiser);
  $('i-time').textContent = answer.time.toFixed(3);
  $('i-status').textContent = answer.message;
  $('i-status').className = answer.outcome;
}

function present(answer) {
  if (answer.picture) renderer.draw(answer);
  if (answer.outcome !== 'decoded') say(`${player.name}: ${answer.message}`, answer.outcome === 'failed');
  player.current = answer.number;
  wanted = answer.number;
  markOutcome(answer.number, answer.outcome);
  showInfo(answer);
  showClock();
}

async function decode(n) {
  return ask('decode', { n, picture: renderer.picture });
}

async function showFrame(n) {
  if (n < 0 || n >= player.frames.length) return;
  wanted = n;
  const mine = ++generation;
  const answer = await decode(n);
  if (mine !== generation) return;
  if (answer.error) {
    say(answer.error, true);
    return;
  }
  present(answer);
}

// ---- playback ----

// Decodes ahead of the clock and draws each frame when it is due.
async function play() {
  if (player.frames.length === 0) return;
  if (player.state === 'ended' || player.current >= player.frames.length - 1) await showFrame(0);
  const mine = ++generation;
  player.state = 'playing';
  $('play').textContent = 'Pause';
  player.shown = [];
  player.late = 0;
  const first = player.current + 1;
  const interval = 1000 / player.rate;
  // Frame k is due (time_k - time_now_shown) after this moment.
  const origin = performance.now();
  const base = player.frames[player.current].time;
  player.playStarted = origin;
  const queue = [];
  let asked = first;
  let decoding = false;
  const fill = async () => {
    while (mine === generation && !decoding && queue.length < 3 && asked < player.frames.length) {
      decoding = true;
      const answer = await decode(asked++);
      decoding = false;
      if (mine !== generation) return;
      queue.push(answer);
    }
  };
  fill();
  const tick = (now) => {
    if (mine !== generation) return;
    while (queue.length > 0) {
      const due = origin + (player.frames[queue[0].number].time - base) * 1000;
      if (now < due) break;
      const answer = queue.shift();
      if (answer.error) {
        say(answer.error, true);
        pause();
        return;
      }
      if (now - due > interval) ++player.late;
      present(answer);
      player.shown.push(answer.number);
    }
    fill();
    if (player.current >= player.frames.length - 1 && queue.length === 0) {
      player.state = 'ended';
      player.playEnded = performance.now();
      $('play').textContent = 'Play';
      return;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

function pause() {
  ++generation;
  if (player.state === 'playing') player.state = 'paused';
  $('play').textContent = 'Play';
}

function togglePlay() {
  if (player.state === 'playing') pause();
  else play();
}

async function step(delta) {
  pause();
  player.state = 'paused';
  const from = wanted >= 0 ? wanted : player.current;
  await showFrame(Math.min(Math.max(from + delta, 0), player.frames.length - 1));
}

// The key frame at or before `time` seconds.
function keyFrameAt(time) {
  let n = 0;
  for (const frame of player.frames) {
    if (frame.time > time + 1e-9) break;
    if (frame.key) n = frame.number;
  }
  return n;
}

async function seek(time) {
  const playing = player.state === 'playing';
  pause();
  if (player.state !== 'playing') player.state = 'paused';
  await showFrame(keyFrameAt(Math.min(Math.max(time, 0), player.duration)));
  if (playing) play();
}

// ---- files ----

async function openFiles(files) {
  const list = Array.from(files);
  const md5File = list.find((f) => f.name.endsWith('.md5'));
  const streamFile = list.find((f) => !f.name.endsWith('.md5'));
  if (md5File) {
    player.md5 = parseFrameMd5(await md5File.text());
    if (!streamFile) {
      say(`${md5File.name}: ${player.md5.length} frame digests, for the next verify`);
      enable(player.frames.length > 0);
      return;
    }
  } else if (streamFile) {
    player.md5 = null;
  }
  if (streamFile) await openStream(streamFile.name, await streamFile.arrayBuffer());
}

async function openStream(name, buffer) {
  pause();
  const mine = ++generation;
  player.name = name;
  player.frames = [];
  player.outcomes = [];
  player.current = -1;
  wanted = -1;
  player.state = 'empty';
  player.verdict = '';
  $('verdict').textContent = '';
  $('name').textContent = name;
  enable(false);
  drawMarks();
  const answer = await ask('open', { bytes: buffer, conceal: $('conceal').checked }, [buffer]);
  if (mine !== generation) return;
  if (answer.error) {
    say(`${name}: ${answer.error}`, true);
    showClock();
    return;
  }
  player.frames = answer.frames;
  player.rate = answer.rate;
  player.duration = answer.duration;
  say(answer.ending ? `${name}: ${answer.ending}; the frames before it play` : `${name}: ${answer.frames.length} frames (${answer.kind}), ${answer.rate.toFixed(2)} frames per second`,
    answer.ending !== '');
  drawMarks();
  enable(true);
  player.state = 'paused';
  await showFrame(0);
}

// Every picture against the .md5 file's digests.
async function verify() {
  if (player.md5 === null) return;
  pause();
  const answer = await ask('digests');
  if (answer.error) {
    say(answer.error, true);
    return;
  }
  const expected = new Map(player.md5.map((e) => [e.frame, e]));
  const differing = [];
  for (const line of answer.lines) {
    const e = expected.get(line.frame);
    if (!e || e.md5 !== line.md5 || e.status !== line.status) differing.push(line.frame);
  }
  const missing = player.md5.length !== answer.lines.length;
  const ok = differing.length === 0 && !missing;
  player.verdict = ok
    ? `verified: all ${answer.lines.length} frames match`
    : `${differing.length} of ${answer.lines.length} frames differ` +
      (differing.length ? ` (first: frame ${differing[0]})` : '') +
      (missing ? `; the .md5 file has ${player.md5.length} frames` : '');
  $('verdict').textContent = player.verdict;
  $('verdict').className = ok ? 'ok' : 'bad';
  await showFrame(Math.max(player.current, 0));
}

// ---- wiring ----

$('file').addEventListener('change', (e) => openFiles(e.target.files));
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (e.dataTransfer && e.dataTransfer.files.length) openFiles(e.dataTransfer.files);
});
$('play').addEventListener('click', togglePlay);
$('back').addEventListener('click', () => step(-1));
$('forward').addEventListener('click', () => step(1));
$('verify').addEventListener('click', verify);
$('timeline').addEventListener('click', (e) => {
  const box = $('timeline').getBoundingClientRect();
  seek(((e.clientX - box.left) / box.width) * player.duration);
});
$('conceal').addEventListener('change', async (e) => {
  await ask('conceal', { on: e.target.checked });
  player.outcomes = [];
  drawMarks();
  if (player.current >= 0 && player.state !== 'playing') await showFrame(player.current);
});
document.addEventListener('keydown', (e) => {
  if (player.frames.length === 0 || e.target instanceof HTMLInputElement && e.target.type !== 'checkbox') return;
  const frame = player.frames[Math.max(player.current, 0)];
  const keys = {
    ' ': togglePlay,
    k: togglePlay,
    '.': () => step(1),
    ',': () => step(-1),
    ArrowRight: () => seek(frame.time + 5),
    ArrowLeft: () => seek(frame.time - 5),
    Home: () => seek(0),
    End: () => step(player.frames.length),
  };
  const action = keys[e.key];
  if (action) {
    e.preventDefault();
    action();
  }
});

// The page's own entry points for scripts (the browser tests and the speed
// script), beside the picker and the drop.
player.openBytes = (name, bytes) => openStream(name, bytes);
player.openMd5 = (text) => {
  player.md5 = parseFrameMd5(text);
  enable(player.frames.length > 0);
};
player.ask = ask;
// Decodes and draws every frame as fast as they come, the worker decoding
// ahead as in playback but without the clock (the speed script).
player.drawAll = async () => {
  pause();
  const answers = player.frames.map((f) => decode(f.number));
  for (const answer of answers) present(await answer);
};
player.play = play;
player.pause = pause;
player.step = step;
player.seek = seek;
player.verify = verify;

async function start() {
  renderer = makeRenderer($('screen'), params.get('renderer') || 'webgl');
  player.renderer = renderer.kind;
  const loaded = await ask('load', { module: params.get('module') || 'auto' });
  if (loaded.error) {
    say(loaded.error, true);
    return;
  }
  player.module = loaded.module;
  player.level = loaded.level;
  $('i-module').textContent = `${loaded.module} module (kernels: ${loaded.level}), drawing: ${renderer.kind}`;
  player.ready = true;
  if ('serviceWorker' in navigator && params.get('offline') !== 'no') navigator.serviceWorker.register('sw.js').catch(() => {});
}
start();

// The player page in headless Chromium: both modules decode the corpus and
// the sample to qvdec's per-frame MD5s, the picture on screen is qvdec's,
// damaged and foreign files give messages and the next good file plays,
// playback keeps the stream's pace, the controls and keys work, and the
// page comes back offline.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { openBytes, openPlayer, openTreeFile, readTree, sourceDir, startBrowser, startServer } from './support.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await startBrowser();
});

after(async () => {
  await browser.close();
  await server.close();
});

// The corpus and the sample, each with qvdec's per-frame MD5 lines.
const streams = [
  ...readdirSync(`${sourceDir}/tests/streams`)
    .filter((f) => f.endsWith('.ivf'))
    .map((f) => ({ path: `tests/streams/${f}`, md5: `tests/streams/${f.replace(/\.ivf$/, '.md5')}` })),
  { path: 'samples/astronaut.ivf', md5: 'tests/web/fixtures/astronaut.md5' },
  { path: 'tests/damaged/astronaut_damaged.ivf', md5: 'tests/web/fixtures/astronaut_damaged.md5' },
  { path: 'tests/web/fixtures/coffee_v0.avi', md5: 'tests/streams/coffee_v0.md5' },
];

function expectedLines(path) {
  return readTree(path)
    .toString()
    .trim()
    .split('\n')
    .map((line) => {
      const [, frame, status, type, md5] = /^frame=(\d+) status=(\d+) size=\S+ type=(\S) md5=(\S+)$/.exec(line);
      return { frame: +frame, status: +status, type, md5 };
    });
}

// Every frame's digest as the page's decoder gives it, after opening `path`.
async function pageDigests(page, path) {
  await openTreeFile(page, path);
  return page.evaluate(async () => (await window.qvPlayer.ask('digests')).lines);
}

for (const module of ['simd', 'baseline']) {
  describe(`the ${module} module`, () => {
    let page;
    before(async () => {
      page = await openPlayer(browser.context, server.url, `?module=${module}`);
    });
    after(async () => page.close());

    test('loads with its kernels', async () => {
      const { module: loaded, level } = await page.evaluate(() => window.qvPlayer);
      assert.equal(loaded, module);
      assert.equal(level, module === 'simd' ? 'simd128' : 'c');
    });

    for (const stream of streams) {
      test(`decodes ${stream.path} to qvdec's frame MD5s`, async () => {
        assert.deepEqual(await pageDigests(page, stream.path), expectedLines(stream.md5));
      });
    }

    test('decodes raw frames (each after its 4-byte length) as qvdec does', async () => {
      // The sample's IVF frames re-framed: a length before each, no file header.
      const ivf = readTree('samples/astronaut.ivf');
      const parts = [];
      for (let at = 32; at < ivf.length; ) {
        const size = ivf.readUInt32LE(at);
        const length = Buffer.alloc(4);
        length.writeUInt32LE(size);
        parts.push(length, ivf.subarray(at + 12, at + 12 + size));
        at += 12 + size;
      }
      await openBytes(page, 'astronaut.raw', Buffer.concat(parts));
      const lines = await page.evaluate(async () => (await window.qvPlayer.ask('digests')).lines);
      assert.deepEqual(lines, expectedLines('tests/web/fixtures/astronaut.md5'));
    });

    test('gives the memory of 1,000 closed streams back', async () => {
      const sizes = await page.evaluate(async () => {
        const { loadDecoder } = await import('./qvdecoder.js');
        const decoder = await loadDecoder({ module: window.qvPlayer.module });
        const bytes = new Uint8Array(await (await fetch('/tree/tests/streams/coffee_v0.ivf')).arrayBuffer());
        const cycle = (count) => {
          for (let i = 0; i < count; ++i) {
            const { stream } = decoder.open(bytes);
            stream.decode(i % stream.frames.length);
            stream.close();
          }
          return decoder.memoryBytes;
        };
        return [cycle(10), cycle(1000)];
      });
      assert.equal(sizes[1], sizes[0]);
    });
  });
}

describe('the page', () => {
  let page;
  before(async () => {
    page = await openPlayer(browser.context, server.url);
  });
  after(async () => page.close());

  const state = () => page.evaluate(() => {
    const { current, state: s, message, outcomes, shown, late, playStarted, playEnded, frames, verdict } = window.qvPlayer;
    return { current, state: s, message, outcomes, shown, late, playStarted, playEnded, frames: frames.length, verdict };
  });

  test('marks the key frames on the timeline', async () => {
    await openTreeFile(page, 'tests/streams/sizes.ivf');
    const keys = await page.evaluate(() => window.qvPlayer.frames.filter((f) => f.key).length);
    assert.ok(keys > 1);
    assert.equal(await page.locator('#marks .key').count(), keys);
  });

  test('steps, seeks and plays from the keyboard', async () => {
    await openTreeFile(page, 'samples/astronaut.ivf');
    await page.keyboard.press('.');
    await page.keyboard.press('.');
    await page.waitForFunction(() => window.qvPlayer.current === 2);
    await page.keyboard.press(',');
    await page.waitForFunction(() => window.qvPlayer.current === 1);
    assert.equal(await page.locator('#i-number').textContent(), '1');
    assert.equal(await page.locator('#i-type').textContent(), 'P');
    await page.keyboard.press('End');
    await page.waitForFunction(() => window.qvPlayer.current === 59);
    await page.keyboard.press('Home');
    await page.waitForFunction(() => window.qvPlayer.current === 0);
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.qvPlayer.state === 'playing');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.qvPlayer.state === 'paused');
  });

  test('plays every frame in order at the stream rate', async () => {
    await openTreeFile(page, 'samples/astronaut.ivf');
    await page.evaluate(() => window.qvPlayer.play());
    await page.waitForFunction(() => window.qvPlayer.state === 'ended', null, { timeout: 30000 });
    const s = await state();
    assert.deepEqual(s.shown, Array.from({ length: 59 }, (_, i) => i + 1));
    // Frame 59 is due 59 / 30 s after play starts: never earlier.
    assert.ok(s.playEnded - s.playStarted >= (59 / 30) * 1000 - 20, `${s.playEnded - s.playStarted} ms`);
  });

  test('verifies the pictures against the .md5 file opened with them', async () => {
    await page.setInputFiles('#file', [`${sourceDir}/tests/streams/coffee_v0.ivf`, `${sourceDir}/tests/streams/coffee_v0.md5`]);
    await page.waitForFunction(() => window.qvPlayer.name === 'coffee_v0.ivf' && window.qvPlayer.current === 0);
    await page.click('#verify');
    await page.waitForFunction(() => window.qvPlayer.verdict !== '');
    assert.match((await state()).verdict, /^verified: all 5 frames match$/);
    await page.setInputFiles('#file', [`${sourceDir}/tests/streams/coffee_v1_dquant.md5`]);
    await page.click('#verify');
    await page.waitForFunction(() => window.qvPlayer.verdict.includes('differ'));
  });

  test('opens a dropped file', async () => {
    const bytes = Array.from(readTree('tests/streams/sizes.ivf'));
    await page.evaluate((b) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(b)], 'dropped.ivf'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.waitForFunction(() => window.qvPlayer.name === 'dropped.ivf' && window.qvPlayer.current === 0);
    assert.equal((await state()).frames, 11);
  });

  test('plays the damaged sample to the end with its frames marked', async () => {
    const failed = expectedLines('tests/web/fixtures/astronaut_damaged.md5').filter((l) => l.status !== 0).map((l) => l.frame);
    for (const conceal of [false, true]) {
      await page.setChecked('#conceal', conceal);
      await openTreeFile(page, 'tests/damaged/astronaut_damaged.ivf');
      await page.evaluate(() => window.qvPlayer.play());
      await page.waitForFunction(() => window.qvPlayer.state === 'ended', null, { timeout: 30000 });
      const s = await state();
      const marked = s.outcomes.flatMap((o, n) => (o === 'decoded' ? [] : [n]));
      assert.deepEqual(marked, failed);
      assert.ok(s.outcomes.every((o) => o === 'decoded' || o === (conceal ? 'concealed' : 'failed')));
      assert.equal(await page.locator(`#marks .${conceal ? 'concealed' : 'failed'}`).count(), failed.length);
    }
    await page.setChecked('#conceal', false);
  });

  // Files that are not streams, or broken ones: each gives its message, and
  // the next good file plays.
  const ivfHeader = () => {
    const h = Buffer.alloc(32);
    h.write('DKIF', 0);
    h.writeUInt16LE(32, 6);
    h.write('QVH3', 8);
    h.writeUInt32LE(30, 16);
    h.writeUInt32LE(1, 20);
    return h;
  };
  let seed = 12345;
  const random = Buffer.from(Array.from({ length: 4096 }, () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) & 255));
  const bad = [
    { name: 'a PNG', file: 'frame.png', bytes: readTree('tests/web/fixtures/coffee_v0_0003.png'), words: /^frame\.png: frame 0 claims \d+ bytes, more than the limit$/ },
    { name: 'a truncated file', file: 'cut.ivf', bytes: readTree('samples/astronaut.ivf').subarray(0, 20000), words: /^cut\.ivf: truncated IVF frame data \(\d+ of \d+ bytes\) at frame \d+; the frames before it play$/ },
    { name: 'an absurd frame size', file: 'huge.ivf', bytes: Buffer.concat([ivfHeader(), Buffer.from([0xf0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0])]), words: /^huge\.ivf: frame 0 claims 4294967280 bytes, more than the limit$/ },
    { name: 'random bytes', file: 'noise.bin', bytes: random, words: /^noise\.bin: / },
  ];
  for (const b of bad) {
    test(`says what is wrong with ${b.name}, then plays the next good file`, async () => {
      await openBytes(page, b.file, b.bytes);
      await page.waitForFunction(() => window.qvPlayer.message !== '');
      const s = await state();
      assert.match(s.message, b.words);
      assert.equal(await page.locator('#message.error').count(), 1);
      await openTreeFile(page, 'tests/streams/coffee_v0.ivf');
      await page.evaluate(() => window.qvPlayer.play());
      await page.waitForFunction(() => window.qvPlayer.state === 'ended', null, { timeout: 30000 });
      assert.equal((await state()).current, (await state()).frames - 1);
      assert.deepEqual(page.errors, []);
    });
  }
});

// The paused picture on screen against qvdec's PNG of it: exact through the
// 2D canvas (the same colour converter), within the shader's rounding
// through WebGL.
describe('the picture on screen', () => {
  for (const [renderer, tolerance] of [['2d', 0], ['webgl', 2]]) {
    test(`matches qvdec's PNG through ${renderer}`, async () => {
      const page = await openPlayer(browser.context, server.url, `?renderer=${renderer}`);
      assert.equal(await page.evaluate(() => window.qvPlayer.renderer), renderer);
      await openTreeFile(page, 'tests/streams/coffee_v0.ivf');
      await page.evaluate(() => window.qvPlayer.step(3));
      await page.waitForFunction(() => window.qvPlayer.current === 3);
      // The canvas's own pixels at its place on the page (which may lie at a
      // fraction of a pixel).
      const box = await page.locator('#screen').boundingBox();
      const size = await page.evaluate(() => [window.qvPlayer.frames[3].width, window.qvPlayer.frames[3].height]);
      const shot = await page.screenshot({ clip: { x: Math.round(box.x), y: Math.round(box.y), width: size[0], height: size[1] } });
      const worst = await page.evaluate(async (png) => {
        const pixels = async (url) => {
          const image = new Image();
          image.src = url;
          await image.decode();
          const canvas = new OffscreenCanvas(image.width, image.height);
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
        };
        const a = await pixels(`data:image/png;base64,${png}`);
        const b = await pixels('/tree/tests/web/fixtures/coffee_v0_0003.png');
        if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
        let max = 0;
        for (let i = 0; i < a.data.length; ++i) max = Math.max(max, Math.abs(a.data[i] - b.data[i]));
        return max;
      }, shot.toString('base64'));
      assert.ok(typeof worst === 'number' && worst <= tolerance, `largest difference ${worst}`);
      await page.close();
    });
  }
});

describe('offline', () => {
  test('the page loads again with the network gone', async () => {
    const page = await openPlayer(browser.context, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => window.qvPlayer && window.qvPlayer.ready);
    await browser.context.setOffline(true);
    try {
      await page.reload();
      await page.waitForFunction(() => window.qvPlayer && window.qvPlayer.ready);
      assert.equal(await page.evaluate(() => window.qvPlayer.level), 'simd128');
    } finally {
      await browser.context.setOffline(false);
      await page.close();
    }
  });
});

// The module's interface: bad input comes back as values, never thrown.
describe('the JavaScript module', () => {
  test('answers bad input with values in qvdec words', async () => {
    const page = await openPlayer(browser.context, server.url);
    const answers = await page.evaluate(async () => {
      const { loadDecoder } = await import('./qvdecoder.js');
      const decoder = await loadDecoder();
      const header = new Uint8Array(32);
      header.set([0x44, 0x4b, 0x49, 0x46]);
      header.set([0x56, 0x50, 0x38, 0x30], 8);
      const avi = decoder.open(await (await fetch('/tree/tests/web/fixtures/coffee_v0.avi')).arrayBuffer()).stream;
      const aviTable = { kind: avi.kind, times: avi.frames.map((f) => f.time), rate: avi.rate };
      avi.close();
      const matroska = decoder.open(new Uint8Array([0x1a, 0x45, 0xdf, 0xa3, 0x9f, 0x42, 0x86, 0x81, 0x01])).error;
      const { stream } = decoder.open(await (await fetch('/tree/tests/streams/coffee_v0.ivf')).arrayBuffer());
      const beyond = stream.decode(stream.frames.length);
      const picture = stream.i420() !== null;
      const seekTo = stream.seek(1e9);
      stream.close();
      return {
        empty: decoder.open(new Uint8Array(0)).error,
        shortHeader: decoder.open(header.subarray(0, 20)).error,
        fourcc: decoder.open(header).error,
        beyond,
        picture,
        seekTo,
        aviTable,
        matroska,
      };
    });
    assert.equal(answers.empty, 'no frames');
    assert.equal(answers.shortHeader, 'truncated IVF file header');
    assert.equal(answers.fourcc, "unsupported fourcc 'VP80', expected 'QVH3'");
    assert.equal(answers.beyond.outcome, 'failed');
    assert.equal(answers.picture, false);
    assert.equal(answers.seekTo, 0);
    assert.deepEqual(answers.aviTable, { kind: 'avi', times: [0, 1 / 30, 2 / 30, 3 / 30, 4 / 30], rate: 30 });
    assert.match(answers.matroska, /^Matroska is not supported by this build/);
    await page.close();
  });
});

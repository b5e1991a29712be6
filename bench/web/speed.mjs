// The browser's speed beside native qvdec (a benchmark, not a test):
//
//   node bench/web/speed.mjs [--rounds N] [--qvdec PATH]
//
// For each module (SIMD128 and baseline) and each stream, in headless
// Chromium on this machine: decoding alone in the page's worker (every frame
// in order, the best of N rounds), and decoding with drawing (the frames
// through the worker and onto the canvas by WebGL from I420, as playback
// does, without waiting for the clock), beside `qvdec --muxer null` of the
// same stream at the matching native level (avx2 for SIMD128, c for the
// baseline; the best of N runs, from its summary line). Needs the wasm
// build (build/wasm/site) and a native qvdec (build/native by default), and
// the test driver of tests/web (npm ci --prefix tests/web).
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { openPlayer, openTreeFile, siteDir, sourceDir, startBrowser, startServer } from '../../tests/web/support.mjs';

const { values } = parseArgs({
  options: {
    rounds: { type: 'string', default: '15' },
    qvdec: { type: 'string', default: join(sourceDir, 'build/native/tools/qvdec/qvdec') },
  },
});
const rounds = Number(values.rounds);
const streams = ['samples/astronaut.ivf', 'tests/streams/coffee_v0.ivf'];
const modules = [
  { module: 'simd', native: 'avx2' },
  { module: 'baseline', native: 'c' },
];

// The best of `rounds` runs of qvdec's own decode time, in milliseconds,
// from its summary line (frames over frames per second, which has more
// digits than its seconds).
function nativeMs(stream, cpu) {
  let best = Infinity;
  for (let i = 0; i < rounds; ++i) {
    const run = spawnSync(values.qvdec, [join(sourceDir, stream), '--muxer', 'null', '--cpu', cpu], { encoding: 'utf8' });
    const m = /(\d+) frames, \d+ failed, [\d.]+ s, ([\d.]+) fps/.exec(run.stderr);
    if (!m) throw new Error(`qvdec gave no summary: ${run.stderr}`);
    best = Math.min(best, (Number(m[1]) / Number(m[2])) * 1000);
  }
  return best;
}

const server = await startServer();
const browser = await startBrowser();
const rows = [];
try {
  for (const { module, native } of modules) {
    const page = await openPlayer(browser.context, server.url, `?module=${module}`);
    const canvasPage = await openPlayer(browser.context, server.url, `?module=${module}&renderer=2d`);
    for (const stream of streams) {
      await openTreeFile(page, stream);
      const measure = (p) => p.evaluate(async (n) => {
        const p = window.qvPlayer;
        let decode = Infinity;
        for (let i = 0; i < n; ++i) decode = Math.min(decode, (await p.ask('time')).ms);
        // Decoding and drawing every frame, as fast as they come.
        let drawn = Infinity;
        for (let i = 0; i < Math.max(3, n / 3); ++i) {
          const start = performance.now();
          await p.drawAll();
          drawn = Math.min(drawn, performance.now() - start);
        }
        const f = p.frames[0];
        return { decode, drawn, frames: p.frames.length, rate: p.rate, size: `${f.width}x${f.height}`, renderer: p.renderer, level: p.level };
      }, rounds);
      const measured = await measure(page);
      await openTreeFile(canvasPage, stream);
      measured.drawn2d = (await measure(canvasPage)).drawn;
      const nativeTime = nativeMs(stream, native);
      const seconds = measured.frames / measured.rate;
      rows.push({ module: `${module} (${measured.level})`, stream, ...measured, native, nativeTime, seconds });
    }
    await page.close();
    await canvasPage.close();
  }
} finally {
  await browser.close();
  await server.close();
}

console.log('| module | content | wasm decode | native qvdec --muxer null | wasm / native | decode + draw, WebGL | real-time factor | decode + draw, 2D canvas | real-time factor |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(
    `| ${r.module} | ${r.stream} (${r.size}, ${r.frames} frames) | ${r.decode.toFixed(1)} ms | ${r.nativeTime.toFixed(1)} ms (${r.native}) | ` +
      `${(r.decode / r.nativeTime).toFixed(2)} | ${r.drawn.toFixed(1)} ms | ${((r.seconds * 1000) / r.drawn).toFixed(1)} | ` +
      `${r.drawn2d.toFixed(1)} ms | ${((r.seconds * 1000) / r.drawn2d).toFixed(1)} |`,
  );
}
const sizes = ['qvcore.wasm', 'qvcore-simd.wasm'].map((f) => [f, statSync(join(siteDir, f)).size]);
console.log(`\nmodules: ${sizes.map(([f, s]) => `${f} ${(s / 1024).toFixed(1)} KiB`).join(', ')}; together ${(sizes.reduce((a, [, s]) => a + s, 0) / 1024).toFixed(1)} KiB`);

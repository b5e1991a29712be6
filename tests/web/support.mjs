// What the browser tests and the speed script share: a static server on the
// loopback address for the built site (QV_SITE) and the source tree's
// streams under /tree/, and Debian's Chromium, headless, through
// playwright-core.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));
export const sourceDir = resolve(process.env.QV_SOURCE_DIR || join(here, '..', '..'));
export const siteDir = resolve(process.env.QV_SITE || join(sourceDir, 'build', 'wasm', 'site'));

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// The file under `root` that a request path names, or null outside it.
function fileUnder(root, path) {
  const file = normalize(join(root, decodeURIComponent(path)));
  if (file !== root && !file.startsWith(root + sep)) return null;
  try {
    return statSync(file).isDirectory() ? join(file, 'index.html') : file;
  } catch {
    return null;
  }
}

// Serves the site at / and the source tree at /tree/ on 127.0.0.1.
export async function startServer() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = path.startsWith('/tree/') ? fileUnder(sourceDir, path.slice(5)) : fileUnder(siteDir, path);
    let body;
    try {
      body = file && readFileSync(file);
    } catch {
      body = null;
    }
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': kTypes[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((done) => server.close(done)) };
}

// Debian's Chromium, found on PATH; this machine's network is closed, so
// everything that would reach out is switched off.
export async function startBrowser() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const profile = mkdtempSync(join(tmpdir(), 'qv-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-gl=angle', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args, headless: true, viewport: { width: 900, height: 700 }, deviceScaleFactor: 1,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the player, its decoder loaded; `query` as in ?module=baseline.
export async function openPlayer(context, url, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${url}index.html${query}`);
  await page.waitForFunction(() => window.qvPlayer && (window.qvPlayer.ready || window.qvPlayer.message !== ''));
  page.errors = errors;
  return page;
}

// Opens a file of the source tree in the page, as a drop would.
export async function openTreeFile(page, path) {
  await page.evaluate(async (p) => {
    const bytes = await (await fetch(`/tree/${p}`)).arrayBuffer();
    await window.qvPlayer.openBytes(p.split('/').pop(), bytes);
  }, path);
}

// Opens bytes made in the test.
export async function openBytes(page, name, bytes) {
  await page.evaluate(async ([n, b]) => window.qvPlayer.openBytes(n, new Uint8Array(b).buffer), [name, Array.from(bytes)]);
}

export function readTree(path) {
  return readFileSync(join(sourceDir, path));
}

// The offline copy in Chromium: the worker keeps a complete copy and the game boots and plays with the
// network cut; a damaged file never makes a copy complete; a second build served under the same
// address is found, held back while the player keeps the first, and taken over with UPDATE; the web
// app manifest carries its fields and icons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, pageDir, testPageDir, waitForBoot } from './lib/browser.mjs';
import { call, op } from './lib/game.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webp': 'image/webp', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.mp3': 'audio/mpeg', '.wav': 'audio/wav',
};

// A server whose build can be changed under the same address: folders searched in order, first hit
// wins; `damaged` paths answer with their bytes spoilt.
function layeredServer() {
  const site = { layers: [testPageDir, pageDir], damaged: new Set(), asked: [] };
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let path = decodeURIComponent(url.pathname);
    if (path.endsWith('/')) path += 'index.html';
    site.asked.push(path);
    for (const top of site.layers) {
      const file = normalize(join(resolve(top), path));
      if (!file.startsWith(resolve(top) + sep) || !existsSync(file) || !statSync(file).isFile()) continue;
      let body = readFileSync(file);
      if (site.damaged.has(path.slice(1))) body = Buffer.concat([body.subarray(0, body.length - 1), Buffer.from([body[body.length - 1] ^ 0xff])]);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream', 'content-length': body.length, 'cache-control': 'no-cache' });
      res.end(body);
      return;
    }
    res.writeHead(404).end('not found');
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => {
    site.origin = `http://127.0.0.1:${server.address().port}`;
    site.close = () => new Promise((done) => server.close(done));
    ok(site);
  }));
}

const hash16 = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);

// A second build of the same game: one file changed, its manifest and worker made anew.
function secondBuild(into) {
  const manifest = JSON.parse(readFileSync(join(testPageDir, 'offline.json'), 'utf8'));
  const css = Buffer.concat([readFileSync(join(pageDir, 'boot.css')), Buffer.from('\n/* the second build */\n')]);
  writeFileSync(join(into, 'boot.css'), css);
  manifest.files['boot.css'] = [hash16(css), css.length];
  const first = manifest.version;
  manifest.version = hash16(JSON.stringify(manifest.files));
  writeFileSync(join(into, 'offline.json'), JSON.stringify(manifest));
  writeFileSync(join(into, 'worker.js'), readFileSync(join(testPageDir, 'worker.js'), 'utf8').replaceAll(first, manifest.version));
  return { first, second: manifest.version };
}

let session, site, scratch;
before(async () => {
  session = await openBrowser();
  site = await layeredServer();
  scratch = mkdtempSync(join(tmpdir(), 'sj-offline-'));
  mkdirSync(artefacts, { recursive: true });
});
after(async () => {
  await session?.stop();
  await site?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const shellView = (page) => call(page, 'shell', { do: 'view' });

async function until(page, what, check, timeout = 90000) {
  const start = Date.now();
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

async function openOnline(options = {}) {
  const context = await session.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, serviceWorkers: 'allow', ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  await page.goto(site.origin + '/');
  const boot = await waitForBoot(page);
  assert.equal(boot.error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  return { context, page, errors };
}

const keptBuilds = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('reelhand-')));
const runningBuild = (page) => page.evaluate(async () => (await (await fetch('offline.json')).json()).version);

test('the offline copy completes and the game boots and plays with the network cut', async () => {
  site.layers = [testPageDir, pageDir];
  const { context, page, errors } = await openOnline();
  const started = Date.now();
  const ready = await until(page, 'the offline copy to be ready', async () => {
    const v = await shellView(page);
    return v.offline.state === 'ready' && v.offline;
  });
  console.log(`offline copy: ${(ready.total / 1e6).toFixed(1)} MB in ${((Date.now() - started) / 1000).toFixed(1)} s (from the title, 4 s wait included)`);
  const manifest = JSON.parse(readFileSync(join(testPageDir, 'offline.json'), 'utf8'));
  assert.deepEqual(await keptBuilds(page), [`reelhand-${manifest.version}`]);
  // Every file of the copy is stamped with its hash; art pages of other resolutions are left out.
  const held = await page.evaluate(async (version) => {
    const cache = await caches.open(`reelhand-${version}`);
    const out = {};
    for (const req of await cache.keys()) out[new URL(req.url).pathname.slice(1)] = (await cache.match(req)).headers.get('x-offline-hash');
    const complete = await (await caches.open('reelhand:prefs')).match(new URL('__complete', location.href).href);
    return { out, complete: complete && await complete.text() };
  }, manifest.version);
  assert.equal(held.complete, manifest.version);
  const art = await call(page, 'shell', { do: 'art' });
  for (const [path, [hash]] of Object.entries(manifest.files)) {
    if (path.startsWith('atlas-') && !art.includes(path)) continue;
    assert.equal(held.out[path], hash, `${path} is in the copy with its hash`);
  }

  await context.setOffline(true);
  await page.reload();
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [77]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'tapOutlaw', ['outlaw:0']);
  await op(page, 'tapOutlaw', ['outlaw:0']);
  await op(page, 'spinView');
  await op(page, 'revealDone');
  assert.equal((await call(page, 'state', { do: 'get' })).run.phase, 'line', 'a spin was played offline');
  // The music is answered from the copy by byte range, as a media element asks for it.
  const music = Object.keys(manifest.files).find((p) => /^audio\/music-.*\.mp3$/.test(p));
  const ranged = await page.evaluate(async (path) => {
    const r = await fetch(path, { headers: { range: 'bytes=10-19' } });
    const far = await fetch(path, { headers: { range: 'bytes=999999999-' } });
    return { status: r.status, range: r.headers.get('content-range'), bytes: (await r.arrayBuffer()).byteLength, far: far.status };
  }, music);
  assert.deepEqual(ranged, { status: 206, range: `bytes 10-19/${manifest.files[music][1]}`, bytes: 10, far: 416 });
  // With no connection the player's check says so.
  await op(page, 'checkForUpdates');
  await until(page, 'the check to find no connection', async () => (await shellView(page)).updateCheck === 'offline');
  await page.screenshot({ path: join(artefacts, 'offline-390x844.png') });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file that arrives damaged pauses the copy and never makes it complete', async () => {
  site.layers = [testPageDir, pageDir];
  const manifest = JSON.parse(readFileSync(join(testPageDir, 'offline.json'), 'utf8'));
  const sound = Object.keys(manifest.files).find((p) => p.startsWith('audio/sfx/'));
  site.damaged = new Set([sound]);
  try {
    const { context, page } = await openOnline();
    await until(page, 'the copy to pause', async () => (await shellView(page)).offline.state === 'paused');
    const copy = await page.evaluate(async ([version, path]) => {
      const cache = await caches.open(`reelhand-${version}`);
      const complete = await (await caches.open('reelhand:prefs')).match(new URL('__complete', location.href).href);
      return { held: !!(await cache.match(new URL(path, location.href).href)), complete: !!complete };
    }, [manifest.version, sound]);
    assert.deepEqual(copy, { held: false, complete: false });
    // Once the file is whole again, asking for the copy finishes it.
    site.damaged = new Set();
    await op(page, 'resumeOfflineCopy');
    await until(page, 'the resumed copy to be ready', async () => (await shellView(page)).offline.state === 'ready');
    await context.close();
  } finally {
    site.damaged = new Set();
  }
});

test('a second build is found, held back until the player accepts it, and taken over with UPDATE', async () => {
  site.layers = [testPageDir, pageDir];
  const { context, page, errors } = await openOnline({ viewport: { width: 1280, height: 720 } });
  await until(page, 'the first copy to be ready', async () => (await shellView(page)).offline.state === 'ready');
  const dir = join(scratch, 'second');
  mkdirSync(dir, { recursive: true });
  const builds = secondBuild(dir);
  site.layers = [dir, testPageDir, pageDir];

  // A reload keeps the first build: its finished copy is not replaced by surprise.
  await page.reload();
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await until(page, 'the new build to be announced', async () => {
    const v = await shellView(page);
    return v.updateCheck === 'found' && v.update && v.update.state === 'ready' && v.update.build === builds.second;
  });
  assert.equal(await runningBuild(page), builds.first);

  // NOT NOW forgets it and pauses the checks; the player's own check finds it again.
  await op(page, 'dismissUpdate');
  await until(page, 'the update to be dismissed', async () => (await shellView(page)).update === null);
  await op(page, 'openSettings');
  await op(page, 'openTools');
  await op(page, 'checkForUpdates');
  await until(page, 'the player\'s check to find it', async () => (await shellView(page)).update?.state === 'ready');
  await op(page, 'closePanel');
  await op(page, 'closePanel');

  // An update whose files arrive damaged fails, says so, and leaves the first build playing.
  site.damaged = new Set(['boot.css']);
  await op(page, 'startUpdate');
  await until(page, 'the update to fail', async () => (await shellView(page)).update?.state === 'failed');
  assert.equal(await runningBuild(page), builds.first);
  await op(page, 'closePanel');
  assert.equal((await op(page, 'openSettings')).ok, true, 'the game still answers');
  await op(page, 'closePanel');
  site.damaged = new Set();

  // TRY AGAIN: the second build installs, takes over and the page restarts on it.
  const restarted = page.waitForEvent('load', { timeout: 90000 });
  await op(page, 'startUpdate');
  await restarted;
  assert.equal((await waitForBoot(page)).error, null);
  await until(page, 'the second build to run', async () => (await runningBuild(page)) === builds.second);
  assert.deepEqual(await keptBuilds(page), [`reelhand-${builds.second}`]);
  const css = await page.evaluate(async () => (await fetch('boot.css')).text());
  assert.match(css, /the second build/);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await until(page, 'the second copy to be ready', async () => (await shellView(page)).offline.state === 'ready');
  await page.screenshot({ path: join(artefacts, 'offline-updated-1280x720.png') });
  assert.deepEqual(errors, []);
  await context.close();
});

test('in the desktop host the page only boots: no worker, no checks, and the report has the host\'s section', async () => {
  site.layers = [testPageDir, pageDir];
  site.asked = [];
  const context = await session.browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: 'allow' });
  await context.addInitScript(() => {
    window.scorvaneHost = { invoke: (command) => Promise.resolve(command === 'diagnostics' ? [['Webview', '2.50.0'], ['Package', 'installed (deb/rpm or built from source)']] : null) };
  });
  const page = await context.newPage();
  await page.goto(site.origin + '/');
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await op(page, 'checkForUpdates');
  await op(page, 'resumeOfflineCopy');
  await op(page, 'openSettings');
  await op(page, 'openTools');
  await op(page, 'openDiagnostics');
  const report = await until(page, 'the diagnostics report', async () => (await shellView(page)).diagnostics);
  const headings = report.filter(([, value]) => value === '').map(([name]) => name);
  assert.deepEqual(headings.slice(0, 5), ['BUILD', 'RUNNING AS', 'BROWSER', 'DESKTOP', 'GRAPHICS']);
  assert.ok(!headings.includes('OFFLINE'), headings.join(', '));
  const rows = Object.fromEntries(report);
  assert.equal(rows.App, 'desktop app');
  assert.equal(rows.Webview, '2.50.0');
  assert.equal(rows.Mode, 'development');
  assert.equal((await shellView(page)).offline.state, 'off');
  // Well past the copy's start: nothing was registered and nothing kept.
  await page.waitForTimeout(5000);
  assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
  assert.deepEqual(await keptBuilds(page), []);
  assert.equal(site.asked.filter((p) => p === '/worker.js').length, 0);
  await context.close();
});

test('a phone held on its side is asked to turn upright, and turning it lets the game show', async () => {
  site.layers = [testPageDir, pageDir];
  const context = await session.browser.newContext({ viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.goto(site.origin + '/');
  await waitForBoot(page);
  const overlay = () => page.evaluate(() => {
    const el = document.getElementById('turn-phone');
    return { shown: getComputedStyle(el).display !== 'none', text: el.innerText.replace(/\s+/g, ' ').trim() };
  });
  assert.deepEqual(await overlay(), { shown: true, text: 'TURN YOUR PHONE UPRIGHT' });
  await page.screenshot({ path: join(artefacts, 'turn-phone-844x390.png') });
  await page.setViewportSize({ width: 390, height: 844 });
  await until(page, 'the overlay to go', async () => !(await overlay()).shown, 10000);
  await context.close();
});

test('the web app manifest carries the game\'s name, colours, start and icons', async () => {
  site.layers = [testPageDir, pageDir];
  const context = await session.browser.newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.goto(site.origin + '/');
  const linked = await page.evaluate(() => document.querySelector('link[rel=manifest]')?.getAttribute('href'));
  assert.equal(linked, 'manifest.webmanifest');
  const response = await page.request.get(site.origin + '/manifest.webmanifest');
  const manifest = await response.json();
  assert.deepEqual(
    { ...manifest, icons: undefined },
    {
      id: './', scope: './', name: 'Scorvane Jubilo', short_name: 'Scorvane',
      description: 'A six-gun slot machine battler: bring down the seven sinners of the Strip.',
      start_url: './?source=app', display: 'fullscreen', display_override: ['fullscreen', 'standalone'],
      background_color: '#2b2a29', theme_color: '#2b2a29', categories: ['games', 'entertainment'], icons: undefined,
    });
  assert.deepEqual(manifest.icons.map((i) => [i.sizes, i.purpose, i.type]),
    [['192x192', 'any', 'image/png'], ['512x512', 'any', 'image/png'], ['512x512', 'maskable', 'image/png']]);
  for (const icon of manifest.icons) {
    const png = await (await page.request.get(`${site.origin}/${icon.src}`)).body();
    const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
    assert.equal(size, icon.sizes, `${icon.src} is drawn at its size`);
  }
  const head = await page.evaluate(() => ({
    title: document.title,
    theme: document.querySelector('meta[name=theme-color]').content,
    viewport: document.querySelector('meta[name=viewport]').content,
  }));
  assert.equal(head.title, 'Scorvane Jubilo');
  assert.equal(head.theme, '#2b2a29');
  assert.match(head.viewport, /user-scalable=no/);
  assert.match(head.viewport, /viewport-fit=cover/);
  await context.close();
});

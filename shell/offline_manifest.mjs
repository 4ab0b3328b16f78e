// Writes the offline manifest (offline.json) of a built page and its worker script (worker.js, the
// template with the build's content hash in it). Run by the build after every other file of the page
// is in place:
//   node offline_manifest.mjs --page DIR [--over DIR] --out DIR --worker TEMPLATE --game VERSION
//                             --mode release|development [--source TOP]
// The manifest also names what the diagnostics report shows of the build: the source revision and its
// date (from git in TOP, "unknown" without one) and the mode.
// --over names a folder whose files win over the page's (the test build's module); both files are
// written into --out, and only when their text changed, so an unchanged page is not packed again.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

const OWN = new Set(['offline.json', 'worker.js']);
// What every copy needs to start: the page, its scripts, its icons and its manifest.
const SHELL = ['index.html', 'boot.css', 'boot.js', 'offline.js', 'title-pages.js', 'fonts.css', 'game.js', 'game.wasm',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

function args(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`offline manifest: "${argv[i]}" wants a value; see the usage at the top`);
    out[argv[i].slice(2)] = argv[i + 1];
  }
  for (const need of ['page', 'out', 'worker', 'game', 'mode']) {
    if (!out[need]) throw new Error(`offline manifest: --${need} is missing; see the usage at the top`);
  }
  return out;
}

// path (with "/" separators) -> file, for every file under the folder.
function filesUnder(top, into = new Map(), dir = top) {
  for (const name of readdirSync(dir)) {
    const file = join(dir, name);
    if (statSync(file).isDirectory()) filesUnder(top, into, file);
    else into.set(relative(top, file).split(sep).join('/'), file);
  }
  return into;
}

export function fileHash(bytes) { return createHash('sha256').update(bytes).digest('hex').slice(0, 16); }

// The manifest of the files: each path's [hash, bytes], the shell, and the build's content hash over both.
export function offlineManifest(files, game) {
  const entries = {};
  for (const path of [...files.keys()].filter((p) => !OWN.has(p)).sort()) {
    const bytes = readFileSync(files.get(path));
    entries[path] = [fileHash(bytes), bytes.length];
  }
  const missing = SHELL.filter((p) => !entries[p]);
  if (missing.length) throw new Error(`offline manifest: the page has no ${missing.join(', ')}; build the whole web tree`);
  const version = fileHash(JSON.stringify({ game, files: entries, shell: SHELL }));
  return { version, game, files: entries, shell: SHELL, packs: [] };
}

function writeIfChanged(file, text) {
  if (existsSync(file) && readFileSync(file, 'utf8') === text) return;
  writeFileSync(file, text);
}

const opts = args(process.argv.slice(2));
const files = filesUnder(opts.page);
if (opts.over) for (const [path, file] of filesUnder(opts.over)) files.set(path, file);
function git(...words) {
  if (!opts.source) return 'unknown';
  try {
    return execFileSync('git', ['-C', opts.source, ...words], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim() || 'unknown';
  } catch {
    return 'unknown';
  }
}

const manifest = {
  ...offlineManifest(files, opts.game),
  commit: git('rev-parse', '--short=12', 'HEAD'),
  built: git('log', '-1', '--format=%cs'),
  mode: opts.mode,
};
writeIfChanged(join(opts.out, 'offline.json'), JSON.stringify(manifest) + '\n');
const worker = readFileSync(opts.worker, 'utf8');
if (!worker.includes('@OFFLINE_BUILD@')) throw new Error(`offline manifest: ${opts.worker} has no @OFFLINE_BUILD@ to fill in`);
writeIfChanged(join(opts.out, 'worker.js'), worker.replaceAll('@OFFLINE_BUILD@', manifest.version));

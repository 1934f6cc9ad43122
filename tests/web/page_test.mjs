// The web page in real browsers: Debian's Chromium (over CDP) and Firefox ESR (over WebDriver
// BiDi), headless, both driven by puppeteer-core, which downloads no browser. Serves the built
// page from its folder with a plain static server, and in each browser cuts icons as people
// do: by mouse, by the keys alone, by touch on a phone-sized page, again with "Cut another",
// after abandoning a box with Escape, and offline from the service worker's cache. Every icon
// is compared with the same box cut by the headless program, the enlarged icon beside the
// link with the program's --to-png, and the C source, the mask and the sprite offered beside
// it with what --to-source and --mask K write, for the colour K chosen on the page. A PNG that ImageMagick wrote is converted on the page and
// cuts what the headless program cuts from it. A 256-colour picture of more colours than the
// program shows is refused, with why, and its key wait answered by the page's button; a PNG of
// too many colours is refused before anything runs.
//
//   node page_test.mjs PAGE_DIR GLYPHCUT_BINARY SAMPLES_DIR
//
// Prints the page's figures (size, start, picture, idle CPU) and exits 1 on any failure. The
// times and the CPU share are figures only: a busy machine makes them larger, so nothing here
// checks them, and every wait for the page is a wait for what it shows, with a deadline that
// only catches a hang.
import {execFileSync} from 'node:child_process';
import {copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {gzipSync, inflateSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [pageDir, glyphcut, samples] = process.argv.slice(2);
if (!pageDir || !glyphcut || !samples) {
  console.error('usage: node page_test.mjs PAGE_DIR GLYPHCUT_BINARY SAMPLES_DIR');
  process.exit(2);
}

let failures = 0;
let browserName = '';
function check(ok, what) {
  if (!ok) {
    failures += 1;
    console.error(`FAILED (${browserName}): ${what}`);
  }
}

const kDeadline = 15000;  // a hang, not a slow machine
const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

// --- A plain static server: no special headers, the types that any server sends. It can hold
// back the program's WebAssembly until told, and counts what it could not find. ---
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
function serve() {
  const served = {missing: [], hold: null};
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const name = path === '/' ? 'index.html' : path.slice(1);
    if (name === 'glyphcut.wasm' && served.hold !== null) await served.hold;
    let body;
    try {
      if (name.includes('/') || name.startsWith('.')) throw new Error('not a file of the page');
      body = readFileSync(join(pageDir, name));
    } catch {
      served.missing.push(name);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(name)] ?? 'application/octet-stream'});
    response.end(body);
  });
  served.start = () => new Promise(resolve => server.listen(0, '127.0.0.1', () => {
    served.url = `http://127.0.0.1:${server.address().port}/`;
    resolve();
  }));
  served.stop = () => {
    server.closeAllConnections();
    return new Promise(resolve => server.close(resolve));
  };
  return served;
}

// --- What the headless program gives: the icon of a box, and that icon as a PNG. Art of
// another kind keeps its own name's ending, so that the program converts it as the page does.
const work = mkdtempSync(join(tmpdir(), 'glyphcut-page-'));
const headless = new Map();
function headlessIcon(picture, box) {
  const key = picture + ' ' + box.join(',');
  if (!headless.has(key)) {
    const dir = mkdtempSync(join(work, 'cut-'));
    const ending = extname(picture).toLowerCase();
    const file = 'PIC' + (ending === '.pcx' ? '.PCX' : ending);
    copyFileSync(picture, join(dir, file));
    const run = args => execFileSync(glyphcut, args, {cwd: dir, stdio: 'ignore'});
    run(['--headless', '--select', box.join(','), file]);
    run(['--to-png', 'PIC.ICN', 'PIC-icon.png', '--palette', file]);
    headless.set(key,
                 {icn: readFileSync(join(dir, 'PIC.ICN')), png: readPng(join(dir, 'PIC-icon.png'))});
  }
  return headless.get(key);
}

// What the headless program makes of the same box: the C header that --to-source writes of
// the icon saved as NAME.ICN, and the mask and the sprite of --mask K.
const made = new Map();
function headlessMade(picture, box, name, k) {
  const key = [picture, box.join(','), name, k].join(' ');
  if (!made.has(key)) {
    const dir = mkdtempSync(join(work, 'made-'));
    const ending = extname(picture).toLowerCase();
    const file = 'PIC' + (ending === '.pcx' ? '.PCX' : ending);
    copyFileSync(picture, join(dir, file));
    const run = args => execFileSync(glyphcut, args, {cwd: dir, stdio: 'ignore'});
    run(['--headless', '--select', box.join(','), '--mask', String(k), file]);
    copyFileSync(join(dir, 'PIC.ICN'), join(dir, name + '.ICN'));
    run(['--to-source', name + '.ICN', name + '.h']);
    made.set(key, {
      source: readFileSync(join(dir, name + '.h'), 'utf8'),
      mask: readFileSync(join(dir, 'PIC.MSK')),
      sprite: k === 0 ? null : readFileSync(join(dir, 'PIC.SPR')),
    });
  }
  return made.get(key);
}

// An 8-bit RGB or RGBA PNG as {width, height, rgb}: enough to read what --to-png writes.
function readPng(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error(path + ': not an 8-bit RGB PNG');
      }
      channels = body[9] === 2 ? 3 : 4;
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
          : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + i] = (x + predicted) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, 3 * i, channels * i, channels * i + 3);
  return {width, height, rgb};
}

const rose = join(samples, 'ROSE.PCX');
const moon = join(samples, 'MOON.PCX');

// Art written by real writers. The rose as a PNG by ImageMagick, in the rose's own colours;
// netpbm's 256-colour PCX of 40 colours, which the page cannot convert, so the program refuses
// it and waits for a key; and a PNG of as many colours, which nothing runs on.
const rosePng = join(work, 'rose.png');
execFileSync('convert', [rose, rosePng]);
const colours = Buffer.alloc(40 * 3);
for (let i = 0; i < 40; ++i) {
  colours.set([(i >> 4 & 3) * 0x55, (i >> 2 & 3) * 0x55, (i & 3) * 0x55], 3 * i);
}
const manyColours = Buffer.concat([Buffer.from('P6\n40 1\n255\n'), colours]);
const deep = join(work, 'DEEP.PCX');
writeFileSync(deep, execFileSync('ppmtopcx', ['-8bit'], {input: manyColours, stdio: 'pipe'}));
const busyPng = join(work, 'busy.png');
writeFileSync(busyPng, execFileSync('pnmtopng', [], {input: manyColours, stdio: 'pipe'}));

// --- The page in one browser ---

// The centre of screen pixel (x, y) in the page, by the canvas's box.
async function at(page, x, y) {
  const box = await page.$eval('#screen', c => {
    const r = c.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 350];
}

const state = page => page.evaluate(() => document.body.dataset.state);
async function waitForState(page, ...states) {
  await page.waitForFunction(s => s.includes(document.body.dataset.state), {timeout: kDeadline},
                             states);
}
// The pointer as the live box shows it while the program waits for a box.
async function pointer(page) {
  const text = await page.$eval('#box-figures', p => p.textContent);
  const match = /Pointer at (\d+),(\d+)/.exec(text);
  check(match !== null, `the live box shows the pointer (${text})`);
  return match === null ? [0, 0] : [Number(match[1]), Number(match[2])];
}

// The service worker keeps every file of the page and answers for it.
async function offlineReady(page) {
  await page.waitForFunction(async () => {
    const cache = await caches.open('glyphcut-page');
    return (await cache.keys()).length >= 11 && navigator.serviceWorker.controller !== null;
  }, {timeout: kDeadline, polling: 200});
}

async function drag(page, [x1, y1, x2, y2], {release = true} = {}) {
  await page.mouse.move(...await at(page, x1, y1));
  await page.mouse.down();
  await page.mouse.move(...await at(page, x2, y2), {steps: 8});
  if (release) await page.mouse.up();
}

async function touch(page, [x1, y1, x2, y2]) {
  await page.touchscreen.touchStart(...await at(page, x1, y1));
  const [ex, ey] = await at(page, x2, y2);
  const [sx, sy] = await at(page, x1, y1);
  for (let i = 1; i <= 8; ++i) {
    await page.touchscreen.touchMove(sx + (ex - sx) * i / 8, sy + (ey - sy) * i / 8);
  }
  await page.touchscreen.touchEnd();
}

// The run's icon, read from the Save link's blob, and the enlarged icon beside it.
async function savedIcon(page) {
  await waitForState(page, 'saved', 'nothing', 'left');
  // The source, the mask and the sprite follow the icon once the page's tools have made them,
  // for the transparent colour chosen.
  if (await page.$eval('body', b => b.dataset.state === 'saved')) {
    await page.waitForFunction(() => document.getElementById('made').dataset.ready ===
                                          document.getElementById('mask-colour').value,
                               {timeout: kDeadline});
  }
  return page.evaluate(async () => {
    const link = document.getElementById('download');
    if (document.getElementById('result').hidden) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    const view = document.getElementById('icon');
    const shown = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
    const rgb = [];
    for (let i = 0; i < shown.length; i += 4) rgb.push(shown[i], shown[i + 1], shown[i + 2]);
    const offered = async id => {
      const a = document.getElementById(id);
      return {name: a.download, hidden: a.hidden,
              bytes: [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())]};
    };
    return {
      source: await offered('source'), mask: await offered('mask'),
      sprite: await offered('sprite'), k: Number(document.getElementById('mask-colour').value),
      name: link.download, bytes: [...bytes], width: view.width, height: view.height, rgb,
      enlarged: view.getBoundingClientRect().width / view.width,
      box: document.getElementById('box-figures').textContent,
    };
  });
}

// Drops the file at `path` on the page under `name`, as a file manager would.
async function drop(page, path, name) {
  await page.evaluate((data, fileName) => {
    const file = new File([Uint8Array.from(atob(data), c => c.charCodeAt(0))], fileName);
    const transfer = new DataTransfer();
    transfer.items.add(file);
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
  }, readFileSync(path).toString('base64'), name);
}

async function cutAndCompare(page, picture, name, box, what) {
  const icon = await savedIcon(page);
  check(icon !== null, `${what}: the page offers an icon`);
  if (icon === null) return;
  const expected = headlessIcon(picture, box);
  check(icon.name === name + '.ICN', `${what}: the link saves ${name}.ICN, not ${icon.name}`);
  check(Buffer.from(icon.bytes).equals(expected.icn),
        `${what}: the icon equals the headless cut of ${box.join(',')}`);
  check(icon.width === expected.png.width && icon.height === expected.png.height &&
        Buffer.from(icon.rgb).equals(expected.png.rgb),
        `${what}: the icon beside the link is --to-png's picture`);
  if (icon.width <= 64 && icon.height <= 64) {
    check(icon.enlarged >= 2, `${what}: the icon is shown enlarged (${icon.enlarged})`);
  }
  const made = headlessMade(picture, box, name, icon.k);
  check(icon.source.name === name + '.h' &&
        Buffer.from(icon.source.bytes).toString('utf8') === made.source,
        `${what}: the page's ${icon.source.name} is what --to-source writes`);
  check(icon.mask.name === name + '.MSK' && Buffer.from(icon.mask.bytes).equals(made.mask),
        `${what}: the page's ${icon.mask.name} is what --mask ${icon.k} writes`);
  check(icon.k === 0 ? icon.sprite.hidden
                     : !icon.sprite.hidden && icon.sprite.name === name + '.SPR' &&
                       Buffer.from(icon.sprite.bytes).equals(made.sprite),
        `${what}: the sprite for colour ${icon.k} is offered as --mask writes it, or not at all ` +
        'for colour 0');
  const [x1, y1, x2, y2] = box;
  const {min, max} = Math;
  const corners = `${min(x1, x2)},${min(y1, y2)} to ${max(x1, x2)},${max(y1, y2)}`;
  const corner = `${x1},${y1} to ${x2},${y2}`;
  check(icon.box.includes(corner) || icon.box.includes(corners),
        `${what}: the box stays shown after the release (${icon.box})`);
}

// The processor time of each of the browser's processes, in seconds, from /proc.
function browserSeconds(browser) {
  const root = browser.process()?.pid;
  const parents = new Map();
  const ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Map();
  for (const [pid, t] of ticks) {
    for (let p = pid; p !== undefined && p > 1; p = parents.get(p)) {
      if (p === root) {
        tree.set(pid, t / 100);  // USER_HZ
        break;
      }
    }
  }
  return tree;
}
async function cpuShare(browser, seconds) {
  await pause(2000);  // what the last step set going settles
  const before = browserSeconds(browser);
  await pause(seconds * 1000);
  let used = 0;
  for (const [pid, t] of browserSeconds(browser)) used += t - (before.get(pid) ?? 0);
  return used / seconds;
}

async function inBrowser(name, launch, goOffline) {
  browserName = name;
  const served = serve();
  await served.start();
  const url = served.url;
  const browser = await launch();
  const figures = {};
  async function openPage(viewport = {width: 1280, height: 800}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror',
            error => check(false, 'the page threw: ' + (error.stack ?? error.message)));
    await page.setViewport(viewport);
    return page;
  }
  try {
    // A cold load; a picture chosen through the file input; a cut by mouse. The same file
    // chosen again starts afresh.
    {
      const page = await openPage();
      await page.goto(url);
      await waitForState(page, 'ready');
      figures.interactive = await page.evaluate(
          () => performance.getEntriesByName('glyphcut-ready')[0].startTime);
      const file = await page.$('input[type=file]');
      await file.uploadFile(rose);
      await waitForState(page, 'selecting');
      figures.shown = await page.evaluate(() =>
        performance.getEntriesByName('glyphcut-first-frame').at(-1).startTime -
        performance.getEntriesByName('glyphcut-chosen').at(-1).startTime);
      const shape = await page.$eval('#screen', c => {
        const style = getComputedStyle(c);
        const box = c.getBoundingClientRect();
        return {ratio: box.width / box.height, border: style.borderTopWidth,
                padding: style.paddingTop, rendering: style.imageRendering};
      });
      check(Math.abs(shape.ratio - 4 / 3) < 0.01, `the canvas has the 4:3 shape (${shape.ratio})`);
      check(shape.border === '0px' && shape.padding === '0px', 'the canvas box is the screen');
      check(shape.rendering === 'pixelated', 'the pixels are sharp');
      check(!(await page.$eval('#words', w => w.textContent)).includes('PLEASE WAIT'),
            'the loading line is gone once the picture shows');
      check(await page.evaluate(() => document.activeElement.id) === 'screen',
            'the canvas has the keys once the picture is chosen');

      // How much the browser works while the program waits for the box with nothing moving,
      // beside a blank page: a window of time that measures, and waits for nothing.
      await offlineReady(page);
      figures.idle = await cpuShare(browser, 4);

      await drag(page, [200, 100, 263, 163]);
      await cutAndCompare(page, rose, 'ROSE', [200, 100, 263, 163], 'a cut by mouse');
      check(await page.evaluate(() => scrollX === 0 && scrollY === 0), 'nothing scrolled');
      // Another transparent colour: the mask and the sprite follow it, here and for the next
      // cut on this page.
      await page.select('#mask-colour', '4');
      await cutAndCompare(page, rose, 'ROSE', [200, 100, 263, 163], 'colour 4 transparent');

      await file.uploadFile(rose);
      await waitForState(page, 'selecting');
      check(await page.$eval('#result', r => r.hidden), 'the same file chosen again starts afresh');
      await drag(page, [500, 300, 420, 250]);
      await cutAndCompare(page, rose, 'ROSE', [500, 300, 420, 250], 'the same file again');
      await page.goto('about:blank');
      figures.blank = await cpuShare(browser, 4);
      await page.browserContext().close();
    }

    // The keys alone: "Cut another", then the pointer moved by the arrow keys (Shift for 8),
    // Space held as the button, L and G over the picture; Tab leaves the canvas, either way.
    {
      const page = await openPage();
      await page.goto(url);
      await page.click('#sample');
      await waitForState(page, 'selecting');
      await drag(page, [10, 10, 40, 30]);
      await waitForState(page, 'saved');
      await page.click('#again');
      await waitForState(page, 'selecting');
      const focused = () => page.evaluate(() => document.activeElement.id);
      check(await focused() === 'screen', '"Cut another" gives the canvas the keys');
      // The canvas takes the keys but lets Tab go, either way, while the box is awaited.
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      check(await focused() === 'sample', 'Shift+Tab leaves the canvas');
      await page.keyboard.press('Tab');
      check(await focused() === 'screen', 'Tab comes back to the canvas');
      check(await page.$eval('#screen', c => getComputedStyle(c).outlineStyle) !== 'none',
            'the canvas shows a focus ring');
      const box = [437, 100, 500, 170];
      const go = async (from, to, plus, minus) => {
        const distance = to - from;
        const key = distance > 0 ? plus : minus;
        await page.keyboard.down('Shift');
        for (let i = 0; i < Math.floor(Math.abs(distance) / 8); ++i) await page.keyboard.press(key);
        await page.keyboard.up('Shift');
        for (let i = 0; i < Math.abs(distance) % 8; ++i) await page.keyboard.press(key);
      };
      const [px, py] = await pointer(page);
      await go(px, box[0], 'ArrowRight', 'ArrowLeft');
      await go(py, box[1], 'ArrowDown', 'ArrowUp');
      await page.keyboard.press('l');
      await page.keyboard.press('g');
      // L and G show the loupe and the guides.
      await page.waitForFunction(
          () => document.getElementById('overlays').textContent === 'Loupe on, guides on.',
          {timeout: kDeadline});
      await page.keyboard.down(' ');
      await go(box[0], box[2], 'ArrowRight', 'ArrowLeft');
      await go(box[1], box[3], 'ArrowDown', 'ArrowUp');
      await page.waitForFunction(b => document.getElementById('box-figures').textContent
          .startsWith(b), {timeout: kDeadline}, `${box[0]},${box[1]} to ${box[2]},${box[3]}`);
      await page.keyboard.up(' ');
      await cutAndCompare(page, join(pageDir, 'ROSE.PCX'), 'ROSE', box, 'a cut by the keys alone');
      await page.keyboard.press('Tab');
      check(await focused() === 'download', 'after the cut, Tab goes on to the link');
      await page.browserContext().close();
    }

    // Escape mid-drag abandons the box: nothing is saved, the run starts again on the same
    // picture, and the next box is cut. Escape with no box leaves; a box pulled on the
    // picture after that starts a fresh run, which cuts it.
    {
      const page = await openPage();
      await page.goto(url);
      await (await page.$('input[type=file]')).uploadFile(moon);
      await waitForState(page, 'selecting');
      await drag(page, [30, 40, 200, 90], {release: false});
      await waitForState(page, 'pulling');
      await page.keyboard.press('Escape');
      await waitForState(page, 'selecting');
      check((await page.$eval('#state', s => s.textContent)).includes('abandoned'),
            'the page says that the box was abandoned');
      await page.mouse.up();
      check(await page.$eval('#result', r => r.hidden), 'an abandoned box offers nothing');
      await drag(page, [0, 0, 639, 100]);
      await cutAndCompare(page, moon, 'MOON', [0, 0, 639, 100], 'a cut after Escape');

      await page.click('#again');
      await waitForState(page, 'selecting');
      await page.keyboard.press('Escape');
      await waitForState(page, 'left');
      check(await page.$eval('#result', r => r.hidden), 'leaving offers nothing');
      await drag(page, [600, 20, 560, 180]);
      await cutAndCompare(page, moon, 'MOON', [600, 20, 560, 180], 'a box pulled after leaving');

      // Another picture chosen mid-drag stops the run, which saves nothing; a dropped picture
      // is cut; the drop outline holds while the file passes over the page's children.
      await page.click('#again');
      await waitForState(page, 'selecting');
      await drag(page, [10, 10, 100, 80], {release: false});
      await (await page.$('input[type=file]')).uploadFile(rose);
      await waitForState(page, 'selecting');
      await page.mouse.up();
      const outline = await page.evaluate(() => {
        const fire = (type, target) => target.dispatchEvent(new DragEvent(type, {bubbles: true}));
        const child = document.getElementById('screen');
        fire('dragenter', document.body);
        fire('dragenter', child);
        fire('dragleave', document.body);
        const held = document.body.classList.contains('dropping');
        fire('dragleave', child);
        return held && !document.body.classList.contains('dropping');
      });
      check(outline, 'the drop outline holds over a child and goes when the file leaves');
      await drop(page, moon, 'moon.pcx');
      await page.waitForFunction(
          () => document.getElementById('state').textContent.includes('MOON'), {timeout: kDeadline});
      await waitForState(page, 'selecting');
      check(await page.$eval('input[type=file]', i => i.value === ''),
            'the file input keeps no name after a drop');
      await drag(page, [320, 0, 383, 199]);
      await cutAndCompare(page, moon, 'MOON', [320, 0, 383, 199], 'a dropped picture');
      check(await page.$eval('#report', r => r.hidden), 'a PCX that the program shows has no report');

      // A dropped PNG is converted on the page, with the colour report, and cuts as the
      // headless program cuts from the same PNG.
      await drop(page, rosePng, 'rose.png');
      await page.waitForFunction(
          () => document.getElementById('state').textContent.includes('ROSE'), {timeout: kDeadline});
      await waitForState(page, 'selecting');
      const report = await page.$eval('#report', r => ({text: r.textContent, hidden: r.hidden,
                                                         refused: r.classList.contains('refused')}));
      check(!report.hidden && !report.refused && report.text.startsWith('rose.png (PNG, 640 x 350') &&
            report.text.includes('as a 16-colour PCX'), `the colour report shows (${report.text})`);
      await drag(page, [200, 100, 263, 163]);
      await cutAndCompare(page, rosePng, 'ROSE', [200, 100, 263, 163], 'a dropped PNG');

      // Art that cannot be converted is refused with why, and nothing runs.
      await drop(page, busyPng, 'busy.png');
      await waitForState(page, 'refused');
      const refusal = await page.$eval('#report', r => ({text: r.textContent, hidden: r.hidden,
                                                          refused: r.classList.contains('refused')}));
      check(!refusal.hidden && refusal.refused && refusal.text.startsWith('cannot convert busy.png'),
            `a refused PNG says why (${refusal.text})`);
      check(await page.$eval('#result', r => r.hidden), 'a refused PNG offers no icon');
      check(await page.$eval('#words', w => w.hidden), 'nothing ran on a refused PNG');
      await page.browserContext().close();
    }

    // The common screens, from a desktop's to a small phone's: the page fits the width, the
    // live box and the link show beside or above the canvas, nothing scrolls by itself, and a
    // box pulled by mouse or finger is cut.
    const screens = [[1920, 1080, 'mouse'], [1366, 768, 'mouse'], [1280, 720, 'touch'],
                     [390, 844, 'touch'], [320, 640, 'touch']];
    for (const [width, height, hand] of screens) {
      const page = await openPage({width, height});
      const size = `${width} x ${height}`;
      await page.goto(url);
      await page.click('#sample');
      await waitForState(page, 'selecting');
      const box = [200, 100, 263, 163];
      await (hand === 'mouse' ? drag(page, box) : touch(page, box));
      // Where a screen pixel is less than a page pixel, the box is the one that the pointer
      // hit, as the page shows it.
      let cut = box;
      if (width < 640) {
        await waitForState(page, 'saved', 'nothing');
        cut = (await page.$eval('#box-figures span', b => b.textContent)).match(/\d+/g).map(Number);
      }
      await cutAndCompare(page, join(pageDir, 'ROSE.PCX'), 'ROSE', cut,
                          `a cut by ${hand} at ${size}`);
      const layout = await page.evaluate(() => {
        const rect = id => document.getElementById(id).getBoundingClientRect();
        const inView = r =>
          r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
        const screen = rect('screen');
        const placed = r => inView(r) && (r.bottom <= screen.top || r.left >= screen.right);
        return {
          wide: document.documentElement.scrollWidth <= innerWidth,
          placed: placed(rect('download')) && placed(rect('box-figures')),
          scrolled: scrollX !== 0 || scrollY !== 0,
        };
      });
      check(layout.wide, `nothing scrolls sideways at ${size}`);
      check(layout.placed, `the live box and the link show beside or above the canvas at ${size}`);
      check(!layout.scrolled, `nothing scrolled by itself at ${size}`);
      await page.browserContext().close();
    }

    // A 256-colour picture chosen before the program is ready waits for it; the page cannot
    // convert it and says why, the program refuses it, and its key wait is answered by the
    // page's button.
    {
      const page = await openPage({width: 390, height: 844});
      let release;
      served.hold = new Promise(resolve => { release = resolve; });
      await page.goto(url);
      await (await page.$('input[type=file]')).uploadFile(deep);
      check(await state(page) === 'loading', 'the program is not ready yet');
      release();
      served.hold = null;
      await waitForState(page, 'key');
      const words = await page.$eval(
          '#words', w => ({text: w.textContent, wraps: getComputedStyle(w).whiteSpace}));
      check(words.text.includes('256 COLOR IMAGES NOT SUPPORTED'),
            "the program's message is on the page");
      check(words.wraps === 'pre-wrap', "the program's words wrap");
      const why = await page.$eval('#report', r => ({text: r.textContent, hidden: r.hidden,
                                                     refused: r.classList.contains('refused')}));
      check(!why.hidden && why.refused && why.text.startsWith('cannot convert DEEP.PCX'),
            `the page says why it cannot convert the picture (${why.text})`);
      await page.click('#answer');
      await waitForState(page, 'nothing');
      check(await page.$eval('#result', r => r.hidden), 'a refused picture offers no icon');
      await page.browserContext().close();
    }

    // Offline: once loaded, the page comes back from the service worker's cache with the
    // server gone, and cuts. Chromium says whether it could be installed.
    {
      const page = await openPage();
      await page.goto(url);
      await waitForState(page, 'ready');
      await offlineReady(page);
      if (name === 'Chromium') {
        const cdp = await page.createCDPSession();
        // The test's browser contexts are private ones, where nothing is ever installed.
        const errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
            .filter(error => error.errorId !== 'in-incognito');
        check(errors.length === 0, 'the page can be installed: ' + JSON.stringify(errors));
      }
      await served.stop();
      await goOffline(page);
      await page.reload();
      await waitForState(page, 'ready');
      await page.click('#sample');
      await waitForState(page, 'selecting');
      await drag(page, [264, 100, 327, 163]);
      await cutAndCompare(page, join(pageDir, 'ROSE.PCX'), 'ROSE', [264, 100, 327, 163], 'offline');
      await page.browserContext().close();
    }
    check(served.missing.length === 0,
          `the page asks for no missing file (${served.missing.join(' ')})`);
  } catch (error) {
    check(false, String(error.stack ?? error));
  } finally {
    await browser.close();
    await served.stop();
  }
  const percent = share => (share * 100).toFixed(2) + '%';
  console.log(`${name}: interactive ${figures.interactive?.toFixed(0)} ms on a cold load ` +
              `(goal < 1000), picture shown ${figures.shown?.toFixed(1)} ms after choosing ` +
              `(goal < 100), idle ${percent(figures.idle)} of a core ` +
              `(a blank page: ${percent(figures.blank)})`);
}

// --- The page's files: what a first visit downloads to start, and the tools that it fetches
// the first time it converts art or makes an icon's source and mask ---
let packed = 0;
let tools = 0;
const files = readdirSync(pageDir);
for (const file of files) {
  const size = gzipSync(readFileSync(join(pageDir, file)), {level: 9}).length;
  if (file.startsWith('glyphcut-tools.')) {
    tools += size;
  } else {
    packed += size;
  }
}
console.log(`page: ${files.join(' ')}; ${(packed / 1024).toFixed(1)} KiB gzipped to start ` +
            `(goal < 150), and ${(tools / 1024).toFixed(1)} KiB of tools fetched when first needed`);

try {
  const quiet = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  await inBrowser('Chromium',
                  () => puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                          args: quiet}),
                  page => page.setOfflineMode(true));
  // Firefox has no offline switch over BiDi: the server is gone, which is what offline means
  // to the page.
  await inBrowser('Firefox',
                  () => puppeteer.launch({browser: 'firefox', protocol: 'webDriverBiDi',
                                          executablePath: '/usr/bin/firefox-esr', headless: true}),
                  async () => {});
} finally {
  rmSync(work, {recursive: true, force: true});
}

if (failures > 0) {
  console.error(`${failures} check(s) failed`);
  process.exit(1);
}
console.log('the page passed in Chromium and Firefox');

// The web page in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Serves the built page from its folder with a plain static server, picks pictures through the
// page's file input (and a drop), pulls boxes with the browser's own mouse events, and compares
// each downloaded icon with the same box cut by the headless program.
//
//   node page_test.mjs PAGE_DIR GLYPHCUT_BINARY SAMPLES_DIR
//
// Prints the page's figures (size, start, picture, idle CPU) and exits 1 on any failure. The
// times and the CPU share are figures only: a busy machine makes them larger, so nothing here
// checks them, and every wait for the page is a wait for what it shows, with a deadline that
// only catches a hang.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, copyFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {gzipSync} from 'node:zlib';
import {chromium} from 'playwright-core';

const [pageDir, glyphcut, samples] = process.argv.slice(2);
if (!pageDir || !glyphcut || !samples) {
  console.error('usage: node page_test.mjs PAGE_DIR GLYPHCUT_BINARY SAMPLES_DIR');
  process.exit(2);
}

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures += 1;
    console.error('FAILED: ' + what);
  }
}

// --- A plain static server: no special headers, the types that any server sends ---
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
};
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  const name = path === '/' ? 'index.html' : path.slice(1);
  if (name.includes('/') || name.startsWith('.')) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = readFileSync(join(pageDir, name));
    response.writeHead(200, {'Content-Type': types[extname(name)] ?? 'application/octet-stream'});
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

// --- The headless program's icon of a box: what the page must give, byte for byte ---
const work = mkdtempSync(join(tmpdir(), 'glyphcut-page-'));
function headlessIcon(picture, box) {
  const dir = mkdtempSync(join(work, 'cut-'));
  copyFileSync(picture, join(dir, 'PIC.PCX'));
  execFileSync(glyphcut, ['--headless', '--select', box.join(','), 'PIC'], {cwd: dir, stdio: 'ignore'});
  return readFileSync(join(dir, 'PIC.ICN'));
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function openPage() {
  const context = await browser.newContext({acceptDownloads: true, viewport: {width: 1280, height: 900}});
  const page = await context.newPage();
  page.on('pageerror', error => check(false, 'the page threw: ' + (error.stack ?? error.message)));
  return page;
}

// The centre of screen pixel (x, y) in the page, by the canvas's box.
async function at(page, x, y) {
  const box = await page.locator('canvas').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 350];
}

// Waits until the program shows its cursor over the picture and waits for the button.
async function waitForSelection(page, name) {
  await page.waitForFunction(n => document.getElementById('status').textContent.includes(n),
                             name + '.PCX', {timeout: 10000});
}

async function drag(page, [x1, y1, x2, y2], {release = true} = {}) {
  await page.mouse.move(...await at(page, x1, y1));
  await page.mouse.down();
  await page.mouse.move(...await at(page, x2, y2), {steps: 8});
  if (release) await page.mouse.up();
}

async function downloadIcon(page) {
  const link = page.locator('#download');
  await link.waitFor({state: 'visible', timeout: 10000});
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const path = join(work, 'download-' + Math.random().toString(36).slice(2));
  await download.saveAs(path);
  return {name: download.suggestedFilename(), bytes: readFileSync(path)};
}

async function cutAndCompare(page, picture, name, box, what) {
  await waitForSelection(page, name);
  await drag(page, box);
  const icon = await downloadIcon(page);
  check(icon.name === name + '.ICN', `${what}: the download is named ${name}.ICN, not ${icon.name}`);
  check(icon.bytes.equals(headlessIcon(picture, box)),
        `${what}: the icon equals the headless cut of ${box.join(',')}`);
}

const rose = join(samples, 'ROSE.PCX');
const moon = join(samples, 'MOON.PCX');

// --- The page's files: small, and nothing but the page ---
let packed = 0;
for (const file of readdirSync(pageDir)) packed += gzipSync(readFileSync(join(pageDir, file))).length;
check(packed < 1024 * 1024, `the page's files are under 1 MB compressed (${packed} bytes)`);
console.log(`page: ${readdirSync(pageDir).join(' ')}; ${(packed / 1024).toFixed(0)} KiB compressed`);

try {
  // A picture chosen at once, before the program is ready, waits for it; the cut equals the
  // headless one; another picture is cut without reloading.
  {
    const page = await openPage();
    const opened = Date.now();
    await page.goto(url);
    await page.locator('input[type=file]').setInputFiles(rose);
    await page.waitForFunction(() => document.body.dataset.state !== 'loading');
    const interactive = Date.now() - opened;

    check(await page.locator('input[type=file]').count() === 1, 'the page has one file input');
    check(await page.locator('canvas').count() === 1, 'the page has one canvas');
    const shape = await page.locator('canvas').evaluate(c => {
      const style = getComputedStyle(c);
      const box = c.getBoundingClientRect();
      return {ratio: box.width / box.height, border: style.borderTopWidth, padding: style.paddingTop,
              fit: style.objectFit, rendering: style.imageRendering};
    });
    check(Math.abs(shape.ratio - 4 / 3) < 0.01, `the canvas has the 4:3 shape (${shape.ratio})`);
    check(shape.border === '0px' && shape.padding === '0px' && shape.fit === 'fill',
          'the canvas box is the screen: no border, padding or letterboxing');
    check(shape.rendering === 'pixelated', 'the pixels are sharp');

    await cutAndCompare(page, rose, 'ROSE', [200, 100, 263, 163], 'the rose');
    const shown = await page.evaluate(() => {
      const chosen = performance.getEntriesByName('glyphcut-chosen').at(-1).startTime;
      return performance.getEntriesByName('glyphcut-first-frame').at(-1).startTime - chosen;
    });

    // Another picture, dragged up and to the left, without reloading, and with no network:
    // everything that the page needs came with it.
    await page.context().setOffline(true);
    server.closeAllConnections();
    await page.locator('input[type=file]').setInputFiles(moon);
    await waitForSelection(page, 'MOON');
    // How much the page works while the program waits for the button with the mouse still:
    // a window of time that measures, and waits for nothing.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find(m => m.name === 'TaskDuration').value;
    const before = await busy();
    await page.waitForTimeout(2000);
    const idle = (await busy() - before) / 2;
    await drag(page, [500, 300, 420, 250]);
    const icon = await downloadIcon(page);
    check(icon.name === 'MOON.ICN', 'the second download is MOON.ICN');
    check(icon.bytes.equals(headlessIcon(moon, [500, 300, 420, 250])),
          'the second icon equals the headless cut');
    await page.context().setOffline(false);
    console.log(`figures: interactive ${interactive} ms, picture shown ${shown.toFixed(1)} ms ` +
                `after choosing, idle ${(idle * 100).toFixed(2)}% of a core`);
    await page.context().close();
  }

  // Another picture chosen mid-drag stops the run, which saves nothing; reloading mid-drag
  // loses nothing and the next picture works; a dropped picture is cut.
  {
    const page = await openPage();
    await page.goto(url);
    await page.locator('input[type=file]').setInputFiles(rose);
    await waitForSelection(page, 'ROSE');
    await drag(page, [10, 10, 100, 80], {release: false});
    await page.locator('input[type=file]').setInputFiles(moon);
    await waitForSelection(page, 'MOON');
    check(await page.locator('#download').isHidden(), 'a run stopped mid-drag offers nothing');
    await page.mouse.up();
    await drag(page, [30, 40, 200, 90], {release: false});
    await page.reload();
    await page.mouse.up();
    check(await page.locator('#download').isHidden(), 'after a reload mid-drag nothing is offered');
    const bytes = readFileSync(moon).toString('base64');
    await page.evaluate(data => {
      const file = new File([Uint8Array.from(atob(data), c => c.charCodeAt(0))], 'moon.pcx');
      const transfer = new DataTransfer();
      transfer.items.add(file);
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    }, bytes);
    await cutAndCompare(page, moon, 'MOON', [0, 0, 639, 100], 'a dropped picture after a reload');
    await page.context().close();
  }

  // A picture chosen before the program is ready waits for it, and a key that the program
  // waits for comes from the page's keyboard.
  {
    const page = await openPage();
    let release;
    const held = new Promise(resolve => { release = resolve; });
    await page.route('**/glyphcut.wasm', async route => {
      await held;
      await route.continue();
    });
    await page.goto(url);
    const header = Buffer.alloc(128 + 769);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;  // 8 bits in one plane: 256 colours
    header.writeUInt16LE(9, 8);
    header.writeUInt16LE(9, 10);
    header[65] = 1;
    header.writeUInt16LE(10, 66);
    const deep = join(work, 'DEEP.PCX');
    writeFileSync(deep, header);
    await page.locator('input[type=file]').setInputFiles(deep);
    check(await page.evaluate(() => document.body.dataset.state) === 'loading',
          'the program is not ready yet');
    release();
    await page.locator('#key').waitFor({state: 'visible', timeout: 10000});
    check((await page.locator('#words').textContent()).includes('256 COLOR IMAGES NOT SUPPORTED'),
          "the program's message is on the page");
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.state === 'done');
    check(await page.locator('#download').isHidden(), 'a refused picture offers no icon');
    await page.context().close();
  }
} catch (error) {
  check(false, String(error.stack ?? error));
} finally {
  await browser.close();
  server.close();
  rmSync(work, {recursive: true, force: true});
}

if (failures > 0) {
  console.error(`${failures} check(s) failed`);
  process.exit(1);
}
console.log('the page passed');

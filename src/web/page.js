'use strict';
// The page around the program: picks the picture, turns the pointer and the keys into the
// machine's events, shows what the program draws and says, the live box, and the icon.
//
// The program runs in glyphcut.js on this thread and sleeps whenever it waits for input
// (web.cpp). These handlers only queue what happened and wake it; it takes the queue itself.
// What the pointer and the keys mean (one pointer for both, Space as the button, L, G,
// Escape) is decided there by the controls that the window uses too; here they are named.

(() => {
  const kWidth = 640;
  const kHeight = 350;
  // The queue's events, four numbers each (web.cpp).
  const kPointer = 1;
  const kButton = 2;
  const kKeyDown = 3;
  const kKeyUp = 4;
  const kTyped = 5;
  const kStop = 6;
  const kShift = 1;
  const kRepeat = 2;
  // The keys that the controls know, by web.cpp's codes; any other key is 0.
  const keyCodes = {
    ArrowLeft: 1, ArrowRight: 2, ArrowUp: 3, ArrowDown: 4, ' ': 5,
    l: 6, L: 6, g: 7, G: 7, Escape: 8, Backspace: 9,
  };
  // BIOS words (scan code high, character low) of the keys that type no text.
  const biosKeys = {
    Enter: 0x1C0D, Escape: 0x011B, Backspace: 0x0E08,
    ArrowUp: 0x4800, ArrowDown: 0x5000, ArrowLeft: 0x4B00, ArrowRight: 0x4D00,
    Home: 0x4700, End: 0x4F00, PageUp: 0x4900, PageDown: 0x5100, Insert: 0x5200, Delete: 0x5300,
  };
  for (let f = 1; f <= 10; ++f) biosKeys['F' + f] = (0x3A + f) << 8;
  // What glyphcut_cut returns when no status of the program's ends the run (web.cpp), and the
  // page's own word for art that was refused, so that nothing ran.
  const kStopped = -1;
  const kAbandoned = -2;
  const kLeft = -3;
  const kRefused = -4;
  // What tools_convert returns (tools.cpp).
  const kToolsRefused = 0;
  const kConverted = 1;
  // Enough of a file to tell whether it is art to convert: its first bytes and a PCX header.
  const kHeaderBytes = 128;

  const $ = id => document.getElementById(id);
  const screen = $('screen');
  const context = screen.getContext('2d');
  const input = document.querySelector('input[type=file]');
  const stateLine = $('state');
  const boxFigures = $('box-figures');
  const boxSaid = $('box-said');
  const boxPanel = $('box');
  const result = $('result');
  const iconView = $('icon');
  const download = $('download');
  const sourceLink = $('source');
  const maskColour = $('mask-colour');
  const maskLink = $('mask');
  const spriteLink = $('sprite');
  const madeOffers = $('made');
  const again = $('again');
  const keyWait = $('key');
  const words = $('words');
  const report = $('report');
  const overlays = $('overlays');

  let wake = null;
  let ready = false;
  let running = false;
  let next = null;  // the run to start next: {picture, keep}, keep: what is queued stays for it
  let picture = null;  // the picture of the last run: {name, bytes}
  let iconUrl = null;
  const madeUrls = new Map();  // a link to what was made of the icon, and its object URL
  let firstFrame = false;  // whether the next frame is a run's first, for the timing marks
  let box = null;          // the live box as web.cpp last gave it
  let released = null;     // the box as it was when the button went up, until the next run
  let boxDrawn = false;    // whether a frame is asked for to show the box
  let spaceDown = false;
  let selectingText = '';  // what the state line says while a box is awaited

  function setState(state, text) {
    document.body.dataset.state = state;
    if (stateLine.textContent !== text) stateLine.textContent = text;
  }

  function queue(event) {
    const events = Module.events;
    const last = events[events.length - 1];
    // Motion that the program has not taken yet is replaced by newer motion.
    if (event[0] === kPointer && last !== undefined && last[0] === kPointer) {
      events[events.length - 1] = [kPointer, event[1], event[2], event[3] | last[3]];
    } else {
      events.push(event);
    }
    if (wake !== null) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  // --- The live box: numbers from web.cpp, words here ---
  const point = (x, y) => x + ',' + y;
  function figures(b) {
    return [point(b.x1, b.y1) + ' to ' + point(b.x2, b.y2),
            b.width + ' \u00d7 ' + b.height + ' pixels, ' + b.bytes + ' bytes'];
  }
  function drawBox() {
    boxDrawn = false;
    const pulled = released ?? (box !== null && box.held ? box : null);
    let lines = ['', ''];
    if (pulled !== null) {
      lines = figures(pulled);
      if (!pulled.fits) lines[1] += ': too large for one image block';
    } else if (box !== null && box.shown) {
      lines = ['Pointer at ' + point(box.x2, box.y2), ''];
    }
    const large = pulled !== null && !pulled.fits;
    boxPanel.classList.toggle('large', large);
    boxPanel.classList.toggle('blank', lines[0] === '');
    const [first, second] = boxFigures.children;
    if (first.textContent !== lines[0]) first.textContent = lines[0];
    if (second.textContent !== lines[1]) second.textContent = lines[1];
  }
  function showBox(b) {
    if (box !== null && box.held && !b.held) {
      // Released: the box that the program cuts stays shown, and is said once.
      released = box;
      const [corners, size] = figures(box);
      boxSaid.textContent = 'Box ' + corners + ', ' + size + '.';
    }
    const pulling = b.held && !(box !== null && box.held);
    box = b;
    if (running && document.body.dataset.state !== 'key') {
      if (pulling) {
        released = null;
        boxSaid.textContent = '';
        setState('pulling', 'Release to cut the box.');
      } else if (b.shown && !b.held && released === null &&
                 document.body.dataset.state !== 'selecting') {
        setState('selecting', selectingText);
      }
    }
    if (!boxDrawn) {
      boxDrawn = true;
      requestAnimationFrame(drawBox);
    }
  }

  function clearBox() {
    box = null;
    released = null;
    boxSaid.textContent = '';
    drawBox();
  }

  window.Module = {
    events: [],
    nextEvent() {
      if (Module.events.length > 0) return Promise.resolve();
      return new Promise(resolve => { wake = resolve; });
    },
    showFrame(rgba, x, y, w, h) {
      if (firstFrame) {
        firstFrame = false;
        performance.mark('glyphcut-first-frame');
      }
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0, x, y, w, h);
    },
    showBox,
    showText(text, waitsForKey) {
      words.textContent = text;
      words.hidden = text.trim() === '';
      keyWait.hidden = !waitsForKey;
      if (waitsForKey) {
        setState('key', 'The program waits for a key.');
      }
    },
    showOverlays(loupe, guides) {
      const on = shown => (shown ? 'on' : 'off');
      overlays.textContent = `Loupe ${on(loupe)}, guides ${on(guides)}.`;
    },
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.warn(text);
    },
    onRuntimeInitialized() {
      ready = true;
      performance.mark('glyphcut-ready');
      if (next !== null) {
        run();
      } else {
        setState('ready', 'Choose a picture, or try the rose.');
      }
    },
  };

  // What became of each colour of art converted for the program, or why it was refused.
  function showReport(text, refused) {
    report.textContent = text;
    report.hidden = text === '';
    report.classList.toggle('refused', refused);
  }

  // The page's tools (tools.cpp): art converted, an icon as source, mask and sprite. Fetched
  // the first time one is needed, then kept.
  let tools = null;
  function loadTools() {
    if (tools === null) {
      tools = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'glyphcut-tools.js';
        script.onload = () => GlyphcutTools().then(resolve, reject);
        script.onerror = () => reject(new Error('glyphcut-tools.js did not load'));
        document.head.appendChild(script);
      }).catch(error => {
        tools = null;  // another try next time, when the network may be back
        throw error;
      });
    }
    return tools;
  }

  // Copies `bytes` into a module's memory for the call `use(at, length)`, and frees them.
  function withBytes(module, bytes, use) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      module._free(at);
    }
  }

  // The picture as the program is to find it, worked out once for each picture chosen: art of
  // another kind converted by the tools, with the colour report on the page, or the file as it
  // is. Null when the art is refused; the report says why.
  async function forTheProgram(chosen) {
    if (!('shown' in chosen)) {
      let shown = chosen.bytes;
      let said = ['', false];
      const header = chosen.bytes.subarray(0, kHeaderBytes);
      if (withBytes(Module, header, (at, n) => Module._glyphcut_wants_conversion(at, n))) {
        try {
          const t = await loadTools();
          const made = withBytes(t, chosen.bytes, (at, n) => t.ccall(
              'tools_convert', 'number', ['string', 'number', 'number'], [chosen.file, at, n]));
          said = [t.UTF8ToString(t._tools_report()), made !== kConverted];
          if (made === kConverted) {
            const start = t._tools_made();
            shown = t.HEAPU8.slice(start, start + t._tools_made_size());
          } else if (made === kToolsRefused) {
            shown = null;
          }
        } catch (error) {
          said = ['cannot convert ' + chosen.file + ': the page\'s converter did not load (' +
                      error.message + ')', true];
          shown = null;
        }
      }
      chosen.shown = shown;
      chosen.said = said;
    }
    showReport(...chosen.said);
    return chosen.shown;
  }

  // The program's NAME: the file's name up to its first dot, as a DOS name of up to eight
  // letters, digits, '_' and '-'. The picture goes on the drive as NAME.PCX, converted there
  // when it is art of another kind (web.cpp).
  function dosName(fileName) {
    const base = fileName.split('.')[0].toUpperCase().replace(/[^A-Z0-9_-]/g, '');
    return base.slice(0, 8) || 'PICTURE';
  }

  // A run on `chosen` as soon as the program can take it; a run going on stops first.
  function start(chosen, keep = false) {
    next = {picture: chosen, keep};
    if (!ready) {
      setState('loading', 'Starting\u2026 ' + chosen.name + '.PCX is next.');
    } else if (running) {
      queue([kStop, 0, 0, 0]);  // that run ends, then run() takes this one
    } else {
      run();
    }
  }

  async function choose(file) {
    if (!file) return;
    performance.mark('glyphcut-chosen');
    // The input shows no name of its own: the state line names the picture.
    input.value = '';
    start({name: dosName(file.name), file: file.name,
           bytes: new Uint8Array(await file.arrayBuffer())});
  }

  async function run() {
    running = true;
    try {
      while (next !== null) {
        const {picture: chosen, keep} = next;
        next = null;
        const status = await cut(chosen, keep);
        // An abandoned box: the same picture again, with what was queued since.
        if (status === kAbandoned && next === null) {
          next = {picture: chosen, keep: true};
          selectingText = 'Box abandoned: pull a new one.';
        }
      }
    } finally {
      running = false;
    }
  }

  async function cut(chosen, keep) {
    const name = chosen.name;
    if (!keep) Module.events.length = 0;
    if (chosen !== picture) context.clearRect(0, 0, kWidth, kHeight);
    picture = chosen;
    result.hidden = true;
    again.hidden = true;
    if (iconUrl !== null) URL.revokeObjectURL(iconUrl);
    iconUrl = null;
    for (const url of madeUrls.values()) URL.revokeObjectURL(url);
    madeUrls.clear();
    offered = null;
    madeOffers.hidden = true;
    delete madeOffers.dataset.ready;
    words.textContent = '';
    words.hidden = true;
    clearBox();
    firstFrame = true;
    if (!keep || !selectingText) {
      selectingText = 'Pull a box over ' + name + '.PCX.';
    }
    // Keys go to the program, not to whatever was used to start it; the page stays put.
    if (document.activeElement !== screen) screen.focus({preventScroll: true});
    setState('running', 'Loading ' + name + '.PCX\u2026');

    const bytes = await forTheProgram(chosen);
    let status = kRefused;
    if (bytes !== null) {
      const at = Module._malloc(Math.max(bytes.length, 1));
      Module.HEAPU8.set(bytes, at);
      try {
        status = await Module.ccall('glyphcut_cut', 'number', ['string', 'number', 'number'],
                                    [name, at, bytes.length], {async: true});
      } finally {
        Module._free(at);
      }
    }
    keyWait.hidden = true;
    spaceDown = false;
    if (status === kAbandoned || status === kStopped) {
      clearBox();
      return status;
    }
    selectingText = '';
    const size = Module._glyphcut_icon_size();
    if (status === 0 && size > 0) {
      const start = Module._glyphcut_icon();
      const icon = Module.HEAPU8.slice(start, start + size);
      iconUrl = URL.createObjectURL(new Blob([icon], {type: 'application/octet-stream'}));
      download.href = iconUrl;
      download.download = name + '.ICN';
      download.textContent = 'Save ' + name + '.ICN';
      $('icon-size').textContent = size + ' bytes';
      showIcon();
      offerSource(name, icon);
      result.hidden = false;
      setState('saved', name + '.ICN is ready to save.');
    } else if (status === kLeft) {
      clearBox();
      setState('left', 'Left without a cut: nothing was saved.');
    } else if (status === kRefused) {
      setState('refused', chosen.file + ' cannot be shown: nothing was saved.');
      drawBox();
      return status;
    } else {
      setState('nothing', 'Nothing was saved.');
    }
    again.hidden = false;
    drawBox();
    return status;
  }

  // What the host makes of an icon, made by the same code: the C header that --to-source
  // writes, and the mask and the sprite of --mask K for the colour chosen.
  function offer(link, bytes, type, fileName) {
    if (madeUrls.has(link)) URL.revokeObjectURL(madeUrls.get(link));
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    madeUrls.set(link, url);
    link.href = url;
    link.download = fileName;
    link.textContent = 'Save ' + fileName;
  }
  // The icon whose source, mask and sprite are offered, and its NAME.
  let offered = null;
  async function offerSource(name, icon) {
    offered = {name, icon};
    const t = await loadTools().catch(() => null);
    if (t === null || offered === null || offered.icon !== icon) return;
    const text = withBytes(t, icon, (at, n) => t.ccall(
        'tools_icon_source', 'string', ['string', 'number', 'number'], [name, at, n]));
    offer(sourceLink, text, 'text/plain', name + '.h');
    offerMask();
  }
  async function offerMask() {
    if (offered === null) return;
    delete madeOffers.dataset.ready;
    const {name, icon} = offered;
    const t = await loadTools().catch(() => null);
    if (t === null || offered === null || offered.icon !== icon) return;
    const k = Number(maskColour.value);
    for (const [link, which, ending] of [[maskLink, 0, '.MSK'], [spriteLink, 1, '.SPR']]) {
      if (!withBytes(t, icon, (at, n) => t._tools_icon_masked(at, n, k, which))) return;
      const start = t._tools_made();
      offer(link, t.HEAPU8.slice(start, start + t._tools_made_size()),
            'application/octet-stream', name + ending);
    }
    // With colour 0 the icon is its own sprite.
    spriteLink.hidden = k === 0;
    madeOffers.hidden = false;
    // Which colour the offers are made for, once they are all there (the page's test waits
    // for it).
    if (Number(maskColour.value) === k) madeOffers.dataset.ready = String(k);
  }
  for (let k = 0; k < 16; ++k) maskColour.add(new Option(String(k), String(k)));
  maskColour.addEventListener('change', () => {
    if (!result.hidden) offerMask();
  });

  // The icon enlarged, in the picture's colours, square pixels as --to-png draws it.
  function showIcon() {
    const size = Module._malloc(8);
    try {
      const pixels = Module._glyphcut_icon_rgba(size);
      if (pixels === 0) return;
      const w = Module.HEAP32[size >> 2];
      const h = Module.HEAP32[(size >> 2) + 1];
      iconView.width = w;
      iconView.height = h;
      const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, w * h * 4).slice();
      iconView.getContext('2d').putImageData(new ImageData(rgba, w, h), 0, 0);
      const scale = Math.max(1, Math.floor(Math.min(128 / w, 128 / h)));
      iconView.style.width = w * scale + 'px';
      iconView.dataset.scale = String(scale);
    } finally {
      Module._free(size);
    }
  }

  input.addEventListener('change', () => choose(input.files[0]));
  again.addEventListener('click', () => {
    if (picture !== null && !running) start(picture);
  });
  $('sample').addEventListener('click', async () => {
    performance.mark('glyphcut-chosen');
    const response = await fetch('ROSE.PCX');
    start({name: 'ROSE', file: 'ROSE.PCX', bytes: new Uint8Array(await response.arrayBuffer())});
  });
  $('answer').addEventListener('click', () => {
    queue([kKeyDown, 0, 0, biosKeys.Enter]);
    screen.focus({preventScroll: true});
  });

  // The outline shows while a file is over the page. Entering a child of the page leaves its
  // parent, so the enters and leaves are counted.
  let dragDepth = 0;
  function dropping(on) {
    document.body.classList.toggle('dropping', on);
  }
  document.addEventListener('dragenter', event => {
    event.preventDefault();
    dragDepth += 1;
    dropping(true);
  });
  document.addEventListener('dragover', event => event.preventDefault());
  document.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) dropping(false);
  });
  document.addEventListener('drop', event => {
    event.preventDefault();
    dragDepth = 0;
    dropping(false);
    choose(event.dataTransfer.files[0]);
  });

  // The screen pixel under the pointer, clamped to the screen as the mouse driver clamps.
  function screenPoint(event) {
    const rect = screen.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * kWidth / rect.width);
    const y = Math.floor((event.clientY - rect.top) * kHeight / rect.height);
    return [Math.min(Math.max(x, 0), kWidth - 1), Math.min(Math.max(y, 0), kHeight - 1)];
  }
  // The mouse driver's button bits: left 1, right 2, middle 4.
  const buttonBits = [1, 4, 2];
  let held = 0;  // the bits of the pointers' buttons that are down

  screen.addEventListener('pointerdown', event => {
    const bit = buttonBits[event.button] ?? 0;
    if (!running) {
      // A box pulled on the picture after a run: a fresh run on it takes this box.
      if (picture === null || !ready || bit !== 1) return;
      Module.events.length = 0;
      start(picture, true);
    }
    event.preventDefault();
    screen.focus({preventScroll: true});
    screen.setPointerCapture(event.pointerId);
    const [x, y] = screenPoint(event);
    // A finger or a pen lands where it is; a mouse's motion since the keys moved the pointer
    // moves it on from there.
    queue([kPointer, x, y, event.pointerType === 'mouse' ? 0 : 1]);
    held |= bit;
    if (bit !== 0) queue([kButton, bit, 1, 0]);
  });
  screen.addEventListener('pointermove', event => {
    if (!running) return;
    const [x, y] = screenPoint(event);
    queue([kPointer, x, y, 0]);
  });
  screen.addEventListener('pointerenter', event => {
    if (!running || event.pointerType !== 'mouse') return;
    const [x, y] = screenPoint(event);
    queue([kPointer, x, y, 1]);
  });
  function up(event, bits) {
    if (!running) return;
    const [x, y] = screenPoint(event);
    queue([kPointer, x, y, 0]);
    for (const bit of [1, 2, 4]) {
      if ((bits & bit) !== 0 && (held & bit) !== 0) queue([kButton, bit, 0, 0]);
    }
    held &= ~bits;
  }
  screen.addEventListener('pointerup', event => up(event, buttonBits[event.button] ?? 0));
  screen.addEventListener('pointercancel', event => up(event, held));
  screen.addEventListener('contextmenu', event => event.preventDefault());

  // Keys on the canvas go to the controls. Tab and the browser's own shortcuts are left alone,
  // so the keyboard can always leave the canvas.
  screen.addEventListener('keydown', event => {
    if (!running || event.ctrlKey || event.metaKey || event.altKey || event.key === 'Tab') return;
    const code = keyCodes[event.key] ?? 0;
    const bios = biosKeys[event.key] ?? 0;
    const text = [...event.key].length === 1 ? event.key.codePointAt(0) : 0;
    if (code === 0 && bios === 0 && text === 0) return;
    event.preventDefault();
    if (code === 5 && !event.repeat) spaceDown = true;
    const flags = (event.shiftKey ? kShift : 0) | (event.repeat ? kRepeat : 0);
    queue([kKeyDown, code, flags, bios]);
    if (text !== 0) queue([kTyped, text, 0, 0]);
  });
  screen.addEventListener('keyup', event => {
    const code = keyCodes[event.key] ?? 0;
    if (!running || code === 0) return;
    if (code === 5) spaceDown = false;
    queue([kKeyUp, code, 0, 0]);
  });
  // Space held as the button goes up when the keys go elsewhere.
  screen.addEventListener('blur', () => {
    if (running && spaceDown) queue([kKeyUp, 5, 0, 0]);
    spaceDown = false;
  });

  // Offline once loaded: the files come from the browser's cache when the network does not
  // answer (sw.js).
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(error => console.warn(error));
    });
  }
})();

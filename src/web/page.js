'use strict';
// The page around the program: picks the picture, turns the pointer and the keys into the
// machine's events, shows what the program draws and says, and offers the icon.
//
// The program runs in glyphcut.js on this thread and sleeps whenever it waits for input
// (web.cpp). These handlers only queue what happened and wake it; it takes the queue itself.

(() => {
  const kWidth = 640;
  const kHeight = 350;
  // The queue's events, four numbers each (web.cpp).
  const kMove = 1;
  const kButtons = 2;
  const kKey = 3;
  const kStop = 4;

  const canvas = document.querySelector('canvas');
  const context = canvas.getContext('2d');
  const input = document.querySelector('input[type=file]');
  const stateLine = document.getElementById('state');
  const statusLine = document.getElementById('status');
  const download = document.getElementById('download');
  const keyHint = document.getElementById('key');
  const words = document.getElementById('words');

  let wake = null;
  let ready = false;
  let running = false;
  let chosen = null;  // the next picture to cut
  let iconUrl = null;
  let firstFrame = false;  // whether the next frame is a cut's first, for the timing marks

  function setState(state, text) {
    document.body.dataset.state = state;
    stateLine.textContent = text;
  }

  function queue(event) {
    const events = Module.events;
    // Motion that the program has not taken yet is replaced by newer motion.
    if (event[0] === kMove && events.length > 0 && events[events.length - 1][0] === kMove) {
      events[events.length - 1] = event;
    } else {
      events.push(event);
    }
    if (wake !== null) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  window.Module = {
    events: [],
    nextEvent() {
      if (Module.events.length > 0) return Promise.resolve();
      return new Promise(resolve => { wake = resolve; });
    },
    showFrame(rgba) {
      if (firstFrame) {
        firstFrame = false;
        performance.mark('glyphcut-first-frame');
      }
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
    },
    showStatus(text) {
      statusLine.textContent = text.replace(/^GLYPHCUT - /, '');
    },
    showText(text, waitsForKey) {
      words.textContent = text;
      keyHint.hidden = !waitsForKey;
    },
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.warn(text);
    },
    onRuntimeInitialized() {
      ready = true;
      setState('ready', 'Ready: choose a picture.');
      if (chosen !== null) cutChosen();
    },
  };

  // The program's NAME: the file's name up to its first dot, as a DOS name of up to eight
  // letters, digits, '_' and '-'. The picture goes on the drive as NAME.PCX.
  function dosName(fileName) {
    const base = fileName.split('.')[0].toUpperCase().replace(/[^A-Z0-9_-]/g, '');
    return base.slice(0, 8) || 'PICTURE';
  }

  function choose(file) {
    if (!file) return;
    performance.mark('glyphcut-chosen');
    chosen = file;
    if (!ready) {
      setState('loading', 'Starting… ' + file.name + ' is next.');
      return;
    }
    if (running) {
      queue([kStop, 0, 0, 0]);  // the run ends, then cutChosen takes the new picture
      return;
    }
    cutChosen();
  }

  async function cutChosen() {
    running = true;
    while (chosen !== null) {
      const file = chosen;
      chosen = null;
      await cut(file);
    }
    running = false;
  }

  async function cut(file) {
    const name = dosName(file.name);
    const bytes = new Uint8Array(await file.arrayBuffer());
    Module.events.length = 0;
    download.hidden = true;
    if (iconUrl !== null) URL.revokeObjectURL(iconUrl);
    iconUrl = null;
    statusLine.textContent = '';
    words.textContent = '';
    context.clearRect(0, 0, kWidth, kHeight);
    firstFrame = true;
    canvas.focus();  // keys go to the program, not to the file input that was just used
    setState('running', 'Cutting from ' + name + '.PCX: pull a box over the picture.');

    const at = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, at);
    let status;
    try {
      status = await Module.ccall('glyphcut_cut', 'number', ['string', 'number', 'number'],
                                  [name, at, bytes.length], {async: true});
    } finally {
      Module._free(at);
    }
    keyHint.hidden = true;
    const size = Module._glyphcut_icon_size();
    if (status === 0 && size > 0) {
      const start = Module._glyphcut_icon();
      const icon = Module.HEAPU8.slice(start, start + size);
      iconUrl = URL.createObjectURL(new Blob([icon], {type: 'application/octet-stream'}));
      download.href = iconUrl;
      download.download = name + '.ICN';
      download.textContent = 'Save ' + name + '.ICN (' + size + ' bytes)';
      download.hidden = false;
      download.focus();
      setState('done', 'The icon is cut. Choose another picture to cut again.');
    } else if (status === -1) {
      setState('stopped', 'Stopped: nothing was saved.');
    } else {
      setState('done', 'Nothing was saved. Choose another picture to try again.');
    }
  }

  input.addEventListener('change', () => choose(input.files[0]));
  document.addEventListener('dragover', event => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    choose(event.dataTransfer.files[0]);
  });

  // The screen pixel under the pointer, clamped to the screen as the mouse driver clamps.
  function screenPoint(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * kWidth / box.width);
    const y = Math.floor((event.clientY - box.top) * kHeight / box.height);
    return [Math.min(Math.max(x, 0), kWidth - 1), Math.min(Math.max(y, 0), kHeight - 1)];
  }

  // The mouse driver's button bits are the pointer's: left 1, right 2, middle 4.
  function pointer(event) {
    if (!running) return;
    const [x, y] = screenPoint(event);
    queue([kMove, x, y, 0]);
    if (event.type !== 'pointermove') queue([kButtons, event.buttons & 7, 0, 0]);
    event.preventDefault();
  }
  canvas.addEventListener('pointerdown', event => {
    canvas.setPointerCapture(event.pointerId);
    pointer(event);
  });
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerup', pointer);
  canvas.addEventListener('pointercancel', pointer);
  canvas.addEventListener('contextmenu', event => event.preventDefault());

  // BIOS key words (scan code high, character low) of the keys that type no text.
  const biosKeys = {
    Enter: 0x1C0D, Escape: 0x011B, Backspace: 0x0E08, Tab: 0x0F09,
    ArrowUp: 0x4800, ArrowDown: 0x5000, ArrowLeft: 0x4B00, ArrowRight: 0x4D00,
    Home: 0x4700, End: 0x4F00, PageUp: 0x4900, PageDown: 0x5100, Insert: 0x5200, Delete: 0x5300,
  };
  for (let f = 1; f <= 10; ++f) biosKeys['F' + f] = (0x3A + f) << 8;

  document.addEventListener('keydown', event => {
    if (!running || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target === input || event.target === download) return;
    const word = biosKeys[event.key];
    if (word !== undefined) {
      queue([kKey, 0, word, 0]);
    } else if ([...event.key].length === 1) {
      queue([kKey, event.key.codePointAt(0), 0, 0]);
    } else {
      return;
    }
    event.preventDefault();
  });
})();

// The page's icon, drawn at build time: a rose inside a dashed selection box, 16 x 16 EGA
// pixels, as an SVG (the favicon) and as PNGs for an installed page.
//
//   node make_icons.mjs OUT_DIR
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {deflateSync} from 'node:zlib';

const colours = {
  '.': [0x00, 0x00, 0x00], C: [0x55, 0xFF, 0xFF], R: [0xAA, 0x00, 0x00], r: [0xFF, 0x55, 0x55],
  G: [0x00, 0xAA, 0x00],
};
const inside = [
  '............',
  '....RRRR....',
  '...RrrRRR...',
  '..RRrRRrRR..',
  '..RRRrrRRR..',
  '...RRRRRR...',
  '....RRRR....',
  '.....GG.....',
  '..GG.GG.....',
  '...GGGG.....',
  '.....GG.....',
  '............',
];
const kSide = 16;
// The box's edge at rows and columns 1 and 14, every other pixel lit.
const pixel = (x, y) => {
  const on = v => v >= 1 && v <= 14;
  const edge = (x === 1 || x === 14) && on(y) || (y === 1 || y === 14) && on(x);
  if (edge) return (x + y) % 2 === 0 ? 'C' : '.';
  if (x >= 2 && x < 14 && y >= 2 && y < 14) return inside[y - 2][x - 2];
  return '.';
};

const out = process.argv[2];
if (!out) {
  console.error('usage: node make_icons.mjs OUT_DIR');
  process.exit(2);
}

// The SVG: one rectangle for each run of a colour along a row.
const hex = c => '#' + c.map(v => v.toString(16).padStart(2, '0')).join('');
let rects = '';
for (let y = 0; y < kSide; ++y) {
  for (let x = 0; x < kSide;) {
    const c = pixel(x, y);
    let end = x + 1;
    while (end < kSide && pixel(end, y) === c) ++end;
    if (c !== '.') {
      rects += `<rect x="${x}" y="${y}" width="${end - x}" height="1" fill="${hex(colours[c])}"/>`;
    }
    x = end;
  }
}
writeFileSync(join(out, 'icon.svg'),
              `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${kSide} ${kSide}" ` +
              'shape-rendering="crispEdges">' +
              `<rect width="${kSide}" height="${kSide}" fill="#000"/>${rects}</svg>\n`);

// The PNGs: 8-bit RGB, each pixel a square of `scale`.
const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
function png(scale) {
  const side = kSide * scale;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  const rows = Buffer.alloc(side * (1 + 3 * side));
  for (let y = 0; y < side; ++y) {
    const row = y * (1 + 3 * side);
    for (let x = 0; x < side; ++x) {
      const c = colours[pixel(Math.floor(x / scale), Math.floor(y / scale))];
      rows.set(c, row + 1 + 3 * x);
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                        chunk('IHDR', header), chunk('IDAT', deflateSync(rows, {level: 9})),
                        chunk('IEND', Buffer.alloc(0))]);
}
writeFileSync(join(out, 'icon-192.png'), png(12));
writeFileSync(join(out, 'icon-512.png'), png(32));

// A stand-in for xbmfilter.mjs with the same exports, for working on the page
// without the wasm build: it makes a patterned XBM of the size asked for. Not
// part of the product and not used by the tests.
export function kind(bytes) {
  if (bytes[0] === 0x89 && bytes[1] === 0x50) return "png";
  if (bytes[0] === 0x23) return "xbm";
  return null;
}

function pngSize(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset);
  return [v.getUint32(16), v.getUint32(20)];
}

export async function openPicture(bytes) {
  if (kind(bytes) !== "png") throw new Error("not a picture this stub reads");
  const [width, height] = pngSize(bytes);
  if (width * height > 2 ** 28) throw new Error(`${width} x ${height} is too large`);
  return { kind: "png", width, height, convert: (o) => make(width, height, o), close() {} };
}

export async function convert(bytes, options = {}) {
  return (await openPicture(bytes)).convert(options);
}

function make(w, h, options) {
  const m = /^(\d*)x(\d*)(!?)$/.exec(options.resize || "");
  if (m) [w, h] = [Number(m[1] || w), Number(m[2] || h)];
  const name = options.name || (options.output || "image.xbm").replace(/\.xbm$/, "").replace(/\W/g, "_");
  const stride = Math.ceil(w / 8);
  const t = Number(options.threshold || 128) >> 4;
  let text = `#define ${name}_width ${w} \n#define ${name}_height ${h} \nstatic unsigned char ${name}_bits[] = { \n`;
  const values = [];
  for (let i = 0; i < stride * h; i++) values.push("0x" + (((i * 7) ^ t) & 255).toString(16).padStart(2, "0"));
  text += values.join(" , ") + " };\n";
  return { xbm: new TextEncoder().encode(text), width: w, height: h };
}

export async function load(xbm, { format }) {
  const text = new TextDecoder().decode(xbm);
  const w = Number(/_width (\d+)/.exec(text)[1]);
  const h = Number(/_height (\d+)/.exec(text)[1]);
  const bytes = (text.split("{")[1].match(/0x[0-9a-f]+/gi) || []).map(Number);
  if (format !== "pbm") return new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
  const reverse = (b) => { let r = 0; for (let i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i); return r; };
  const header = new TextEncoder().encode(`P4\n${w} ${h}\n`);
  const out = new Uint8Array(header.length + bytes.length);
  out.set(header);
  out.set(bytes.map(reverse), header.length);
  return out;
}

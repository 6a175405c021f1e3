// The API against the native xbmhost: every picture of the cases folder and
// a table of options give the same bytes, or the same message; load gives
// the PNG and PBM `xbmhost convert X.xbm OUT` writes; a decoded picture
// converts again with other options to the same bytes; kind tells what
// xbmhost reads.
// usage: node api_matches_xbmhost.mjs XBMFILTER.MJS XBMHOST CASES-DIR WORK-DIR
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { xbmhostConvert } from "./xbmhost_runner.mjs";

const [mjs, xbmhost, cases, work] = process.argv.slice(2);
if (!fs.existsSync(xbmhost)) {
  console.log(`SKIP: no native xbmhost at ${xbmhost} (build the linux preset first)`);
  process.exit(process.env.CI === "true" ? 1 : 77);
}
const api = await import(pathToFileURL(path.resolve(mjs)).href);

let checked = 0;
const failures = [];
function fail(what) {
  failures.push(what);
  console.log("FAIL " + what);
}

function same(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

async function answerOf(promise) {
  try {
    return { value: await promise };
  } catch (e) {
    return { message: e.message, about: e.about };
  }
}

function describe(options) {
  return JSON.stringify(options, (_, v) => (typeof v === "bigint" || typeof v === "symbol" ? String(v) : v)) ??
    String(options);
}

// One case: the API's answer against xbmhost's.
async function check(name, bytes, options, apiAnswer) {
  checked++;
  const want = xbmhostConvert(xbmhost, path.join(work, "native"), bytes, options);
  const have = apiAnswer ?? (await answerOf(api.convert(bytes, options)));
  const what = `${name} ${describe(options)}`;
  if (want.bytes !== undefined) {
    if (have.message !== undefined) return fail(`${what}: have the refusal "${have.message}", want ${want.bytes.length} bytes`);
    if (!same(have.value.xbm, want.bytes)) return fail(`${what}: the XBM differs from xbmhost's`);
    if (JSON.stringify(have.value.warnings) !== JSON.stringify(want.warnings))
      return fail(`${what}: the warnings ${JSON.stringify(have.value.warnings)} are not xbmhost's ${JSON.stringify(want.warnings)}`);
    const head = new TextDecoder().decode(have.value.xbm.subarray(0, 200));
    const size = /_width (\d+) \n#define \w+_height (\d+) /.exec(head);
    if (!size || Number(size[1]) !== have.value.width || Number(size[2]) !== have.value.height)
      return fail(`${what}: width and height ${have.value.width} x ${have.value.height} are not the file's`);
    // The preview draws the rows the conversion made: the XBM's own, as the module reads them.
    const back = await api.pixels(have.value.xbm);
    if (back.width !== have.value.width || back.height !== have.value.height || !same(have.value.bits, back.bits))
      return fail(`${what}: the rows handed for the preview are not the XBM's`);
  } else {
    if (have.message === undefined) return fail(`${what}: have ${have.value.xbm.length} bytes, want the refusal "${want.message}"`);
    if (have.message !== want.message) return fail(`${what}: have the message "${have.message}", want "${want.message}"`);
    if (have.about !== want.about) return fail(`${what}: the refusal is about ${have.about}, want ${want.about}`);
  }
}

const files = fs.readdirSync(cases).sort();
const bytesOf = (name) => new Uint8Array(fs.readFileSync(path.join(cases, name)));

// Every picture with the defaults.
for (const name of files) await check(name, bytesOf(name), {});

// The options, each on pictures of every kind.
const OPTIONS = [
  { dither: "floyd-steinberg" }, { dither: "atkinson" }, { dither: "ordered" }, { dither: "none" },
  { threshold: 100 }, { threshold: "auto" }, { threshold: 0 }, { threshold: 255 },
  { resize: "16x16" }, { resize: "16x16!" }, { resize: "20x" }, { resize: "x9" }, { resize: "128x64" },
  { resize: "7x300" },
  { rotate: 90 }, { rotate: 180 }, { rotate: 270 }, { flip: "h" }, { flip: "v" },
  { invert: true }, { background: "black" }, { background: "#336699" }, { gamma: 2.2 }, { gamma: 0.5 },
  { descending: true }, { keepOrientation: true }, { name: "icon" }, { output: "dir/my-icon.xbm" }, { output: "keyboard-shortcuts.xbm" },
  { output: "9lives.xbm" }, { format: "pgm" }, { quiet: true }, { progmem: true },
  { progmem: true, descending: true, output: "logo.xbm" },
  { resize: "128x64", dither: "floyd-steinberg", invert: true, background: "black" },
  { resize: "64x32", threshold: "auto", rotate: 90, flip: "h", gamma: 1.8 },
  { resize: "x48", dither: "atkinson", background: "#ff0000", name: "logo", output: "x.xbm" },
];
const PICTURES = ["photo.pgm", "colour.ppm", "gen-33x17.pbm", "gen-5x300.pbm", "grey16.pgm", "rgb16.ppm",
  "rgb-alpha.pam", "grey-alpha.pam", "plain.pgm", "odd.ppm", "rgba_8.png", "rgba_16.png", "grey_alpha_16.png",
  "palette_trns.png", "photo.png", "colour-interlaced.png", "jpeg-photo.jpg", "jpeg-colour.jpg", "jpeg-odd.jpg",
  "gif-transparent.gif", "gif-odd.gif", "bmp24.bmp", "bmp32.bmp", "bmp8-odd.bmp", "orient-6.jpg", "orient-5.png",
  "gif-offset.gif", "rle8.bmp", "rle4.bmp", "short-table.bmp"];
for (const name of PICTURES) {
  for (const options of OPTIONS) await check(name, bytesOf(name), options);
}

// Refusals of the options: the parser's own lines.
const REFUSED = [
  { dither: "foo" }, { threshold: 3, dither: "atkinson" }, { threshold: 256 }, { threshold: "x" },
  { resize: "0x0" }, { resize: "16777217x1" }, { resize: true }, { resize: "" }, { rotate: 45 }, { flip: "x" },
  { name: "9x" }, { name: "shortcut" }, { name: "a-b" }, { background: "grey" }, { background: "#12345" },
  { gamma: 20 }, { gamma: "1.234" }, { json: true }, { ascii: true }, { columns: 3 }, { foo: 1 },
  { invert: "yes" }, { format: "gif" }, { version: true }, { resize: "99999x99999!" }, { resize: "4096x4096!" },
  { progmem: "yes" },
];
for (const options of REFUSED) await check("photo.pgm", bytesOf("photo.pgm"), options);

// Messages that depend on the input's name, given as `input`: an empty file
// or text named as a picture, from convert and openPicture alike.
const text = bytesOf("text.txt");
for (const [name, bytes] of [["empty.png", new Uint8Array(0)], ["empty.jpg", new Uint8Array(0)],
  ["empty.gif", new Uint8Array(0)], ["empty.bmp", new Uint8Array(0)], ["empty.pgm", new Uint8Array(0)],
  ["empty", new Uint8Array(0)], ["text.png", text], ["text.jpg", text], ["text.bmp", text]]) {
  await check(name, bytes, { input: name });
  await check(`${name} opened`, bytes, { input: name }, await answerOf(api.openPicture(bytes, { input: name })));
}

// What JavaScript cannot make words of: a TypeError that says what came,
// from convert and from an opened picture alike, never an option left out.
const WRONG_TYPES = [
  [{ resize: Symbol("128x64") }, "option resize: a string, a number or true is wanted, not a symbol"],
  [{ resize: [128, 64] }, "option resize: a string, a number or true is wanted, not an array"],
  [{ dither: new Map() }, "option dither: a string, a number or true is wanted, not a Map"],
  [{ threshold: 10n }, "option threshold: a string, a number or true is wanted, not a bigint"],
  [{ invert: () => true }, "option invert: a string, a number or true is wanted, not a function"],
  [{ name: { toString: () => "logo" } }, "option name: a string, a number or true is wanted, not an Object"],
  [new Map([["resize", "128x64"]]), 'options must be a plain object such as { resize: "128x64" }, not a Map'],
  [[["resize", "128x64"]], 'options must be a plain object such as { resize: "128x64" }, not an array'],
  ["resize=128x64", 'options must be a plain object such as { resize: "128x64" }, not a string'],
  [{ [Symbol("resize")]: "128x64" }, "options are named by strings, not by symbols"],
  [{ output: 7 }, "output must be a string, not a number"],
];
const typeErrorOf = async (promise) => {
  try {
    await promise;
    return "no error";
  } catch (e) {
    return e instanceof TypeError ? e.message : `${e.constructor.name}: ${e.message}`;
  }
};
{
  const opened = await api.openPicture(bytesOf("photo.pgm"));
  for (const [options, want] of WRONG_TYPES) {
    checked++;
    const have = await typeErrorOf(api.convert(bytesOf("photo.pgm"), options));
    if (have !== want) fail(`convert with ${String(describe(options))}: have "${have}", want the TypeError "${want}"`);
    const again = await typeErrorOf(opened.convert(options));
    if (again !== want) fail(`an opened picture with ${String(describe(options))}: have "${again}", want "${want}"`);
  }
  opened.close();
  checked++;
  const format = await typeErrorOf(api.load(bytesOf("icon.xbm"), { format: ["png"] }));
  if (format !== 'format must be "png" or "pbm", not an array') fail(`load with format ["png"]: "${format}"`);
}

// A picture decoded once converts with other options to the bytes a fresh
// conversion gives: JPEG decoded smaller for a small size, transparency
// over another background, and back.
for (const name of ["jpeg-big.jpg", "rgba_8.png", "photo.pgm", "gen-33x17.pbm", "gif-transparent.gif",
  "grey-alpha.pam", "rgba_faint.png", "photo.png", "gif-frames.gif", "orient-6.jpg", "gif-offset.gif"]) {
  const bytes = bytesOf(name);
  const picture = await api.openPicture(bytes);
  if (picture.kind !== api.kind(bytes)) fail(`${name}: openPicture's kind ${picture.kind} is not kind()'s`);
  // 120 x 60 and 128 x 64 decode a large JPEG at one scale, 64 x 32 at another.
  for (const options of [{}, { resize: "128x64", dither: "floyd-steinberg" }, { resize: "120x60", dither: "floyd-steinberg" },
    { resize: "64x32" }, { resize: "128x64", threshold: "auto" },
    { resize: "128x64", gamma: 2.2, invert: true }, { resize: "128x64", descending: true, name: "n" },
    { background: "black", invert: true }, { resize: "512x" }, {}, { dither: "bogus" }, { rotate: 90 },
    { rotate: 90, dither: "ordered" }, { background: "#336699", resize: "64x64" }, { background: "black" },
    { background: "white", resize: "64x64" }, { background: "#336699", resize: "64x64" }, { quiet: true },
    { resize: "128x64", progmem: true }, { resize: "128x64", dither: "atkinson", background: "#808080" },
    { keepOrientation: true }, { keepOrientation: true, rotate: 90 }, {}])
    await check(`${name} opened`, bytes, options, await answerOf(picture.convert(options)));
  picture.close();
}
const unreadable = await answerOf(api.openPicture(bytesOf("text.txt")));
const nativeText = xbmhostConvert(xbmhost, path.join(work, "native"), bytesOf("text.txt"), {});
if (unreadable.message !== nativeText.message) fail(`openPicture(text): have "${unreadable.message}", want "${nativeText.message}"`);

// load: the XBM files' pictures as xbmhost convert X.xbm OUT.png / OUT.pbm writes them.
const xbms = files.filter((f) => f.endsWith(".xbm"));
const made = [];
for (const name of ["photo.pgm", "gen-2400x4.pbm", "gen-1x1.pbm", "colour.ppm"]) {
  made.push([`${name}.xbm`, (await api.convert(bytesOf(name), { dither: "atkinson" })).xbm]);
}
for (const [name, bytes] of [...xbms.map((f) => [f, bytesOf(f)]), ...made, ["text.txt", bytesOf("text.txt")],
  ["photo.pgm", bytesOf("photo.pgm")], ["empty.bin", bytesOf("empty.bin")]]) {
  for (const format of ["png", "pbm"]) {
    checked++;
    const native = path.join(work, "load");
    fs.rmSync(native, { recursive: true, force: true });
    fs.mkdirSync(native, { recursive: true });
    const input = path.join(native, "input.xbm");
    fs.writeFileSync(input, bytes);
    const out = path.join(native, `out.${format}`);
    const run = spawnSync(xbmhost, ["convert", input, out], { encoding: "latin1" });
    const have = await answerOf(api.load(bytes, { format }));
    if (run.status === 0) {
      if (have.message !== undefined) fail(`load ${name} ${format}: have the refusal "${have.message}"`);
      else if (!same(have.value, new Uint8Array(fs.readFileSync(out)))) fail(`load ${name} ${format}: the bytes differ from xbmhost's`);
    } else {
      const want = run.stderr.trim().split("\n").pop().replace(input + ": ", "");
      if (have.message !== want) fail(`load ${name} ${format}: have the message "${have.message}", want "${want}"`);
    }
  }
}
const badFormat = await answerOf(api.load(bytesOf("icon.xbm"), { format: "gif" }));
if (badFormat.message !== "--format is pbm or png") fail(`load with format gif: "${badFormat.message}"`);

// kind: what xbmhost reads, told as it tells it.
const KINDS = { "icon.xbm": "xbm", "framed-crlf.xbm": "xbm", "photo.png": "png", "jpeg-grey.jpg": "jpeg",
  "gif-odd.gif": "gif", "bmp24.bmp": "bmp", "gen-8x8.pbm": "pbm", "gen-5x300.pbm": "pbm", "bw.pbm": "pam", "grey.pgm": "pgm",
  "plain.pgm": "pgm", "colour.ppm": "ppm", "rgb-alpha.pam": "pam", "text.txt": null, "empty.bin": null,
  "webp.bin": null };
for (const [name, want] of Object.entries(KINDS)) {
  checked++;
  const have = api.kind(bytesOf(name));
  if (have !== want) fail(`kind(${name}): have ${have}, want ${want}`);
}

console.log(`${checked} cases checked against ${xbmhost}, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);

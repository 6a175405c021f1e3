// The JavaScript module in node beside the native xbmhost, in the same run:
// 8192 x 8192 XBMs of three styles and a 512 x 200000 one loaded, an
// 8192 x 8192 PBM saved as XBM, a 4000 x 3000 PNG converted for a 128 x 64
// display, and a decoded picture converted again with other options.
// Medians of five (of fifteen for the conversions again); each load and save
// also gives the native xbmhost's bytes, or the run fails. With a second
// module (another build of it), each case runs on both, interleaved, and the
// second's time is given beside the first's.
// usage: node web_speed.mjs XBMFILTER.MJS XBMHOST DIR [OTHER.MJS] (DIR from web_speed.sh)
import fs from "node:fs"; import { spawnSync } from "node:child_process"; import { pathToFileURL } from "node:url";
const [mjs, xbmhost, dir, other] = process.argv.slice(2);
const modules = [];
const imports = [];
for (const m of other ? [mjs, other] : [mjs]) {
  const t0 = performance.now();
  modules.push(await import(pathToFileURL(m).href));
  imports.push(performance.now() - t0);
}
const bytesOf = (name) => new Uint8Array(fs.readFileSync(`${dir}/${name}`));
const png = bytesOf("photo.png");
const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
// f(api) on every module, n rounds, the order turned every round: a median for
// each. A round first, untimed, so that the engine's optimising compiler has
// taken the hot functions on both.
async function time(f, n = 5) {
  const t = modules.map(() => []);
  for (const api of modules) await f(api);
  for (let i = 0; i < n; i++) {
    for (let k = 0; k < modules.length; k++) {
      const j = i % 2 === 0 ? k : modules.length - 1 - k;
      const s = performance.now(); await f(modules[j]); t[j].push(performance.now() - s);
    }
  }
  return t.map(median);
}
function native(args, n = 5) { const t = []; for (let i = 0; i < n; i++) { const s = performance.now(); const r = spawnSync(xbmhost, args); if (r.status !== 0) throw new Error(String(r.stderr)); t.push(performance.now() - s); } return median(t); }
const opts = { resize: "128x64", dither: "floyd-steinberg" };
const rows = [];
const row = (what, times, nativeMs) => rows.push([what, ...times.map((v) => v.toFixed(1)),
  ...(times.length > 1 ? [(times[1] / times[0]).toFixed(2)] : []), nativeMs === undefined ? "" : nativeMs.toFixed(1)]);
row("import (instance ready)", imports);
const LOADS = [["8192x8192 XBM, the module's style", "big.xbm"], ["8192x8192 XBM, X11 style", "big-x11.xbm"],
  ["8192x8192 XBM, 16-bit", "big-short.xbm"], ["512x200000 XBM, the module's style", "tall.xbm"]];
// Each module's answer against the native one's output file, once per case.
const differing = [];
async function sameAsNative(what, f, out) {
  const want = bytesOf(out);
  for (const [k, api] of modules.entries()) {
    const have = await f(api);
    if (have.length !== want.length || !have.every((v, i) => v === want[i])) differing.push(`${what}: module ${k + 1}`);
  }
}
for (const [what, name] of LOADS) {
  const xbm = bytesOf(name);
  for (const format of name === "big.xbm" ? ["pbm", "png"] : ["pbm"]) {
    const load = (api) => api.load(xbm, { format });
    row(`load ${what}, to ${format.toUpperCase()}`, await time(load), native(["convert", `${dir}/${name}`, `${dir}/out.${format}`]));
    await sameAsNative(`load ${name} to ${format}`, load, `out.${format}`);
  }
}
for (const [what, name] of [["8192x8192 PBM", "big.pbm"], ["512x200000 PBM", "tall.pbm"]]) {
  const pbm = bytesOf(name);
  // Named as the native output, whose name the array takes.
  const save = async (api) => (await api.convert(pbm, { output: "out.xbm" })).xbm;
  row(`save ${what} as XBM`, await time(save), native(["convert", `${dir}/${name}`, `${dir}/out.xbm`]));
  await sameAsNative(`save ${name}`, save, "out.xbm");
}
row("convert 4000x3000 PNG --resize 128x64 --dither floyd-steinberg", await time((api) => api.convert(png, opts)),
  native(["convert", "--resize", "128x64", "--dither", "floyd-steinberg", `${dir}/photo.png`, `${dir}/out.xbm`]));
const variants = [{ resize: "128x64", dither: "atkinson" }, { resize: "128x64", threshold: "auto" }, { resize: "128x64", dither: "ordered", invert: true }, { resize: "128x64", dither: "floyd-steinberg", gamma: 2.2 }, { resize: "128x64", threshold: 90 }];
const again = [], slowest = [], sizes = [];
for (const api of modules) {
  const pic = await api.openPicture(png);
  await pic.convert(opts);
  const t = [];
  for (let i = 0; i < 3; i++) for (const v of variants) { const s = performance.now(); await pic.convert(v); t.push(performance.now() - s); }
  slowest.push(Math.max(...t));
  again.push(median(t));
  const u = [];
  for (let i = 0; i < 3; i++) for (const size of ["120x60", "128x64"]) { const s = performance.now(); await pic.convert({ resize: size, dither: "floyd-steinberg" }); u.push(performance.now() - s); }
  sizes.push(median(u));
  pic.close();
}
row("openPicture 4000x3000 PNG, re-convert 128x64 with other options (median of 15)", again);
row("  slowest of the 15", slowest);
row("openPicture 4000x3000 PNG, re-convert with another size (median of 6)", sizes);
console.log(other ? `case | ${mjs}, ms | ${other}, ms | second/first | native xbmhost (whole process), ms`
  : "case | module in node, ms | native xbmhost (whole process), ms");
for (const r of rows) console.log(r.join(" | "));
for (const d of differing) console.log(`DIFFERS from the native xbmhost's output: ${d}`);
if (differing.length === 0) console.log("Every load and save gave the native xbmhost's bytes.");
process.exit(differing.length === 0 ? 0 : 1);

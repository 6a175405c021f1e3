// The JavaScript module in node beside the native xbmhost, in the same run:
// an 8192 x 8192 XBM loaded, a 4000 x 3000 PNG converted for a 128 x 64
// display, and a decoded picture converted again with other options.
// Medians of five (of fifteen for the conversions again).
// usage: node web_speed.mjs XBMFILTER.MJS XBMHOST DIR (DIR from web_speed.sh)
import fs from "node:fs"; import { spawnSync } from "node:child_process"; import { pathToFileURL } from "node:url";
const [mjs, xbmhost, dir] = process.argv.slice(2);
const t0 = performance.now();
const api = await import(pathToFileURL(mjs).href);
const tImport = performance.now() - t0;
const xbm = new Uint8Array(fs.readFileSync(`${dir}/big.xbm`));
const png = new Uint8Array(fs.readFileSync(`${dir}/photo.png`));
const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
async function time(f, n = 5) { const t = []; for (let i = 0; i < n; i++) { const s = performance.now(); await f(); t.push(performance.now() - s); } return median(t); }
function native(args, n = 5) { const t = []; for (let i = 0; i < n; i++) { const s = performance.now(); const r = spawnSync(xbmhost, args); if (r.status !== 0) throw new Error(String(r.stderr)); t.push(performance.now() - s); } return median(t); }
const opts = { resize: "128x64", dither: "floyd-steinberg" };
const rows = [];
rows.push(["import (instance ready)", tImport.toFixed(1), ""]);
rows.push(["load 8192x8192 XBM to PBM", (await time(() => api.load(xbm, { format: "pbm" }))).toFixed(1), native(["convert", `${dir}/big.xbm`, `${dir}/out.pbm`]).toFixed(1)]);
rows.push(["load 8192x8192 XBM to PNG", (await time(() => api.load(xbm, { format: "png" }))).toFixed(1), native(["convert", `${dir}/big.xbm`, `${dir}/out.png`]).toFixed(1)]);
rows.push(["convert 4000x3000 PNG --resize 128x64 --dither floyd-steinberg", (await time(() => api.convert(png, opts))).toFixed(1), native(["convert", "--resize", "128x64", "--dither", "floyd-steinberg", `${dir}/photo.png`, `${dir}/out.xbm`]).toFixed(1)]);
const pic = await api.openPicture(png);
await pic.convert(opts);
const variants = [{ resize: "128x64", dither: "atkinson" }, { resize: "128x64", threshold: "auto" }, { resize: "128x64", dither: "ordered", invert: true }, { resize: "128x64", dither: "floyd-steinberg", gamma: 2.2 }, { resize: "128x64", threshold: 90 }];
const t = [];
for (let i = 0; i < 3; i++) for (const v of variants) { const s = performance.now(); await pic.convert(v); t.push(performance.now() - s); }
rows.push(["openPicture 4000x3000 PNG, re-convert 128x64 with other options (median of 15)", median(t).toFixed(1), ""]);
const tmax = Math.max(...t);
rows.push(["  slowest of the 15", tmax.toFixed(1), ""]);
const sizes = [];
for (let i = 0; i < 3; i++) for (const size of ["120x60", "128x64"]) { const s = performance.now(); await pic.convert({ resize: size, dither: "floyd-steinberg" }); sizes.push(performance.now() - s); }
rows.push(["openPicture 4000x3000 PNG, re-convert with another size (median of 6)", median(sizes).toFixed(1), ""]);
pic.close();
console.log("case | module in node, ms | native xbmhost (whole process), ms");
for (const r of rows) console.log(r.join(" | "));

// The package as a JavaScript project takes it: the tarball installed into
// an empty project with npm, offline (from the file alone, the registry
// unreachable), then imported by its name to convert a picture, with the
// bytes of the native xbmhost; its package.json holds no install scripts;
// its declarations type a program that uses every call and option, refuse
// one that gives an option a wrong value, and name every option of
// `xbmhost help save` that a conversion takes.
// usage: node install_from_tarball.mjs TARBALL|FOLDER-OF-ONE XBMHOST WORK-DIR
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const [given, xbmhost, work] = process.argv.slice(2).map((a) => path.resolve(a));
if (!fs.existsSync(xbmhost)) {
  console.log(`SKIP: no native xbmhost at ${xbmhost} (build the linux preset first)`);
  process.exit(process.env.CI === "true" ? 1 : 77);
}
const packed = fs.statSync(given).isDirectory() ? fs.readdirSync(given).filter((f) => f.endsWith(".tgz")) : [""];
if (packed.length !== 1) {
  console.log(`FAIL ${given} holds ${packed.length} tarballs, not one`);
  process.exit(1);
}
const tarball = path.join(given, packed[0]);
const failures = [];
function expect(what, ok, detail = "") {
  if (!ok) failures.push(what);
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${!ok && detail ? `\n     ${detail}` : ""}`);
}
function run(command, args, cwd, env = {}) {
  return spawnSync(command, args, { cwd, encoding: "utf8", env: { ...process.env, ...env } });
}

fs.rmSync(work, { recursive: true, force: true });
const project = path.join(work, "project");
fs.mkdirSync(project, { recursive: true });
fs.writeFileSync(path.join(project, "package.json"),
  JSON.stringify({ name: "probe", version: "1.0.0", private: true, type: "module" }, null, 2));

// Offline, with a registry that answers nobody: the tarball alone.
const installed = run("npm", ["install", "--offline", "--no-audit", "--no-fund", "--cache", path.join(work, "npm-cache"),
  tarball], project, { npm_config_registry: "http://127.0.0.1:9/" });
expect("npm install TARBALL into an empty project, offline", installed.status === 0, installed.stderr.trim());
const own = JSON.parse(fs.readFileSync(path.join(project, "node_modules/xbmfilter/package.json"), "utf8"));
for (const notice of ["LICENSE", "THIRD-PARTY-NOTICES.txt"])
  expect(`the package holds ${notice}`, fs.existsSync(path.join(project, "node_modules/xbmfilter", notice)), "");
expect("the package runs nothing at install: no scripts", own.scripts === undefined, JSON.stringify(own.scripts));
expect("the package is an ES module with exports", own.type === "module" && own.exports?.["."]?.default === "./xbmfilter.mjs");
expect("the package depends on nothing", own.dependencies === undefined);

// A picture converted through the package's name, against xbmhost.
const pgm = Buffer.concat([Buffer.from("P5\n40 24\n255\n"), Buffer.from(Array.from({ length: 960 }, (_, i) => (i * 7) % 256))]);
fs.writeFileSync(path.join(work, "ramp.pgm"), pgm);
fs.writeFileSync(path.join(project, "convert.mjs"), `
import { convert, openPicture, kind } from "xbmfilter";
import fs from "node:fs";
const bytes = fs.readFileSync(process.argv[2]);
const options = { resize: "32x16", dither: "floyd-steinberg", output: "ramp.xbm" };
const { xbm, width, height } = await convert(bytes, options);
const picture = await openPicture(bytes);
const again = await picture.convert(options);
picture.close();
fs.writeFileSync(process.argv[3], xbm);
console.log(JSON.stringify({ width, height, kind: kind(bytes), same: Buffer.compare(xbm, again.xbm) === 0 }));
`);
const converted = run("node", ["convert.mjs", path.join(work, "ramp.pgm"), path.join(work, "page.xbm")], project);
expect("the package converts a picture, imported by its name", converted.status === 0, converted.stderr.trim());
if (converted.status === 0) {
  const answer = JSON.parse(converted.stdout);
  expect("its answer: 32 x 16, a PGM, and an opened picture gives the same",
    answer.width === 32 && answer.height === 16 && answer.kind === "pgm" && answer.same, converted.stdout.trim());
  const native = run(xbmhost, ["convert", "--resize", "32x16", "--dither", "floyd-steinberg",
    path.join(work, "ramp.pgm"), path.join(work, "ramp.xbm")], work);
  expect("xbmhost converts the same picture", native.status === 0, native.stderr.trim());
  if (native.status === 0) {
    expect("the package's bytes are xbmhost's",
      Buffer.compare(fs.readFileSync(path.join(work, "page.xbm")), fs.readFileSync(path.join(work, "ramp.xbm"))) === 0);
  }
}

// The declarations: every call and option typed, and a wrong value refused.
const declarations = fs.readFileSync(path.join(project, "node_modules/xbmfilter/xbmfilter.d.ts"), "utf8");
const help = run(xbmhost, ["help", "save"], work).stdout;
const commandLineOnly = new Set(["out-dir", "j", "help", "module"]);
const asked = [...help.matchAll(/^\s+(?:-(\w), )?--([a-z-]+)/gm)].flatMap((m) => [m[1], m[2]])
  .filter((o) => o !== undefined && !commandLineOnly.has(o))
  .map((o) => o.replace(/-([a-z])/g, (_, c) => c.toUpperCase()));
const missing = asked.filter((o) => !new RegExp(`^\\s+${o}\\?:`, "m").test(declarations));
expect(`the declarations name every option of xbmhost save (${asked.join(", ")})`, asked.length > 10 && missing.length === 0,
  `missing: ${missing.join(", ")}`);
const tsc = spawnSync("tsc", ["--version"], { encoding: "utf8" });
if (tsc.status !== 0) {
  expect("tsc is installed to check the declarations (Debian: node-typescript)", process.env.CI !== "true");
} else {
  fs.writeFileSync(path.join(project, "uses.ts"), `
import { convert, openPicture, load, pixels, kind, type ConvertOptions, type Conversion } from "xbmfilter";
const options: ConvertOptions = { resize: "128x64", dither: "atkinson", threshold: "auto", invert: true,
  background: "#102030", rotate: 90, flip: "h", gamma: 2.2, descending: true, name: "logo", format: "png",
  quiet: true, q: false, input: "logo.png", output: "logo.xbm" };
async function main(bytes: Uint8Array): Promise<number> {
  const done: Conversion = await convert(bytes, options);
  const picture = await openPicture(bytes.buffer, { input: "a.jpg" });
  const again = await picture.convert({ resize: "x32", threshold: 90 });
  const shaped: Uint8Array = (await picture.shaped()).levels;
  picture.close();
  const png: Uint8Array = await load(done.xbm, { format: "png" });
  const rows = await pixels(done.xbm);
  const what: string | null = kind(png);
  return shaped.length + done.width + again.bits.length + rows.height + (what === null ? 0 : 1) + done.warnings.length;
}
main(new Uint8Array(0));
`);
  fs.writeFileSync(path.join(project, "wrong.ts"), `
import { convert } from "xbmfilter";
convert(new Uint8Array(0), { dither: "floyd" });
`);
  const flags = ["--noEmit", "--strict", "--module", "nodenext", "--moduleResolution", "nodenext", "--target", "es2022"];
  const typed = spawnSync("tsc", [...flags, "uses.ts"], { cwd: project, encoding: "utf8" });
  expect("tsc --strict takes a program that uses every call and option", typed.status === 0, typed.stdout.trim());
  const wrong = spawnSync("tsc", [...flags, "wrong.ts"], { cwd: project, encoding: "utf8" });
  expect("and refuses dither: \"floyd\"", wrong.status !== 0 && /floyd/.test(wrong.stdout), wrong.stdout.trim());
}

process.exit(failures.length === 0 ? 0 : 1);

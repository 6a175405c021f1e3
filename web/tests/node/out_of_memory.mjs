// An instance that may grow to 32 MiB only: a conversion whose steps would
// need more is refused beforehand with the sizes; a picture whose reading
// runs out of memory ends the instance, that call rejects with a message,
// and the next calls work on a new instance, a picture opened before among
// them. Pictures dropped without close() are let go: far more of them than
// the instance holds at once are opened one after the other.
// usage: node --expose-gc out_of_memory.mjs XBMFILTER-32MIB.MJS
import path from "node:path";
import { pathToFileURL } from "node:url";

const api = await import(pathToFileURL(path.resolve(process.argv[2])).href);
const failures = [];
function expect(what, ok) {
  if (!ok) failures.push(what);
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
}
async function messageOf(promise) {
  try {
    await promise;
    return null;
  } catch (e) {
    return e.message;
  }
}
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

function pbm(width, height) {
  const head = new TextEncoder().encode(`P4\n${width} ${height}\n`);
  const rows = new Uint8Array(((width + 7) >> 3) * height).map((_, i) => (i * 37) & 255);
  const bytes = new Uint8Array(head.length + rows.length);
  bytes.set(head);
  bytes.set(rows, head.length);
  return bytes;
}
function pgm(width, height) {
  const head = new TextEncoder().encode(`P5\n${width} ${height}\n255\n`);
  const bytes = new Uint8Array(head.length + width * height);
  bytes.set(head);
  return bytes;
}

const small = pbm(37, 23);
const before = await api.convert(small, { dither: "atkinson" });
const opened = await api.openPicture(small);

const refused = await messageOf(api.convert(pbm(3000, 3000), { rotate: 90 }));
expect(`steps beyond the memory are refused beforehand: ${refused}`,
  refused !== null && /^the picture \(3000 x 3000\) needs about \d+ MiB of memory here, and \d+ MiB are left \(at most 32 MiB in all\)$/.test(refused));

const aborted = await messageOf(api.convert(pgm(4500, 4000), {}));
expect(`a reading that runs out of memory rejects: ${aborted}`,
  aborted === "the converter ran out of memory (an instance may have at most 32 MiB) and was started again; try a smaller picture or size");

const after = await api.convert(small, { dither: "atkinson" });
expect("the next call works, with the same bytes", same(after.xbm, before.xbm));
const again = await opened.convert({ dither: "atkinson" });
expect("a picture opened before converts on the new instance", same(again.xbm, before.xbm));
expect("kind works on the new instance", api.kind(small) === "pbm");
opened.close();
const closed = await messageOf(opened.convert({}));
expect(`a closed picture converts no more: ${closed}`, closed === "the picture was closed");

const tooLarge = await messageOf(api.convert(new Uint8Array(40 * 1024 * 1024), {}));
expect(`a file larger than the memory is refused: ${tooLarge}`, tooLarge === `not enough memory for the file (${40 * 1024 * 1024} bytes)`);
const afterLarge = await api.convert(small, { dither: "atkinson" });
expect("and the next call works", same(afterLarge.xbm, before.xbm));

// Each about 2 MiB in the instance (its bytes and its decoded pixels): 16
// of them fill it, and 100 open one after the other only if the dropped
// ones are freed.
if (typeof globalThis.gc !== "function") {
  expect("node runs with --expose-gc, for the dropped pictures", false);
} else {
  const photo = pgm(1000, 1000);
  let opened = 0;
  let refusal = null;
  for (let i = 0; i < 100 && refusal === null; i++) {
    refusal = await messageOf(api.openPicture(photo).then(() => opened++));
    globalThis.gc();
    await new Promise((resolve) => setTimeout(resolve, 0)); // the collector's callbacks run
  }
  expect(`100 pictures dropped without close(), one after the other: ${opened} opened${refusal ? `, then ${refusal}` : ""}`,
    opened === 100);
  // A file of 1 MiB that is no picture, refused 40 times: each refusal lets its bytes go.
  const text = new Uint8Array(1 << 20).fill(0x41);
  let refused = 0;
  for (let i = 0; i < 40; i++) {
    const message = await messageOf(api.openPicture(text));
    if (message !== null && !/^not enough memory/.test(message)) refused++;
  }
  expect(`a file that is no picture, opened 40 times: ${refused} refusals of its kind, none for memory`, refused === 40);
  const kept = await api.openPicture(photo);
  expect("and one kept converts", (await kept.convert({ resize: "16x16" })).width === 16);
  kept.close();
}

process.exit(failures.length === 0 ? 0 : 1);

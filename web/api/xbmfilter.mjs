// xbmfilter.mjs: xbmhost's conversions in JavaScript, for a page, a Worker
// or node. The converter's own code compiled to WebAssembly does the work:
// the same options, defaults, messages and bytes as `xbmhost convert`.
//
//   convert(bytes, options)  -> { xbm, width, height, warnings, bits }   a picture into an XBM file
//   openPicture(bytes, { input }) -> { kind, width, height, warnings, convert(options), shaped(), close() }
//   load(xbmBytes, { format: "png" | "pbm" }) -> Uint8Array
//   pixels(xbmBytes)         -> { width, height, bits }     an XBM file's rows, for a preview
//   kind(bytes)              -> "xbm" | "png" | "jpeg" | "gif" | "bmp" | "pbm" | "pgm"
//                               | "ppm" | "pam" | null
//
// Options are convert's long options in camelCase ({ resize: "128x64",
// dither: "floyd-steinberg", threshold: 100, invert: true, ... }): true gives
// the option alone, a string or number its value, false or undefined leaves
// it out; any other type is a TypeError. `output` is the output file name
// xbmhost would be given (default "image.xbm"); the C names come from it as
// xbmhost makes them. `input`, the picture's own file name, gives the
// messages that depend on it (an empty "logo.png" is "not a PNG picture").
// A picture opened and dropped without close() is freed when collected.
// For an Arduino sketch, { progmem: true } declares the array for flash
// ("static const unsigned char NAME_bits[] PROGMEM = {"), as drawXBitmap
// and drawXBMP read it on AVR.
//
// A refusal rejects with an Error whose message is xbmhost's: for a picture
// it cannot convert, the line it prints after "FILE: "; for a wrong option,
// the line after "xbmhost: " without the hint "(see 'xbmhost help convert')".
// Its `about` says which: "picture", "options" or "output".
// An instance may grow to 2048 MiB; a conversion whose needs exceed what is
// left is refused beforehand, and an instance that still runs out is
// replaced: that call rejects, the next one works. `warnings` holds the
// lines xbmhost warns with, each after its "xbmhost: warning: FILE: " (a GIF
// of several frames, of which the first is converted); [] for none. `bits`
// holds the XBM's 1-bit rows as the converter made them: (width + 7) >> 3
// bytes a row, the first pixel in a byte's high bit, a set bit black.
import createXbmfilterCore from "./xbmfilter_core.mjs";

// The largest input taken: a file is copied into the instance before it is read.
const INPUT_MOST = 1024 * 1024 * 1024;
const KINDS = [null, "xbm", "png", "jpeg", "gif", "bmp", "pbm", "pgm", "ppm", "pam"];

let core = null; // the instance, once ready
let coreStarting = null;
// Which instance a picture was handed to, without holding on to it: a
// replaced instance's memory is let go at once.
const generations = new WeakMap();
let generation = 0;

// A module of one function answering a SIMD constant: an engine that
// refuses it refuses the converter's WebAssembly, built with SIMD, as well.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);

function startCore() {
  if (!coreStarting) {
    coreStarting = createXbmfilterCore({ print: () => {}, printErr: () => {} }).then((c) => {
      generations.set(c, ++generation);
      core = c;
      coreStarting = null;
      return c;
    }, (e) => {
      // Said in words: the engine's own message names an instruction.
      if (WebAssembly.validate(SIMD_PROBE)) throw e;
      throw new Error("the converter needs WebAssembly SIMD, which this browser does not run " +
        "(Chrome and Edge 91, Firefox 89 and Safari 16.4 run it)");
    });
  }
  return coreStarting;
}

async function ready() {
  return core ?? (await startCore());
}

// A call into the instance; an instance that aborted or trapped (out of
// memory above all) is dropped and a new one started before the call rejects.
async function run(work) {
  const c = await ready();
  try {
    return work(c);
  } catch (e) {
    if (!(e instanceof WebAssembly.RuntimeError)) throw e;
    if (core === c) core = null;
    await startCore();
    throw refusal(
      `the converter ran out of memory (an instance may have at most ${c._xbmMemoryMostMiB()} MiB) ` +
        "and was started again; try a smaller picture or size",
      "picture",
    );
  }
}

function bytesOf(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError("bytes must be a Uint8Array or an ArrayBuffer");
}

// Copies bytes into the instance: a pointer the caller frees, or a refusal.
function place(c, bytes) {
  if (bytes.length > INPUT_MOST) {
    throw refusal(`the file is too large (${bytes.length} bytes; at most ${INPUT_MOST} are taken)`, "picture");
  }
  const at = c._malloc(bytes.length > 0 ? bytes.length : 1);
  if (at === 0) throw refusal(`not enough memory for the file (${bytes.length} bytes)`, "picture");
  c.HEAPU8.set(bytes, at);
  return at;
}

function placeString(c, text) {
  const size = c.lengthBytesUTF8(text) + 1;
  const at = c._malloc(size);
  if (at === 0) throw new Error("not enough memory");
  c.stringToUTF8(text, at, size);
  return at;
}

// What a refusal is about, as xbmhost names it before its reason: the
// input ("FILE: "), the options ("xbmhost: ") or the output ("OUT: ").
const ABOUT = ["picture", "options", "output"];

function refusal(message, about) {
  const error = new Error(message);
  error.about = about;
  return error;
}

// The answer's bytes, width, height and warnings, or its message thrown;
// freed either way.
function take(c, answer) {
  if (answer === 0) throw new Error("not enough memory");
  try {
    const message = c._xbmAnswerMessage(answer);
    if (message !== 0) throw refusal(c.UTF8ToString(message), ABOUT[c._xbmAnswerAbout(answer)] ?? "picture");
    const size = c._xbmAnswerSize(answer) >>> 0;
    const from = c._xbmAnswerBytes(answer) >>> 0;
    const rowsSize = c._xbmAnswerRowsSize(answer) >>> 0;
    const rowsFrom = c._xbmAnswerRows(answer) >>> 0;
    return {
      bytes: c.HEAPU8.slice(from, from + size),
      bits: c.HEAPU8.slice(rowsFrom, rowsFrom + rowsSize),
      width: c._xbmAnswerWidth(answer),
      height: c._xbmAnswerHeight(answer),
      warnings: c.UTF8ToString(c._xbmAnswerWarnings(answer)).split("\n").filter((line) => line !== ""),
    };
  } finally {
    c._xbmAnswerFree(answer);
  }
}

// What a value is, for a TypeError's message.
function typeName(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  if (value instanceof Map) return "a Map";
  if (value instanceof Set) return "a Set";
  switch (typeof value) {
    case "symbol": return "a symbol";
    case "bigint": return "a bigint";
    case "function": return "a function";
    case "object": return value.constructor?.name ? `${/^[AEIOU]/.test(value.constructor.name) ? "an" : "a"} ${value.constructor.name}` : "an object";
    default: return `a ${typeof value}`;
  }
}

// Options are an object literal's own string-keyed properties; a Map, an
// array or a class's instance would be read as no options at all.
function checkOptions(options) {
  const prototype = options !== null && typeof options === "object" ? Object.getPrototypeOf(options) : undefined;
  if (prototype !== Object.prototype && prototype !== null) {
    throw new TypeError(`options must be a plain object such as { resize: "128x64" }, not ${typeName(options)}`);
  }
  if (Object.getOwnPropertySymbols(options).length > 0) {
    throw new TypeError("options are named by strings, not by symbols");
  }
}

// The options as xbmhost's words: { resize: "128x64", invert: true } gives
// "--resize=128x64" and "--invert".
function optionWords(options) {
  checkOptions(options);
  const words = [];
  for (const [key, value] of Object.entries(options)) {
    if (key === "output" || key === "input" || value === undefined || value === null || value === false) continue;
    if (typeof value !== "string" && typeof value !== "number" && typeof value !== "boolean") {
      throw new TypeError(`option ${key}: a string, a number or true is wanted, not ${typeName(value)}`);
    }
    if (!/^[A-Za-z][A-Za-z0-9]*$/.test(key)) throw refusal(`convert: unknown option ${key}`, "options");
    const name = key.length === 1 ? `-${key}` : "--" + key.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());
    const word = value === true ? name : `${name}=${value}`;
    if (word.includes("\0")) throw refusal(`${name}: a value cannot hold a NUL character`, "options");
    words.push(word);
  }
  return words;
}

// A file name given for messages or C names: a string without NUL.
function fileName(value, what, otherwise) {
  if (value === undefined || value === null) return otherwise;
  if (typeof value !== "string") throw new TypeError(`${what} must be a string, not ${typeName(value)}`);
  if (value.length === 0 || value.includes("\0")) {
    throw refusal(`${what} must name a file, as xbmhost would be given it`, "options");
  }
  return value;
}

function outputOf(options) {
  return fileName(options.output, "output", "image.xbm");
}

function convertOpened(c, picture, options) {
  const words = optionWords(options);
  const output = outputOf(options);
  const text = new TextEncoder().encode(words.map((w) => w + "\0").join(""));
  const wordsAt = place(c, text);
  let outputAt = 0;
  try {
    outputAt = placeString(c, output);
    const { bytes, width, height, warnings, bits } = take(
      c,
      c._xbmPictureConvert(picture, wordsAt, text.length, outputAt),
    );
    return { xbm: bytes, width, height, warnings, bits };
  } finally {
    c._free(wordsAt);
    if (outputAt !== 0) c._free(outputAt);
  }
}

// name: the input's file name, or undefined.
function openIn(c, bytes, name) {
  const at = place(c, bytes);
  let nameAt = 0;
  try {
    nameAt = name === undefined ? 0 : placeString(c, name);
  } catch (error) {
    c._free(at);
    throw error;
  }
  const picture = c._xbmPictureOpen(at, bytes.length, nameAt);
  if (nameAt !== 0) c._free(nameAt);
  if (picture === 0) throw refusal("not enough memory for the picture", "picture");
  return picture;
}

export async function convert(bytes, options = {}) {
  const input = bytesOf(bytes);
  checkOptions(options);
  const name = fileName(options.input, "input", undefined);
  return run((c) => {
    const picture = openIn(c, input, name);
    try {
      return convertOpened(c, picture, options);
    } finally {
      c._xbmPictureClose(picture);
    }
  });
}

// A picture dropped without close() is let go when it is collected: its
// bytes and decoded pixels live in the instance, which JavaScript's
// collector does not see.
const dropped = new FinalizationRegistry(release);

// held: { at, owner }, the picture's address and its instance's generation.
function release(held) {
  if (held.at !== 0 && core !== null && held.owner === generations.get(core)) core._xbmPictureClose(held.at);
  held.at = 0;
  held.owner = 0;
}

// The picture decoded once: a later convert with other options runs only the
// steps after decoding (decoding again only for what depends on them: a JPEG
// decoded smaller for a small size, transparency over another background).
export async function openPicture(bytes, settings = {}) {
  const source = bytesOf(bytes);
  checkOptions(settings);
  const inputName = fileName(settings.input, "input", undefined);
  const held = { at: 0, owner: 0 };
  let closed = false;
  const reopen = (c) => {
    held.at = openIn(c, source, inputName);
    held.owner = generations.get(c);
    return take(c, c._xbmPictureRead(held.at));
  };
  // A picture that cannot be read is let go with its refusal.
  const { width, height, warnings } = await run((c) => {
    try {
      return reopen(c);
    } catch (error) {
      release(held);
      throw error;
    }
  });
  const opened = {
    kind: kind(source),
    width,
    height,
    warnings,
    async convert(options = {}) {
      checkOptions(options);
      const converting = run((c) => {
        if (closed) throw new Error("the picture was closed");
        // An instance that was replaced lost the picture: it is handed over again.
        if (held.owner !== generations.get(c)) reopen(c);
        return convertOpened(c, held.at, options);
      });
      // The picture is kept while a conversion of it runs.
      return converting.finally(() => void opened);
    },
    // The picture as the last conversion shaped it, before its tone.
    async shaped() {
      const levels = run((c) => {
        if (closed) throw new Error("the picture was closed");
        if (held.owner !== generations.get(c)) throw new Error("the picture is not converted yet");
        const { bytes, width, height } = take(c, c._xbmPictureShaped(held.at));
        return { width, height, levels: bytes };
      });
      return levels.finally(() => void opened);
    },
    close() {
      dropped.unregister(held);
      release(held);
      closed = true;
    },
  };
  dropped.register(opened, held, held);
  return opened;
}

function loadAs(xbmBytes, format) {
  const input = bytesOf(xbmBytes);
  return run((c) => {
    const at = place(c, input);
    let formatAt = 0;
    try {
      formatAt = placeString(c, format);
      return take(c, c._xbmLoad(at, input.length, formatAt));
    } finally {
      c._free(at);
      if (formatAt !== 0) c._free(formatAt);
    }
  });
}

export async function load(xbmBytes, { format } = {}) {
  if (format !== undefined && typeof format !== "string") {
    throw new TypeError(`format must be "png" or "pbm", not ${typeName(format)}`);
  }
  const answer = await loadAs(xbmBytes, String(format ?? ""));
  return answer.bytes;
}

export async function pixels(xbmBytes) {
  const { width, height, bits } = await loadAs(xbmBytes, "rows");
  return { width, height, bits };
}

// What the bytes are, as xbmhost tells them (an XBM file is one the module
// reads); null for anything the converter does not read.
export function kind(bytes) {
  const input = bytesOf(bytes);
  if (core === null) throw new Error("the converter is starting again; ask once more");
  const at = place(core, input);
  try {
    return KINDS[core._xbmKind(at, input.length)] ?? null;
  } finally {
    core._free(at);
  }
}

await startCore();

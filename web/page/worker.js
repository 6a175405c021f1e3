// The converter's side of the page: it holds the picture decoded once and
// answers one request at a time, in the order they came. The page replaces
// the import's specifier with the module's own text as a data: URL.
//
// The module is loaded with import(), not an import statement: a module
// worker runs none of its own code before its imports are ready, and a
// message that comes before it has a handler is lost.
const loading = import("./xbmfilter.mjs");
let xbm = null;

let picture = null; // the last picture opened; each conversion starts from it
let queue = Promise.resolve();

self.onmessage = (event) => {
  queue = queue.then(() => answer(event.data));
};

async function answer(request) {
  try {
    xbm = await loading;
    const { reply, transfer } = await HANDLERS[request.kind](request);
    self.postMessage({ id: request.id, ok: true, ...reply }, transfer);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    self.postMessage({ id: request.id, ok: false, message });
  }
}

const HANDLERS = {
  // An XBM is shown as it is; any other picture is decoded for the
  // conversions to come.
  async open({ file, name }) {
    if (picture !== null) picture.close();
    picture = null;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      throw new Error(`the file cannot be read (${error.message})`);
    }
    if (xbm.kind(bytes) === "xbm" || /\.xbm$/i.test(name)) {
      const pixels = await pixelsOf(bytes);
      return { reply: { kind: "xbm", xbm: bytes, ...pixels }, transfer: [pixels.bits.buffer] };
    }
    const opened = await xbm.openPicture(bytes);
    picture = opened;
    return { reply: { kind: opened.kind, width: opened.width, height: opened.height }, transfer: [] };
  },

  async convert({ options }) {
    if (picture === null) throw new Error("no picture is open");
    const result = await picture.convert(options);
    const pixels = await pixelsOf(result.xbm);
    return {
      reply: { xbm: result.xbm, warnings: result.warnings, ...pixels },
      transfer: [...ownBuffer(result.xbm), pixels.bits.buffer],
    };
  },

  async png({ xbm: bytes }) {
    const png = await xbm.load(bytes, { format: "png" });
    return { reply: { png }, transfer: ownBuffer(png) };
  },
};

// A view that is its buffer's whole can be handed over without a copy; a
// view into a larger buffer (the module's memory) cannot.
function ownBuffer(view) {
  return view.byteOffset === 0 && view.byteLength === view.buffer.byteLength ? [view.buffer] : [];
}

// The XBM's pixels as the module reads them back: its PBM's rows, a set bit
// black, the first pixel of a byte in its high bit.
async function pixelsOf(xbmBytes) {
  const pbm = await xbm.load(xbmBytes, { format: "pbm" });
  const header = readPbmHeader(pbm);
  const stride = Math.ceil(header.width / 8);
  const bits = pbm.slice(header.start, header.start + stride * header.height);
  if (bits.length !== stride * header.height) throw new Error("the module's PBM was cut short");
  return { width: header.width, height: header.height, bits };
}

// "P4", the width and the height, separated by white space (with # comments),
// then one white-space byte before the rows.
function readPbmHeader(pbm) {
  let at = 0;
  const isSpace = (c) => c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d || c === 0x0b || c === 0x0c;
  function token() {
    for (;;) {
      while (at < pbm.length && isSpace(pbm[at])) at++;
      if (pbm[at] !== 0x23) break;
      while (at < pbm.length && pbm[at] !== 0x0a) at++;
    }
    const from = at;
    while (at < pbm.length && !isSpace(pbm[at])) at++;
    return String.fromCharCode(...pbm.subarray(from, Math.min(at, from + 12)));
  }
  if (token() !== "P4") throw new Error("the module did not give a PBM");
  const width = Number(token());
  const height = Number(token());
  if (!Number.isInteger(width) || !Number.isInteger(height) || at >= pbm.length)
    throw new Error("the module's PBM header is not readable");
  return { width, height, start: at + 1 };
}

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
      const pixels = await xbm.pixels(bytes);
      return { reply: { kind: "xbm", xbm: bytes, ...pixels }, transfer: [pixels.bits.buffer] };
    }
    const opened = await xbm.openPicture(bytes);
    picture = opened;
    return { reply: { kind: opened.kind, width: opened.width, height: opened.height }, transfer: [] };
  },

  async convert({ options }) {
    if (picture === null) throw new Error("no picture is open");
    const result = await picture.convert(options);
    const { width, height, bits } = result;
    return {
      reply: { xbm: result.xbm, warnings: result.warnings, width, height, bits },
      transfer: [...ownBuffer(result.xbm), bits.buffer],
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

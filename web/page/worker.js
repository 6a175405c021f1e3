// The converter's side of the page: it holds the picture decoded once and
// answers one request at a time, in the order they came. Everything that
// grows with the picture happens here, so that the page's own thread only
// places what it is handed: the preview comes as an ImageBitmap drawn from
// the 1-bit rows, the original as another, placed as the steps place it.
// The page replaces the import's specifier with the module's own text as a
// data: URL.
//
// The module is loaded with import(), not an import statement: a module
// worker runs none of its own code before its imports are ready, and a
// message that comes before it has a handler is lost.
const loading = import("./xbmfilter.mjs");
let xbm = null;

let picture = null; // the last picture opened; each conversion starts from it
let file = null; // its File, for the original
let rows = null; // { width, height, bits } of the last result, for another display
let decoded = null; // { key, bitmap } the browser's decode of the original, at the size last drawn
let queue = Promise.resolve();

// A preview of more pixels than this is drawn reduced, each of its pixels
// the share of set pixels in a square of the result's: 2^24 pixels are
// 64 MiB of colour, for a moment.
const PREVIEW_MOST = 1 << 24;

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
    self.postMessage({ id: request.id, ok: false, message, about: error?.about });
  }
}

const HANDLERS = {
  // An XBM is shown as it is; any other picture is decoded for the
  // conversions to come.
  async open({ file: chosen, name, display }) {
    if (picture !== null) picture.close();
    picture = null;
    rows = null;
    decoded?.bitmap.close();
    decoded = null;
    file = chosen;
    let bytes;
    try {
      bytes = new Uint8Array(await chosen.arrayBuffer());
    } catch (error) {
      throw new Error(`the file cannot be read (${error.message})`);
    }
    if (xbm.kind(bytes) === "xbm" || /\.xbm$/i.test(name)) {
      rows = await xbm.pixels(bytes);
      const preview = await drawRows(rows, display);
      return {
        reply: { kind: "xbm", xbm: bytes, width: rows.width, height: rows.height, ...preview },
        transfer: [preview.image],
      };
    }
    const opened = await xbm.openPicture(bytes, { input: name });
    picture = opened;
    return { reply: { kind: opened.kind, width: opened.width, height: opened.height }, transfer: [] };
  },

  async convert({ options, display }) {
    if (picture === null) throw new Error("no picture is open");
    const result = await picture.convert(options);
    rows = { width: result.width, height: result.height, bits: result.bits };
    const preview = await drawRows(rows, display);
    return {
      reply: { xbm: result.xbm, width: result.width, height: result.height, warnings: result.warnings, ...preview },
      transfer: [...ownBuffer(result.xbm), preview.image],
    };
  },

  // The last result again, in other colours.
  async draw({ display }) {
    if (rows === null) throw new Error("nothing to draw");
    const preview = await drawRows(rows, display);
    return { reply: preview, transfer: [preview.image] };
  },

  // The original as the browser decodes it, placed as the steps place it;
  // for a kind the browser does not read, the converter's own picture as
  // the last conversion shaped it, in grey.
  async original({ place }) {
    let image;
    try {
      image = await drawOriginal(place);
    } catch (error) {
      if (!error.unread || picture === null) throw error;
      image = await drawLevels(await picture.shaped(), place.reduction);
    }
    return { reply: { image }, transfer: [image] };
  },

  // Which of these boolean options the converter takes: a 1 x 1 PBM
  // converted with each.
  async options({ names }) {
    const known = {};
    const dot = new TextEncoder().encode("P1\n1 1\n0\n");
    for (const name of names) {
      try {
        await xbm.convert(dot, { [name]: true });
        known[name] = true;
      } catch (error) {
        if (!/unknown option/.test(error.message)) throw error;
        known[name] = false;
      }
    }
    return { reply: { known }, transfer: [] };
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

// ---- the preview ----------------------------------------------------------------

// How much smaller than the result its preview is drawn: 1, or the side of
// the squares of result pixels that make one preview pixel.
function reductionOf(width, height) {
  const area = width * height;
  return area <= PREVIEW_MOST ? 1 : Math.ceil(Math.sqrt(area / PREVIEW_MOST));
}

// display: { set, clear, top: { rows, set } or null }, colours as [r, g, b];
// `top` gives the first rows another lit colour, as two-colour OLEDs have.
async function drawRows({ width, height, bits }, display) {
  const k = reductionOf(width, height);
  const w = Math.ceil(width / k);
  const h = Math.ceil(height / k);
  const pixels = new Uint32Array(Math.max(1, w * h));
  const word = ([r, g, b]) => (r | (g << 8) | (b << 16) | (255 << 24)) >>> 0; // RGBA in memory
  const clear = word(display.clear);
  const setFor = (y) => word(display.top !== null && y < display.top.rows ? display.top.set : display.set);
  const stride = (width + 7) >> 3;
  if (k === 1) {
    for (let y = 0; y < height; y++) {
      const set = setFor(y);
      const row = y * stride;
      let at = y * width;
      for (let x = 0; x < width; x += 8) {
        const byte = bits[row + (x >> 3)];
        const end = Math.min(8, width - x);
        for (let i = 0; i < end; i++) pixels[at++] = (byte << i) & 0x80 ? set : clear;
      }
    }
  } else {
    const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
    const count = new Uint32Array(w);
    for (let py = 0; py < h; py++) {
      count.fill(0);
      const last = Math.min(height, (py + 1) * k);
      for (let y = py * k; y < last; y++) {
        const row = y * stride;
        for (let i = 0; i < stride; i++) {
          const byte = bits[row + i];
          if (byte === 0) continue;
          for (let b = 0; b < 8; b++) if ((byte << b) & 0x80) count[((i << 3) + b) / k | 0]++;
        }
      }
      const lit = py * k < (display.top?.rows ?? 0) ? display.top.set : display.set;
      const rowsIn = last - py * k;
      for (let px = 0; px < w; px++) {
        const across = Math.min(width, (px + 1) * k) - px * k;
        pixels[py * w + px] = word(mix(display.clear, lit, count[px] / (across * rowsIn)));
      }
    }
  }
  const image = await createImageBitmap(new ImageData(new Uint8ClampedArray(pixels.buffer), Math.max(1, w), Math.max(1, h)));
  return { image, reduction: k };
}

// ---- the original ---------------------------------------------------------------

// Grey levels, a byte a pixel, as a bitmap; every k-th pixel of every k-th
// row for a preview drawn reduced.
async function drawLevels({ width, height, levels }, k) {
  const w = Math.max(1, Math.ceil(width / k));
  const h = Math.max(1, Math.ceil(height / k));
  const pixels = new Uint32Array(w * h);
  for (let y = 0; y < h; y++) {
    const row = y * k * width;
    for (let x = 0; x < w; x++) pixels[y * w + x] = (levels[row + x * k] * 0x010101) | 0xff000000;
  }
  return createImageBitmap(new ImageData(new Uint8ClampedArray(pixels.buffer), w, h));
}

// place: where the steps put the picture in the result (page.js placeOf):
// { width, height } the result, { left, top, innerWidth, innerHeight } the
// picture inside its bars, rotate (0, 90, 180, 270 clockwise), flip ("",
// "h", "v"), background (a CSS colour), orientation ("from-image" or
// "none"), reduction (as the preview's). Drawn by the browser's own
// decoder, at the preview's scale.
async function drawOriginal(place) {
  if (file === null) throw new Error("no picture is open");
  const k = place.reduction;
  const turned = place.rotate === 90 || place.rotate === 270;
  // The decode at the size it is drawn, in the file's own orientation.
  const innerW = Math.max(1, Math.round(place.innerWidth / k));
  const innerH = Math.max(1, Math.round(place.innerHeight / k));
  const sourceW = turned ? innerH : innerW;
  const sourceH = turned ? innerW : innerH;
  const key = `${sourceW}x${sourceH}:${place.orientation}`;
  if (decoded?.key !== key) {
    decoded?.bitmap.close();
    decoded = null;
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, {
        imageOrientation: place.orientation,
        resizeWidth: sourceW,
        resizeHeight: sourceH,
        resizeQuality: "high",
      });
    } catch {
      throw Object.assign(new Error("the browser does not read this kind of picture"), { unread: true });
    }
    decoded = { key, bitmap };
  }
  const canvas = new OffscreenCanvas(Math.max(1, Math.ceil(place.width / k)), Math.max(1, Math.ceil(place.height / k)));
  const context = canvas.getContext("2d");
  context.fillStyle = place.background;
  context.fillRect(0, 0, canvas.width, canvas.height);
  // The steps' order: turned, then mirrored, then set in its place.
  context.translate(place.left / k, place.top / k);
  context.scale(place.innerWidth / k / innerW, place.innerHeight / k / innerH);
  if (place.flip === "h") context.transform(-1, 0, 0, 1, innerW, 0);
  if (place.flip === "v") context.transform(1, 0, 0, -1, 0, innerH);
  if (place.rotate === 90) context.transform(0, 1, -1, 0, innerW, 0);
  if (place.rotate === 180) context.transform(-1, 0, 0, -1, innerW, innerH);
  if (place.rotate === 270) context.transform(0, -1, 1, 0, 0, innerH);
  context.drawImage(decoded.bitmap, 0, 0);
  return canvas.transferToImageBitmap();
}

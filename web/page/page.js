"use strict";
// The page: its controls become the converter's options, a Worker converts,
// and the newest settings win. The page's state is in one object.

const $ = (id) => document.getElementById(id);

const state = {
  picture: null,  // { name, base, file } of the file chosen last
  opened: null,   // the picture the worker holds decoded, or null
  result: null,   // { xbm, width, height, warnings, reduction, options } shown now
  settings: "{}", // the options last asked for, as JSON
  running: false, // a refresh is under way
  again: false,   // something changed during it: go round once more
  shown: 0,       // results and refusals shown so far (data-shown on #result)
  zoom: null,     // screen pixels per result pixel; null: fit the box
  part: 0,        // the part of a long text shown
  original: null, // the place the original was last drawn for, as JSON
  known: {},      // options newer than some builds of the converter: whether this one takes each
};

// Set bits and clear bits in the preview, as [r, g, b]: paper, and the lit
// pixels of common displays on their dark glass. A yellow-blue OLED (the
// two-colour 128 x 64 modules) has its first 16 rows yellow.
const DISPLAYS = {
  paper: { set: [0, 0, 0], clear: [255, 255, 255], top: null },
  white: { set: [236, 242, 248], clear: [14, 16, 20], top: null },
  blue: { set: [70, 170, 255], clear: [10, 14, 24], top: null },
  "yellow-blue": { set: [70, 170, 255], clear: [10, 14, 24], top: { rows: 16, set: [255, 214, 40] } },
};
const DEFAULT_THRESHOLD = 128;
// Zoom steps: four to a doubling, from 1/256 to 32 screen pixels a pixel.
const ZOOMS = Array.from({ length: 53 }, (_, i) => 2 ** ((i - 32) / 4));
// A text longer than this is shown a part at a time, each part ending at a
// line's end: the browser lays out a part quickly, and a whole text of
// hundreds of megabytes not at all. Copy and Download give all of it.
const TEXT_WHOLE_MOST = 1 << 20;
const TEXT_PART = 1 << 18;

// ---- the worker -------------------------------------------------------------

let worker = null;
let nextId = 1;
const waiting = new Map(); // request id -> { resolve, reject }

// From file:// Chromium refuses a module Worker made from a Blob but takes
// one made from a data: URL, which a static server's page may make too.
function startWorker() {
  const api = $("api-source").textContent;
  const source = $("worker-source").textContent;
  const specifier = '"./xbmfilter.mjs"';
  if (!source.includes(specifier)) throw new Error("the worker's source does not import the module");
  const text = source.replace(specifier, JSON.stringify(dataUrl(api)));
  const started = new Worker(dataUrl(text), { type: "module", name: "xbmfilter" });
  started.onmessage = (event) => {
    const request = waiting.get(event.data.id);
    if (request === undefined) return;
    waiting.delete(event.data.id);
    if (event.data.ok) request.resolve(event.data);
    else request.reject(Object.assign(new Error(event.data.message), { about: event.data.about }));
  };
  started.onerror = (event) => {
    event.preventDefault();
    workerDied(started, event.message || "it could not run");
  };
  started.onmessageerror = () => workerDied(started, "a message could not be read");
  return started;
}

function dataUrl(text) {
  return "data:text/javascript;charset=utf-8," + encodeURIComponent(text);
}

// A worker that failed is dropped with what it was doing; the next request
// starts a new one, which has to decode the picture again.
function workerDied(which, reason) {
  if (which !== worker) return;
  worker.terminate();
  worker = null;
  state.opened = null;
  const failed = [...waiting.values()];
  waiting.clear();
  for (const request of failed) {
    const error = new Error(`the converter stopped (${reason}); change a setting or choose the picture again`);
    error.stopped = true;
    request.reject(error);
  }
}

function call(request) {
  if (worker === null) worker = startWorker();
  return new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    worker.postMessage({ ...request, id });
  });
}

// ---- the options --------------------------------------------------------------

// The converter's options as the controls give them, only those changed from
// the defaults, so that an untouched page converts as `xbmhost convert` does.
function readOptions() {
  const options = {};
  const name = $("name").value.trim();
  if (name !== "") options.name = name;
  const background = $("background").value;
  if (background === "black") options.background = "black";
  if (background === "colour") options.background = $("background-colour").value;
  if (state.known.keepOrientation && $("keep-orientation").checked) options.keepOrientation = true;
  if ($("rotate").value !== "") options.rotate = Number($("rotate").value);
  if ($("flip").value !== "") options.flip = $("flip").value;
  const resize = resizeText();
  if (resize !== "") options.resize = resize;
  const gamma = $("gamma").value.trim();
  if (gamma !== "" && Number(gamma) !== 1) options.gamma = gamma;
  const dither = $("dither").value;
  if (dither !== "none") {
    options.dither = dither;
  } else if ($("threshold-auto").checked) {
    options.threshold = "auto";
  } else if (Number($("threshold-number").value) !== DEFAULT_THRESHOLD) {
    options.threshold = $("threshold-number").value.trim();
  }
  if ($("invert").checked) options.invert = true;
  if ($("descending").checked) options.descending = true;
  if (state.known.progmem && $("progmem").checked) options.progmem = true;
  return options;
}

function resizeText() {
  const w = $("width").value.trim();
  const h = $("height").value.trim();
  switch ($("resize").value) {
    case "fit": return `${w}x${h}`;
    case "exact": return `${w}x${h}!`;
    case "width": return `${w}x`;
    case "height": return `x${h}`;
    default: return "";
  }
}

// Which controls apply with the others as they are.
function updateControls() {
  const mode = $("resize").value;
  $("width").disabled = mode === "" || mode === "height";
  $("height").disabled = mode === "" || mode === "width";
  $("background-colour").disabled = $("background").value !== "colour";
  const dithering = $("dither").value !== "none";
  $("threshold-auto").disabled = dithering;
  $("threshold").disabled = dithering || $("threshold-auto").checked;
  $("threshold-number").disabled = $("threshold").disabled;
  $("steps").disabled = state.opened?.kind === "xbm";
}

// The same conversion on the command line, for a build script.
function commandLine(options, picture) {
  const words = ["xbmhost", "convert"];
  for (const [key, value] of Object.entries(options)) {
    const flag = "--" + key.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());
    words.push(flag);
    if (value !== true) words.push(String(value));
  }
  words.push(picture.name, picture.base + ".xbm");
  return words.map(shellWord).join(" ");
}

function shellWord(word) {
  return /^[A-Za-z0-9_@%+=:,./-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
}

// ---- converting ---------------------------------------------------------------

async function refresh() {
  if (state.running) {
    state.again = true;
    return;
  }
  state.running = true;
  $("result").setAttribute("aria-busy", "true");
  try {
    do {
      state.again = false;
      await step();
    } while (state.again);
  } finally {
    state.running = false;
    $("result").setAttribute("aria-busy", "false");
  }
}

// Decodes the picture if the worker does not hold it yet, then converts it
// with the controls as they are now. A newer picture makes this one's
// answers stale: they are dropped and the loop goes round again.
async function step() {
  const picture = state.picture;
  if (picture === null || picture.refused) return;
  const started = performance.now();
  try {
    if (state.opened !== picture.info) {
      const shownAs = $("display").value;
      const info = await call({ kind: "open", file: picture.file, name: picture.name, display: DISPLAYS[shownAs] });
      if (state.picture !== picture) return;
      info.display = shownAs;
      picture.info = info;
      state.opened = info;
      describePicture(picture);
      updateControls();
    }
    if (picture.info.kind === "xbm") {
      // The first preview came with the file; another is drawn again.
      const shownAs = picture.info.image === undefined ? $("display").value : picture.info.display;
      const image = picture.info.image ?? (await call({ kind: "draw", display: DISPLAYS[shownAs] })).image;
      delete picture.info.image;
      if (state.picture !== picture) return;
      show({ ...picture.info, image, options: null, display: shownAs }, performance.now() - started);
      return;
    }
    const options = readOptions();
    $("command").textContent = commandLine(options, picture);
    const shownAs = $("display").value;
    const result = await call({
      kind: "convert",
      options: { ...options, output: picture.base + ".xbm" },
      display: DISPLAYS[shownAs],
    });
    if (state.picture !== picture) return;
    show({ ...result, options, display: shownAs }, performance.now() - started);
    await drawOriginal();
  } catch (error) {
    if (state.picture !== picture) return;
    // As xbmhost says it: what is wrong with the picture after its file's
    // name (the output's, for the output), a setting it does not take on
    // its own.
    if (picture.info !== undefined) {
      const subject = { picture: picture.name, output: picture.base + ".xbm" }[error.about];
      refuse(subject === undefined ? error.message : `${subject}: ${error.message}`);
      return;
    }
    if (!error.stopped) {
      picture.refused = true;
      $("picture-info").textContent = `${picture.name}: refused`;
    }
    refuse(`${picture.name}: ${error.message}`);
  }
}

function describePicture(picture) {
  const info = picture.info;
  const what = info.kind === "xbm" ? "an XBM file, shown as it is" : `${info.kind.toUpperCase()}`;
  $("picture-info").textContent =
    `${picture.name}: ${info.width} × ${info.height}, ${what} (${picture.file.size.toLocaleString("en")} bytes)`;
}

const count = (n) => n.toLocaleString("en");

function show(result, milliseconds) {
  const image = result.image;
  delete result.image;
  state.result = result;
  state.part = 0;
  state.original = null;
  $("message").textContent = "";
  showText();
  // What the device stores: a bit a pixel, each row whole bytes.
  const bitmapBytes = Math.ceil(result.width / 8) * result.height;
  $("result-info").textContent =
    `${result.width} × ${result.height}: ${count(bitmapBytes)} bytes of bitmap, ` +
    `${count(result.xbm.length)} bytes of C text` +
    (state.picture.info.kind === "xbm" ? "" : `, converted in ${Math.round(milliseconds)} ms`) +
    (result.reduction > 1 ? `; the preview is drawn at 1/${result.reduction}` : "") +
    // What xbmhost would warn of, such as a GIF's later frames left out.
    (result.warnings ?? []).map((line) => `. Warning: ${line}`).join("");
  placeImage($("preview"), image);
  $("preview").dataset.display = result.display;
  if (result.display !== $("display").value) redraw(); // changed while it was converted
  showOriginalState();
  layout();
  for (const id of ["copy", "download", "download-png"]) $(id).disabled = false;
  markShown();
}

function refuse(message) {
  state.result = null;
  state.original = null;
  $("message").textContent = message;
  showText();
  $("result-info").textContent = "";
  placeImage($("preview"), null);
  placeImage($("original"), null);
  showOriginalState();
  layout();
  for (const id of ["copy", "download", "download-png"]) $(id).disabled = true;
  markShown();
}

function markShown() {
  state.shown += 1;
  $("result").dataset.shown = String(state.shown);
}

// ---- the text -------------------------------------------------------------------

// The part of the text that starts at or after `at`, at a line's start (or
// at `at` itself in a line longer than a part).
function lineStartFrom(xbm, at) {
  if (at <= 0) return 0;
  if (at >= xbm.length) return xbm.length;
  // Looked for within a part's length only: a text without line ends is
  // not scanned to its end on this thread.
  const end = xbm.subarray(at - 1, at + TEXT_PART).indexOf(0x0a);
  return end < 0 ? at : at + end;
}

function showText() {
  const xbm = state.result?.xbm;
  const text = $("text");
  if (xbm === undefined) {
    text.value = "";
    $("parts").hidden = true;
    return;
  }
  if (xbm.length <= TEXT_WHOLE_MOST) {
    text.value = new TextDecoder().decode(xbm);
    $("parts").hidden = true;
    return;
  }
  const parts = Math.ceil(xbm.length / TEXT_PART);
  state.part = Math.max(0, Math.min(parts - 1, state.part));
  const from = lineStartFrom(xbm, state.part * TEXT_PART);
  const to = lineStartFrom(xbm, (state.part + 1) * TEXT_PART);
  text.value = new TextDecoder().decode(xbm.subarray(from, to));
  text.scrollTop = 0;
  $("part-info").textContent =
    `Part ${count(state.part + 1)} of ${count(parts)} (bytes ${count(from + 1)}–${count(to)} of ${count(xbm.length)}); ` +
    "Copy and Download take the whole text.";
  $("part-previous").disabled = state.part === 0;
  $("part-next").disabled = state.part === parts - 1;
  $("parts").hidden = false;
}

function turnPart(by) {
  state.part += by;
  showText();
}

// ---- the preview --------------------------------------------------------------

// The canvas holds the worker's bitmap: one pixel a result pixel, or one a
// square of them for a preview drawn reduced. The zoom only scales it on
// screen.
function placeImage(canvas, image) {
  const context = canvas.getContext("bitmaprenderer");
  canvas.width = image?.width ?? 0;
  canvas.height = image?.height ?? 0;
  context.transferFromImageBitmap(image);
}

// The zoom that shows the whole of what is shown inside the box: whole
// steps from 1× up (so that every pixel is as wide as the next), any
// fraction below.
function fitZoom() {
  const result = state.result;
  if (result === null) return 1;
  const box = $("preview-box");
  const style = getComputedStyle(box);
  const across = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const down = box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  const side = compareMode() === "side";
  const gap = side ? 16 : 0;
  const wide = side ? 2 * result.width : result.width;
  const fit = Math.min((across - gap) / wide, down / result.height, 16);
  return fit >= 1 ? Math.floor(fit) : Math.max(ZOOMS[0], fit);
}

function zoomNow() {
  return state.zoom ?? fitZoom();
}

function compareMode() {
  return state.result === null || state.opened?.kind === "xbm" ? "result" : $("compare").value;
}

// Sizes and places the canvases for the zoom and the comparison chosen.
function layout() {
  const result = state.result;
  const stage = $("stage");
  const mode = compareMode();
  const zoom = zoomNow();
  stage.className = "stage" + (mode === "result" ? "" : " " + mode) + (zoom >= 1 ? " pixels" : "");
  $("split-row").hidden = mode !== "split";
  $("original").hidden = mode === "result";
  $("zoom-level").textContent = (state.zoom === null ? "fit " : "") + zoomText(zoom);
  $("zoom-out").disabled = result === null || zoom <= ZOOMS[0];
  $("zoom-in").disabled = result === null || zoom >= ZOOMS[ZOOMS.length - 1];
  if (result === null) {
    stage.style.width = stage.style.height = "";
    return;
  }
  const width = `${result.width * zoom}px`;
  const height = `${result.height * zoom}px`;
  for (const canvas of [$("preview"), $("original")]) {
    canvas.style.width = width;
    canvas.style.height = height;
  }
  stage.style.width = mode === "side" ? "" : width;
  stage.style.height = mode === "side" ? "" : height;
  const split = Number($("split").value);
  stage.style.setProperty("--split", `${split}%`);
  $("original").style.clipPath = mode === "split" ? `inset(0 ${100 - split}% 0 0)` : "";
  $("preview").setAttribute("aria-label",
    `Preview of the XBM, ${result.width} × ${result.height}, at ${zoomText(zoom)}`);
}

function zoomText(zoom) {
  const percent = zoom * 100;
  return `${percent >= 10 ? Math.round(percent) : percent.toFixed(1)}%`;
}

// To `zoom`, keeping the point under (clientX, clientY), or the box's
// middle, where it was.
function zoomTo(zoom, clientX, clientY) {
  if (state.result === null) return;
  const box = $("preview-box");
  const before = zoomNow();
  const frame = box.getBoundingClientRect();
  const x = (clientX ?? frame.left + box.clientWidth / 2) - frame.left;
  const y = (clientY ?? frame.top + box.clientHeight / 2) - frame.top;
  const stage = $("stage").getBoundingClientRect();
  const px = (x + frame.left - stage.left) / before;
  const py = (y + frame.top - stage.top) / before;
  state.zoom = Math.max(ZOOMS[0], Math.min(ZOOMS[ZOOMS.length - 1], zoom));
  layout();
  const after = $("stage").getBoundingClientRect();
  box.scrollLeft += after.left - frame.left + px * state.zoom - x;
  box.scrollTop += after.top - frame.top + py * state.zoom - y;
}

// One step in (+1) or out (-1) from the zoom shown, fit included.
function zoomStep(by, clientX, clientY) {
  const now = zoomNow();
  const next = by > 0 ? ZOOMS.find((z) => z > now * 1.001) : ZOOMS.findLast((z) => z < now / 1.001);
  if (next !== undefined) zoomTo(next, clientX, clientY);
}

function zoomFit() {
  state.zoom = null;
  layout();
}

// The wheel steps the zoom; a pinch on a touchpad comes as a wheel with
// Ctrl, in small amounts, and scales smoothly. Pointers: one drags the
// picture, two pinch.
function setUpZoom() {
  const box = $("preview-box");
  let wheelRest = 0;
  box.addEventListener("wheel", (event) => {
    if (state.result === null) return;
    event.preventDefault();
    if (event.ctrlKey) {
      zoomTo(zoomNow() * Math.exp(-event.deltaY / 100), event.clientX, event.clientY);
      return;
    }
    // A line or a page of a wheel, or 100 pixels of a smooth one, is a step.
    wheelRest += event.deltaMode === 0 ? event.deltaY / 100 : Math.sign(event.deltaY);
    while (Math.abs(wheelRest) >= 1 - 1e-9) {
      zoomStep(wheelRest < 0 ? 1 : -1, event.clientX, event.clientY);
      wheelRest -= Math.sign(wheelRest);
    }
  }, { passive: false });
  const pointers = new Map();
  let pinch = null;
  box.addEventListener("pointerdown", (event) => {
    if (state.result === null || event.button !== 0) return;
    try {
      box.setPointerCapture(event.pointerId); // the drag goes on outside the box
    } catch {
      // a pointer the browser does not know as active (one made by a script)
    }
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    box.classList.add("panning");
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y), zoom: zoomNow() };
    }
  });
  box.addEventListener("pointermove", (event) => {
    const last = pointers.get(event.pointerId);
    if (last === undefined) return;
    const now = { x: event.clientX, y: event.clientY };
    pointers.set(event.pointerId, now);
    if (pointers.size === 1) {
      box.scrollLeft -= now.x - last.x;
      box.scrollTop -= now.y - last.y;
    } else if (pinch !== null && pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const distance = Math.hypot(a.x - b.x, a.y - b.y);
      if (pinch.distance > 0) zoomTo(pinch.zoom * (distance / pinch.distance), (a.x + b.x) / 2, (a.y + b.y) / 2);
    }
  });
  const up = (event) => {
    pointers.delete(event.pointerId);
    if (pointers.size < 2) pinch = null;
    if (pointers.size === 0) box.classList.remove("panning");
  };
  // Arrow keys scroll the focused box as the browser does; these zoom.
  box.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const zoom = { "+": 1, "=": 1, "-": -1, "_": -1 }[event.key];
    if (zoom !== undefined) zoomStep(zoom);
    else if (event.key === "0") zoomFit();
    else return;
    event.preventDefault();
  });
  box.addEventListener("pointerup", up);
  box.addEventListener("pointercancel", up);
  $("zoom-in").addEventListener("click", () => zoomStep(1));
  $("zoom-out").addEventListener("click", () => zoomStep(-1));
  $("zoom-fit").addEventListener("click", zoomFit);
  $("zoom-one").addEventListener("click", () => zoomTo(1));
  $("split").addEventListener("input", layout);
  $("compare").addEventListener("change", async () => {
    layout();
    await drawOriginal();
  });
  $("display").addEventListener("change", redraw);
  window.addEventListener("resize", () => { if (state.zoom === null) layout(); });
}

// The result in the colours chosen, drawn again by the worker from the
// rows of the last conversion. The worker answers in order: when this
// answer comes, the result shown is the one it drew.
async function redraw() {
  if (state.result === null) return;
  const chosen = $("display").value;
  try {
    const answer = await call({ kind: "draw", display: DISPLAYS[chosen] });
    if (state.result === null) {
      answer.image.close();
      return;
    }
    placeImage($("preview"), answer.image);
    $("preview").dataset.display = state.result.display = chosen;
  } catch (error) {
    if (state.result !== null) $("message").textContent = error.message;
  }
}

// ---- the original ---------------------------------------------------------------

// Where the converter's steps put the picture in the result: turned,
// mirrored, then resized into its box (inside bars for a fit of another
// shape), as xbmhost's steps do.
function placeOf(info, options) {
  const rotate = Number(options.rotate ?? 0);
  const turned = rotate === 90 || rotate === 270;
  const w = turned ? info.height : info.width;
  const h = turned ? info.width : info.height;
  // a * b / c rounded, at least 1, as the converter keeps sides in proportion.
  const scaled = (a, b, c) => Math.max(1, Math.floor((2 * a * b + c) / (2 * c)));
  let boxW = w, boxH = h, innerW = w, innerH = h;
  const resize = /^(\d*)x(\d*)(!?)$/.exec(options.resize ?? "");
  if (resize !== null) {
    const askedW = Number(resize[1] || 0), askedH = Number(resize[2] || 0);
    boxW = askedW || scaled(w, askedH, h);
    boxH = askedH || scaled(h, askedW, w);
    innerW = boxW;
    innerH = boxH;
    if (resize[3] === "" && askedW > 0 && askedH > 0) {
      if (w * boxH > h * boxW) innerH = scaled(h, boxW, w);
      else innerW = scaled(w, boxH, h);
    }
  }
  const background = options.background ?? "white";
  return {
    width: boxW, height: boxH,
    left: Math.floor((boxW - innerW) / 2), top: Math.floor((boxH - innerH) / 2),
    innerWidth: innerW, innerHeight: innerH,
    rotate, flip: options.flip ?? "",
    background: /^#[0-9a-f]{6}$/i.test(background) || background === "black" ? background : "white",
    orientation: options.keepOrientation ? "none" : "from-image",
  };
}

// The original beside or under the result, when the comparison asks for it
// and the steps moved it since it was drawn.
async function drawOriginal() {
  const result = state.result;
  const info = state.opened;
  if (result === null || result.options === null || compareMode() === "result") return;
  const place = { ...placeOf(info, result.options), reduction: result.reduction };
  if (place.width !== result.width || place.height !== result.height) return; // not placed as the converter did
  const key = JSON.stringify(place);
  if (state.original === key) return;
  state.original = key;
  try {
    const answer = await call({ kind: "original", place });
    if (state.result !== result) {
      answer.image.close();
      return;
    }
    placeImage($("original"), answer.image);
    $("original-info").hidden = true;
  } catch (error) {
    if (state.result !== result) return;
    placeImage($("original"), null);
    $("original-info").textContent = error.message;
    $("original-info").hidden = false;
  }
  $("original").dataset.place = key;
}

function showOriginalState() {
  if (state.result === null || compareMode() === "result") $("original-info").hidden = true;
}

// ---- pictures in --------------------------------------------------------------

// The worker reads the file itself: a File passes to it without a copy.
function take(file) {
  const name = file.name || "image";
  const dot = name.lastIndexOf(".");
  state.picture = { name, base: dot > 0 ? name.slice(0, dot) : name, file };
  state.opened = null;
  $("picture-info").textContent = `${name}: reading…`;
  $("command").textContent = "";
  updateControls();
  refresh();
}

function firstFile(list) {
  return list && list.length > 0 ? list[0] : null;
}

function setUpInput() {
  const drop = $("drop");
  const input = $("file");
  drop.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = firstFile(input.files);
    if (file !== null) take(file);
    input.value = ""; // choosing the same file again is a change too
  });
  // A file dropped anywhere is taken, never opened by the browser in place of the page.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) drop.classList.remove("over");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const file = firstFile(event.dataTransfer.files);
    if (file !== null) take(file);
  });
  document.addEventListener("paste", (event) => {
    const file = firstFile(event.clipboardData.files);
    if (file === null) return; // text pasted into the name stays text
    event.preventDefault();
    take(file);
  });
}

// ---- results out --------------------------------------------------------------

function saveFile(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The text as the file holds it, whole (the textarea may hold a part, and
// its value has line ends made LF where an XBM dropped in may have CRLF).
// As a Blob, the bytes are not made into a string on this thread.
async function copyText() {
  const xbm = state.result.xbm;
  try {
    if (typeof ClipboardItem === "function") {
      await navigator.clipboard.write([new ClipboardItem({ "text/plain": new Blob([xbm], { type: "text/plain" }) })]);
    } else {
      await navigator.clipboard.writeText(new TextDecoder().decode(xbm));
    }
  } catch {
    if (!$("parts").hidden) {
      $("result-info").textContent = "The browser did not let the page copy: download the .xbm instead.";
      return;
    }
    $("text").select();
    if (!document.execCommand("copy")) {
      $("result-info").textContent = "The browser did not let the page copy: select the text and copy it.";
      return;
    }
  }
  $("copy").textContent = "Copied";
  setTimeout(() => { $("copy").textContent = "Copy the C text"; }, 1500);
}

async function savePng() {
  const result = state.result;
  const picture = state.picture;
  try {
    const answer = await call({ kind: "png", xbm: result.xbm });
    saveFile(answer.png, picture.base + ".png", "image/png");
  } catch (error) {
    $("message").textContent = `${picture.base}.png: ${error.message}`;
  }
}

function setUpOutput() {
  $("copy").addEventListener("click", copyText);
  $("download").addEventListener("click", () =>
    saveFile(state.result.xbm, state.picture.base + ".xbm", "image/x-xbitmap"));
  $("download-png").addEventListener("click", savePng);
  $("part-previous").addEventListener("click", () => turnPart(-1));
  $("part-next").addEventListener("click", () => turnPart(1));
}

// ---- the controls -------------------------------------------------------------

// Chromium tells a change of a select with "input" and "change" both, a
// driver's click only with "change": both are heard, and only settings that
// differ from the last asked for make a conversion.
function settingsChanged(event) {
  if (event.target === $("threshold")) $("threshold-number").value = $("threshold").value;
  if (event.target === $("threshold-number")) $("threshold").value = $("threshold-number").value;
  updateControls();
  const settings = JSON.stringify(readOptions());
  if (settings === state.settings) return;
  state.settings = settings;
  refresh();
}

function setUpOptions() {
  const form = $("options");
  form.addEventListener("submit", (event) => event.preventDefault());
  form.addEventListener("input", settingsChanged);
  form.addEventListener("change", settingsChanged);
  $("defaults").addEventListener("click", () => {
    form.reset();
    updateControls();
    state.settings = JSON.stringify(readOptions());
    refresh();
  });
}

// The controls of options that a converter may not take yet show when this
// one takes them.
async function showKnownOptions() {
  try {
    const { known } = await call({ kind: "options", names: ["keepOrientation", "progmem"] });
    state.known = known;
    for (const field of document.querySelectorAll("[data-option]")) field.hidden = !known[field.dataset.option];
    state.settings = JSON.stringify(readOptions());
  } catch {
    // a converter that cannot answer this converts without them
  }
}

setUpInput();
setUpOptions();
setUpOutput();
setUpZoom();
updateControls();
layout();
try {
  worker = startWorker(); // the module compiles while the user picks a picture
  showKnownOptions();
} catch (error) {
  refuse(`The converter cannot start: ${error.message}`);
}

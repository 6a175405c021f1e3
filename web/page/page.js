"use strict";
// The page: its controls become the converter's options, a Worker converts,
// and the newest settings win. The page's state is in one object.

const $ = (id) => document.getElementById(id);

const state = {
  picture: null,  // { name, base, file } of the file chosen last
  opened: null,   // the picture the worker holds decoded, or null
  result: null,   // { xbm, width, height, bits } shown now
  settings: "{}", // the options last asked for, as JSON
  running: false, // a refresh is under way
  again: false,   // something changed during it: go round once more
  shown: 0,       // results and refusals shown so far (data-shown on #result)
};

// Set bits and clear bits in the preview: paper, and a display's lit pixels.
const POLARITY = {
  paper: { set: [0, 0, 0], clear: [255, 255, 255] },
  lit: { set: [214, 236, 255], clear: [12, 16, 22] },
};
const DEFAULT_THRESHOLD = 128;
const LARGEST_PREVIEW_SIDE = 16384; // a canvas larger than this is not drawn by every browser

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
    else request.reject(new Error(event.data.message));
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
  if ($("keep-orientation").checked) options.keepOrientation = true;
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
      const info = await call({ kind: "open", file: picture.file, name: picture.name });
      if (state.picture !== picture) return;
      picture.info = info;
      state.opened = info;
      describePicture(picture);
      updateControls();
    }
    if (picture.info.kind === "xbm") {
      show(picture.info, performance.now() - started);
      return;
    }
    const options = readOptions();
    $("command").textContent = commandLine(options, picture);
    const result = await call({ kind: "convert", options: { ...options, output: picture.base + ".xbm" } });
    if (state.picture !== picture) return;
    show(result, performance.now() - started);
  } catch (error) {
    if (state.picture !== picture) return;
    // As xbmhost says it: a picture it cannot read after the file's name, a
    // setting it does not take on its own.
    if (picture.info !== undefined) {
      refuse(error.message);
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

function show(result, milliseconds) {
  state.result = result;
  $("message").textContent = "";
  $("text").value = new TextDecoder().decode(result.xbm);
  $("result-info").textContent =
    `${result.width} × ${result.height}, ${result.xbm.length.toLocaleString("en")} bytes of C text` +
    (state.picture.info.kind === "xbm" ? "" : `, converted in ${Math.round(milliseconds)} ms`) +
    (previewable(result) ? "" : "; too large to preview") +
    // What xbmhost would warn of, such as a GIF's later frames left out.
    (result.warnings ?? []).map((line) => `. Warning: ${line}`).join("");
  drawPreview();
  for (const id of ["copy", "download", "download-png"]) $(id).disabled = false;
  markShown();
}

function refuse(message) {
  state.result = null;
  $("message").textContent = message;
  $("text").value = "";
  $("result-info").textContent = "";
  drawPreview();
  for (const id of ["copy", "download", "download-png"]) $(id).disabled = true;
  markShown();
}

function markShown() {
  state.shown += 1;
  $("result").dataset.shown = String(state.shown);
}

// ---- the preview --------------------------------------------------------------

// The canvas holds one pixel per XBM pixel; the zoom only scales it on
// screen, so the canvas reads back as the XBM's pixels.
function drawPreview() {
  const canvas = $("preview");
  const result = state.result;
  if (result === null || !previewable(result)) {
    canvas.width = 0;
    canvas.height = 0;
    return;
  }
  const { width, height, bits } = result;
  const colours = POLARITY[$("polarity").value];
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  const image = context.createImageData(width, height);
  const stride = Math.ceil(width / 8);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const set = (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
      const colour = set ? colours.set : colours.clear;
      const at = 4 * (y * width + x);
      image.data[at] = colour[0];
      image.data[at + 1] = colour[1];
      image.data[at + 2] = colour[2];
      image.data[at + 3] = 255;
    }
  }
  context.putImageData(image, 0, 0);
  const zoom = zoomFor(width, height);
  canvas.style.width = `${width * zoom}px`;
  canvas.style.height = `${height * zoom}px`;
  canvas.setAttribute("aria-label", `Preview of the XBM, ${width} × ${height}, at ${zoom}×`);
}

function previewable(result) {
  return result.width <= LARGEST_PREVIEW_SIDE && result.height <= LARGEST_PREVIEW_SIDE;
}

// "fit": the largest whole zoom, up to 16, that keeps the picture inside the box.
function zoomFor(width, height) {
  const chosen = $("zoom").value;
  if (chosen !== "fit") return Number(chosen);
  const box = $("preview-box");
  const across = Math.floor((box.clientWidth - 24) / width);
  const down = Math.floor((window.innerHeight * 0.6 - 24) / height);
  return Math.max(1, Math.min(16, across, down));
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

// The text as the file holds it: the textarea's value has its line ends
// made LF, and an XBM dropped in may have CRLF.
async function copyText() {
  const text = new TextDecoder().decode(state.result.xbm);
  try {
    await navigator.clipboard.writeText(text);
  } catch {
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
  $("zoom").addEventListener("change", drawPreview);
  $("polarity").addEventListener("change", drawPreview);
  window.addEventListener("resize", () => { if ($("zoom").value === "fit") drawPreview(); });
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

setUpInput();
setUpOptions();
setUpOutput();
updateControls();
try {
  worker = startWorker(); // the module compiles while the user picks a picture
} catch (error) {
  refuse(`The converter cannot start: ${error.message}`);
}

// Emscripten's code for node names the CommonJS module's folder, which an ES
// module does not define; the wasm is inside the module, so it is never used.
var __dirname = ".";

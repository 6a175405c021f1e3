// An engine that cannot compile the converter's WebAssembly: the import
// rejects with a sentence that says why when the engine lacks SIMD, and with
// the engine's own message for any other failure. Each case imports the
// module afresh, its compiler replaced by one that refuses.
// usage: node without_simd.mjs XBMFILTER.MJS
import path from "node:path";
import { pathToFileURL } from "node:url";

// The runtime also leaves its own rejection unhandled, which a browser only logs.
process.on("unhandledRejection", (e) => {
  if (!String(e?.message).startsWith("Aborted(")) throw e;
});

const url = pathToFileURL(path.resolve(process.argv[2])).href;
const validate = WebAssembly.validate;
const CASES = [
  ["an engine without SIMD", () => false, "the converter needs WebAssembly SIMD, which this browser does not run " +
    "(Chrome and Edge 91, Firefox 89 and Safari 16.4 run it)"],
  ["another compile failure", validate, "Aborted(CompileError: Compiling function #12 failed: out of memory). " +
    "Build with -s ASSERTIONS=1 for more info."],
];
let failed = 0;
WebAssembly.instantiate = async () => {
  throw new WebAssembly.CompileError("Compiling function #12 failed: out of memory");
};
for (const [i, [what, engineValidate, want]] of CASES.entries()) {
  WebAssembly.validate = engineValidate;
  let have = "no error";
  try {
    await import(`${url}?case=${i}`);
  } catch (e) {
    have = e.message;
  }
  const ok = have === want;
  if (!ok) failed++;
  console.log(ok ? `ok   ${what}` : `FAIL ${what}: have "${have}", want "${want}"`);
}
process.exit(failed === 0 ? 0 : 1);

// Runs the native xbmhost as the node tests compare with it, and the options
// as the API's rule makes them words: { resize: "128x64", invert: true } is
// "--resize=128x64 --invert".
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export function commandWords(options) {
  const words = [];
  for (const [key, value] of Object.entries(options)) {
    if (key === "output" || key === "input" || value === undefined || value === null || value === false) continue;
    const name = key.length === 1 ? `-${key}` : "--" + key.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());
    words.push(value === true ? name : `${name}=${value}`);
  }
  return words;
}

// The line a refusal prints, as the API hands it over: without the file's
// name before it, or for a usage problem without "xbmhost: " and the hint;
// and what it is about, as the API says it: "options" for a usage problem,
// else the file named, "picture" (the input) or "output".
function messageOf(stderr, status, [input, output]) {
  const lines = stderr.split("\n").filter((l) => l !== "" && !l.startsWith("xbmhost: warning: "));
  const line = lines[lines.length - 1] ?? "";
  if (status === 2) {
    return { message: line.replace(/^xbmhost: /, "").replace(/ \(see 'xbmhost help convert'\)$/, ""), about: "options" };
  }
  for (const [name, about] of [[input, "picture"], [output, "output"]]) {
    if (line.startsWith(name + ": ")) return { message: line.slice(name.length + 2), about };
  }
  return { message: line, about: "picture" };
}

// The warnings as the API hands them over: without "xbmhost: warning: IN: ".
function warningsOf(stderr, input) {
  const prefix = `xbmhost: warning: ${input}: `;
  return stderr.split("\n").filter((l) => l.startsWith(prefix)).map((l) => l.slice(prefix.length));
}

// xbmhost convert OPTIONS IN OUT: { bytes, warnings } of OUT, or { message };
// IN named options.input, else inputName.
export function xbmhostConvert(xbmhost, work, inputBytes, options, inputName = options.input ?? "picture") {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const input = path.join(work, inputName);
  fs.writeFileSync(input, inputBytes);
  const output = path.join(work, "out", options.output ?? "image.xbm");
  fs.mkdirSync(path.dirname(output), { recursive: true });
  const run = spawnSync(xbmhost, ["convert", ...commandWords(options), input, output], { encoding: "latin1" });
  if (run.status === 0) return { bytes: new Uint8Array(fs.readFileSync(output)), warnings: warningsOf(run.stderr, input) };
  return { ...messageOf(run.stderr, run.status, [input, output]), status: run.status };
}

// Types of xbmfilter.mjs: xbmhost's conversions in JavaScript.

/** Bytes as a file holds them. */
export type Bytes = ArrayBuffer | ArrayBufferView;

/** What the converter reads, as `kind()` tells it. */
export type PictureKind = "xbm" | "png" | "jpeg" | "gif" | "bmp" | "pbm" | "pgm" | "ppm" | "pam";

/**
 * `xbmhost convert`'s options in camelCase, each made the word
 * `--name=value` (`true`: `--name` alone; `false`, `null` or `undefined`
 * leave it out) and read by xbmhost's own table: the same names, defaults
 * and messages. A value of another type is a TypeError.
 */
export interface ConvertOptions {
  /** The XBM file name xbmhost would be given (default "image.xbm"): the C names come from it. */
  output?: string;
  /** The picture's own file name: messages that depend on it (an empty "logo.png" is "not a PNG picture"). */
  input?: string;
  /** The C names are ID_width, ID_height and ID_bits. */
  name?: string | null;
  /** Read the bytes as this format whatever they begin with. */
  format?: "png" | "pbm" | "pgm" | "ppm" | "pam" | null;
  /** What transparent pixels become, and the bars a fit leaves (default white). */
  background?: "white" | "black" | `#${string}` | null;
  /** Keep the stored orientation: a JPEG's or PNG's EXIF turn not applied (a converter built before this option refuses it as unknown). */
  keepOrientation?: boolean | null;
  /** Turn it clockwise. */
  rotate?: 90 | 180 | 270 | "90" | "180" | "270" | null;
  /** Mirror it left for right (h) or upside down (v). */
  flip?: "h" | "v" | null;
  /** WxH fits inside, keeping the shape, on bars; WxH! exactly; Wx or xH one side. */
  resize?: `${number}x${number}` | `${number}x${number}!` | `${number}x` | `x${number}` | null;
  /** 0.1 to 10: each grey level L becomes 255 (L/255)^(1/G). */
  gamma?: number | `${number}` | null;
  /** Shades of grey as patterns of dots; "none" (the default) uses the threshold. */
  dither?: "none" | "floyd-steinberg" | "atkinson" | "ordered" | null;
  /** Without dithering, pixels darker than N (0-255, default 128) are black; "auto" picks N (Otsu). */
  threshold?: number | `${number}` | "auto" | null;
  /** Swap black and white (for a display: with background "black"). */
  invert?: boolean | null;
  /** Write the rows from the bottom up. */
  descending?: boolean | null;
  /** For flash: `static const unsigned char NAME_bits[] PROGMEM`, as AVR's drawXBitmap and drawXBMP read (a converter built before this option refuses it as unknown). */
  progmem?: boolean | null;
  /** No warnings in `warnings`. */
  quiet?: boolean | null;
  /** The same as `quiet`. */
  q?: boolean | null;
}

/** An XBM file's 1-bit rows: (width + 7) >> 3 bytes a row, the first pixel in a byte's high bit, a set bit black. */
export interface Rows {
  width: number;
  height: number;
  bits: Uint8Array;
}

/** A conversion's result: the XBM file's bytes and its rows. */
export interface Conversion extends Rows {
  /** The XBM file, byte for byte what `xbmhost convert` writes. */
  xbm: Uint8Array;
  /** The lines xbmhost warns with, each without "xbmhost: warning: FILE: "; [] for none. */
  warnings: string[];
}

/** A picture kept decoded between conversions. */
export interface OpenedPicture {
  kind: PictureKind | null;
  /** The picture's size as stored. */
  width: number;
  height: number;
  warnings: string[];
  /** Converts again; only the steps that the options change run again. */
  convert(options?: ConvertOptions): Promise<Conversion>;
  /** The picture as the last conversion shaped it (turned, mirrored, resized onto its bars), before its tone: a grey level a pixel. */
  shaped(): Promise<{ width: number; height: number; levels: Uint8Array }>;
  /** Frees the picture at once (a picture dropped without it is freed when collected). */
  close(): void;
}

/**
 * What a call rejects with when the converter refuses: xbmhost's message,
 * and what it is about, as xbmhost names it before the reason: the input
 * ("FILE: "), the options ("xbmhost: ") or the output ("OUT: ").
 */
export interface Refusal extends Error {
  about: "picture" | "options" | "output";
}

/** A picture into an XBM file. Rejects with a Refusal, or a TypeError for options of the wrong type. */
export function convert(bytes: Bytes, options?: ConvertOptions): Promise<Conversion>;

/** A picture decoded once for several conversions; a JPEG is decoded by the first, at the scale it needs. */
export function openPicture(bytes: Bytes, settings?: { input?: string }): Promise<OpenedPicture>;

/** An XBM file's picture as `xbmhost convert X.xbm OUT.png` (or `.pbm`) writes it. */
export function load(xbmBytes: Bytes, settings?: { format?: "png" | "pbm" }): Promise<Uint8Array>;

/** An XBM file's rows, for a preview. */
export function pixels(xbmBytes: Bytes): Promise<Rows>;

/** What the bytes are, as xbmhost tells them; null for what it does not read. Throws while an instance starts again. */
export function kind(bytes: Bytes): PictureKind | null;

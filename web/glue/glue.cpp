// The converter for JavaScript: bytes in, bytes out. Each call takes the
// bytes JavaScript placed in the instance's memory and answers a GlueAnswer.
// The options come as the words of xbmhost's command line and are parsed by
// its own option table, so that names, defaults and messages are its own;
// the picture steps and the module are the same code as xbmhost's, and the
// module reaches its files through the host kit's in-memory kernel.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>

#include "answer.h"
#include "base/image_limits.h"
#include "base/module_calls.h"
#include "cli/options.h"
#include "convert/convert_steps.h"
#include "formats/picture_kinds.h"
#include "formats/picture_read.h"
#include "memory_kernel.h"
#include "memory_needs.h"

namespace {

const XbmModule MODULE = {nullptr, fltInfo, fltLoad, fltSave};

// What messages call the input; a message is handed over without it, as the
// line xbmhost prints after "FILE: ".
const char INPUT_NAME[] = "picture";
// The in-memory file an XBM is loaded from.
const char XBM_NAME[] = "input.xbm";

std::string withoutName(const std::string& message, const std::string& name) {
    const std::string prefix = name + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

// What the decoded picture depends on: a later conversion that asks the same
// takes it as it is, and any other reads the bytes again.
struct DecodeKey {
    ImageFormat format = ImageFormat::Unknown;
    int32_t sideNeeded = 0;
    uint8_t background = 255;
    bool keepOrientation = false;
    bool operator==(const DecodeKey&) const = default;
};

// The side needed changes only how a JPEG is decoded (see jpegRead).
DecodeKey decodeKeyFor(const ConvertOptions& options, bool jpeg) {
    DecodeKey key;
    key.format = options.format;
    key.sideNeeded =
        jpeg && options.format == ImageFormat::Unknown ? pictureSideNeeded(options.steps) : 0;
    key.background = options.steps.background;
    key.keepOrientation = options.keepOrientation;
    return key;
}

// What the shaped picture depends on besides: the steps before the tone, and
// the level of the bars a resize sets the picture on.
struct ShapeKey {
    DecodeKey decoded;
    uint8_t bars = 255;
    int rotate = 0;
    char flip = 0;
    int32_t width = 0, height = 0;
    bool exact = false;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey shapeKeyFor(const ConvertOptions& options, const DecodeKey& decoded) {
    ShapeKey key;
    key.decoded = decoded;
    key.bars = options.steps.background;
    key.rotate = options.steps.rotate;
    key.flip = options.steps.flip;
    key.width = options.steps.resize.width;
    key.height = options.steps.resize.height;
    key.exact = options.steps.resize.exact;
    return key;
}

} // namespace

// A picture handed over once and decoded when first converted; kept decoded,
// and shaped (turned, mirrored, resized) as the last conversion asked, so
// that a conversion that changes only the tone or the 1-bit rule runs only
// those. Decoded again only when a conversion needs it decoded otherwise; a
// picture that reads the same over black and over white is not read again
// for another background.
struct GluePicture {
    uint8_t* bytes = nullptr; // malloc'd by JavaScript, owned here
    uint32_t size = 0;
    bool jpeg = false;
    bool probed = false; // read over black and over white once
    bool opaque = false; // and the same both ways: the background never shows
    bool decoded = false;
    DecodeKey key;
    Picture picture;
    std::string notes; // what reading it warned of, a line each
    bool shaped = false;
    ShapeKey shapeKey;
    Picture shape;
};

namespace {

int32_t pictureWidth(const Picture& picture) {
    return picture.oneBit ? picture.bits.width : picture.grey.width;
}

int32_t pictureHeight(const Picture& picture) {
    return picture.oneBit ? picture.bits.height : picture.grey.height;
}

// The picture's bytes read as the options ask.
bool readPicture(const GluePicture& p, const ConvertOptions& options, Picture* picture,
                 std::string* message, std::string* notes) {
    // A stream over the bytes themselves: the readers are the converter's,
    // which read from a stream. fmemopen takes no empty buffer: an empty
    // picture is the one byte JavaScript placed for it, read past before the
    // reader looks.
    FILE* f = fmemopen(p.bytes, p.size > 0 ? p.size : 1, "rb");
    if (f == nullptr) {
        *message = "not enough memory to read the picture";
        return false;
    }
    if (p.size == 0) fgetc(f);
    std::string warnings;
    const bool read = pictureReadFor(f, INPUT_NAME, options, picture, message, &warnings);
    fclose(f);
    if (!read) {
        *message = withoutName(*message, INPUT_NAME);
        *picture = Picture();
        return false;
    }
    const std::string prefix = std::string("xbmhost: warning: ") + INPUT_NAME + ": ";
    notes->clear();
    for (size_t at = 0, end; (end = warnings.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = warnings.substr(at, end + 1 - at);
        if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
        *notes += line;
    }
    return true;
}

bool samePixels(const Picture& a, const Picture& b) {
    if (a.oneBit != b.oneBit) return false;
    if (a.oneBit)
        return a.bits.width == b.bits.width && a.bits.height == b.bits.height &&
               a.bits.bits == b.bits.bits;
    return a.grey.width == b.grey.width && a.grey.height == b.grey.height &&
           a.grey.level == b.grey.level;
}

// Over black and over white: the same pixels both ways mean that none lets
// the background through, whatever its level, as each pixel's level grows
// with the background's. *over gets the one the options ask for, if either.
bool probeBackground(GluePicture* p, const ConvertOptions& options, Picture* over,
                     std::string* message) {
    p->probed = true;
    Picture extremes[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t level = i == 0 ? 0 : 255;
        if (p->key.background == level) {
            extremes[i] = std::move(p->picture);
            continue;
        }
        ConvertOptions asked = options;
        asked.steps.background = level;
        if (!readPicture(*p, asked, &extremes[i], message, &p->notes)) return false;
    }
    p->picture = Picture();
    p->opaque = samePixels(extremes[0], extremes[1]);
    if (p->opaque || options.steps.background == 255) *over = std::move(extremes[1]);
    if (!p->opaque && options.steps.background == 0) *over = std::move(extremes[0]);
    return true;
}

bool decode(GluePicture* p, const ConvertOptions& options, std::string* message) {
    DecodeKey key = decodeKeyFor(options, p->jpeg);
    if (p->opaque) key.background = 255;
    if (p->decoded && p->key == key) return true;
    p->shaped = false;
    p->shape = Picture();
    DecodeKey sameBut = p->key;
    sameBut.background = key.background;
    const bool backgroundAlone = p->decoded && !p->probed && sameBut == key;
    p->decoded = false;
    Picture over;
    if (backgroundAlone && !probeBackground(p, options, &over, message)) return false;
    if (p->opaque) key.background = 255;
    p->picture = Picture();
    if (pictureWidth(over) > 0) {
        p->picture = std::move(over);
    } else if (!readPicture(*p, options, &p->picture, message, &p->notes)) {
        return false;
    }
    p->decoded = true;
    p->key = key;
    return true;
}

// The command line xbmhost would be given: "convert WORDS -- picture OUTPUT".
// words holds the options, each ended by a NUL.
bool parseOptions(const char* words, uint32_t size, const std::string& output, CommandLine* line,
                  std::string* message) {
    std::vector<std::string> texts = {"xbmhost", "convert"};
    for (uint32_t at = 0; at < size;) {
        const size_t n = strnlen(words + at, size - at);
        texts.emplace_back(words + at, n);
        at += static_cast<uint32_t>(n) + 1;
    }
    texts.insert(texts.end(), {"--", INPUT_NAME, output});
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::string problem;
    if (!parseCommandLine(static_cast<int>(texts.size()), argv.data(), line, &problem)) {
        *message = problem;
        return false;
    }
    // What only a command line can ask for.
    const char* alone = line->help          ? "--help"
                        : line->moduleGiven ? "--module"
                        : line->batch       ? "--out-dir"
                        : line->threads > 0 ? "-j"
                                            : nullptr;
    if (alone != nullptr) {
        *message = std::string(alone) + " applies to xbmhost's command line";
        return false;
    }
    if (formatOfName(output) != ImageFormat::Xbm) {
        *message = output + ": the output is an XBM file here (give the output .xbm)";
        return false;
    }
    std::string checked;
    return moduleName(output, &checked, message);
}

GlueAnswer* convertPicture(GluePicture* p, const char* words, uint32_t wordsSize,
                           const char* output) {
    CommandLine line;
    std::string message;
    if (!parseOptions(words, wordsSize, output, &line, &message)) return answerRefusal(message);
    const ConvertOptions& options = line.convert;
    if (!decode(p, options, &message)) return answerRefusal(message);
    const Picture& decoded = p->picture;
    const ShapeKey shapeKey = shapeKeyFor(options, p->key);
    const bool reshape = !p->shaped || !(p->shapeKey == shapeKey);
    // A picture shaped already needs only the tone, the rule and the text.
    ConvertOptions toneOnly = options;
    toneOnly.steps.rotate = 0;
    toneOnly.steps.flip = 0;
    toneOnly.steps.resize = Resize();
    const Picture& from = reshape ? decoded : p->shape;
    std::string why;
    if (!memoryAllows(conversionNeeds(pictureWidth(from), pictureHeight(from), from.oneBit,
                                      reshape ? options : toneOnly),
                      &why))
        return answerRefusal("the picture (" +
                             imageSizeText(pictureWidth(decoded), pictureHeight(decoded)) + ") " +
                             why);
    if (reshape) {
        p->shaped = false;
        p->shape = decoded;
        if (!pictureShape(&p->shape, options, &why)) {
            p->shape = Picture();
            return answerRefusal(why);
        }
        p->shaped = true;
        p->shapeKey = shapeKey;
    }
    Picture picture = p->shape;
    HostBitmap image;
    if (!shapedToBits(&picture, options, &image, &why)) return answerRefusal(why);
    picture = Picture();
    const std::string identifier = xbmIdentifier(options, INPUT_NAME, output);
    const int32_t res = hostSaveImage(&MODULE, identifier.c_str(), image, options.save);
    if (res != RES_OK) {
        memoryFileRemove(identifier);
        return answerRefusal(withoutName(refusal(output, res), output));
    }
    const uint8_t* text = nullptr;
    size_t size = 0;
    memoryFileBytes(identifier, &text, &size);
    GlueAnswer* answer = answerBytes(text, size, image.width, image.height);
    memoryFileRemove(identifier);
    if (answer != nullptr && answer->message.empty() && !line.quiet) answer->warnings = p->notes;
    return answer;
}

} // namespace

extern "C" {

// The picture's bytes, malloc'd by the caller and taken over; null when no
// memory is left (then the bytes are freed).
EMSCRIPTEN_KEEPALIVE GluePicture* xbmPictureOpen(uint8_t* bytes, uint32_t size) {
    GluePicture* p = new (std::nothrow) GluePicture;
    if (p == nullptr) {
        free(bytes);
        return nullptr;
    }
    p->bytes = bytes;
    p->size = size;
    p->jpeg = pictureKindOf(bytes, size < PICTURE_KIND_PREFIX ? size : PICTURE_KIND_PREFIX) ==
              PictureKind::Jpeg;
    return p;
}

// Decodes the picture as a conversion without options would: its size, or
// the reason it cannot be read.
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmPictureRead(GluePicture* p) {
    std::string message;
    if (!decode(p, ConvertOptions(), &message)) return answerRefusal(message);
    GlueAnswer* answer = answerBytes(nullptr, 0, pictureWidth(p->picture), pictureHeight(p->picture));
    if (answer != nullptr && answer->message.empty()) answer->warnings = p->notes;
    return answer;
}

// words: the options as xbmhost's words, each ended by a NUL; output: the
// name of the XBM file xbmhost would write.
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmPictureConvert(GluePicture* p, const char* words,
                                                   uint32_t wordsSize, const char* output) {
    return convertPicture(p, words, wordsSize, output);
}

EMSCRIPTEN_KEEPALIVE void xbmPictureClose(GluePicture* p) {
    if (p == nullptr) return;
    free(p->bytes);
    delete p;
}

// An XBM file's picture as xbmhost's load writes it: format "png" or "pbm".
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmLoad(const uint8_t* bytes, uint32_t size, const char* format) {
    const ImageFormat f = formatNamed(format);
    if (f != ImageFormat::Png && f != ImageFormat::Pbm)
        return answerRefusal("--format is pbm or png");
    if (!memoryFilePut(XBM_NAME, bytes, size))
        return answerRefusal("not enough memory for the file");
    FltFileInfo info;
    int32_t res = queryInfo(&MODULE, XBM_NAME, &info);
    std::string message, why;
    if (res != RES_OK) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal(withoutName(refusal(XBM_NAME, res), XBM_NAME));
    }
    if (!memoryAllows(loadNeeds(info.width, info.height), &why)) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal("the picture (" + imageSizeText(info.width, info.height) + ") " + why);
    }
    char* written = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&written, &length);
    if (out == nullptr) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal("not enough memory for the picture");
    }
    const bool ok =
        xbmWritePicture(&MODULE, XBM_NAME, info, f, out, XBM_NAME, "the picture", &message);
    const bool closed = fclose(out) == 0;
    memoryFileRemove(XBM_NAME);
    GlueAnswer* answer = !ok       ? answerRefusal(withoutName(message, XBM_NAME))
                         : !closed ? answerRefusal("not enough memory for the picture")
                                   : answerBytes(reinterpret_cast<uint8_t*>(written), length,
                                                 info.width, info.height);
    free(written);
    return answer;
}

// What bytes are, as xbmhost tells them: 1 an XBM file (the module reads
// it), 2 PNG, 3 JPEG, 4 GIF, 5 BMP, 6 PBM, 7 PGM, 8 PPM, 9 PAM; 0 anything
// the converter does not read.
EMSCRIPTEN_KEEPALIVE int32_t xbmKind(const uint8_t* bytes, uint32_t size) {
    const PictureKind kind =
        pictureKindOf(bytes, size < PICTURE_KIND_PREFIX ? size : PICTURE_KIND_PREFIX);
    switch (kind) {
    case PictureKind::Png:
        return 2;
    case PictureKind::Jpeg:
        return 3;
    case PictureKind::Gif:
        return 4;
    case PictureKind::Bmp:
        return 5;
    case PictureKind::Netpbm: {
        static const char NETPBM[] = "1425367"; // P1 P4 PBM, P2 P5 PGM, P3 P6 PPM, P7 PAM
        const char* at = size > 1 ? strchr(NETPBM, bytes[1]) : nullptr;
        return at != nullptr && bytes[1] != 0 ? 6 + static_cast<int32_t>(at - NETPBM) / 2 : 0;
    }
    default:
        break;
    }
    if (!memoryFilePut(XBM_NAME, bytes, size)) return 0;
    FltFileInfo info;
    const bool xbm = queryInfo(&MODULE, XBM_NAME, &info) == RES_OK;
    memoryFileRemove(XBM_NAME);
    return xbm ? 1 : 0;
}

// The most memory the instance may grow to, in MiB, for messages.
EMSCRIPTEN_KEEPALIVE uint32_t xbmMemoryMostMiB() {
    return static_cast<uint32_t>(emscripten_get_heap_max() / (1024 * 1024));
}

EMSCRIPTEN_KEEPALIVE const uint8_t* xbmAnswerBytes(const GlueAnswer* a) {
    return a->bytes;
}
EMSCRIPTEN_KEEPALIVE uint32_t xbmAnswerSize(const GlueAnswer* a) {
    return a->size;
}
EMSCRIPTEN_KEEPALIVE int32_t xbmAnswerWidth(const GlueAnswer* a) {
    return a->width;
}
EMSCRIPTEN_KEEPALIVE int32_t xbmAnswerHeight(const GlueAnswer* a) {
    return a->height;
}
// Null on success.
EMSCRIPTEN_KEEPALIVE const char* xbmAnswerMessage(const GlueAnswer* a) {
    return a->message.empty() ? nullptr : a->message.c_str();
}
// The warnings, a line each, each ended by a line feed; empty for none.
EMSCRIPTEN_KEEPALIVE const char* xbmAnswerWarnings(const GlueAnswer* a) {
    return a->warnings.c_str();
}
EMSCRIPTEN_KEEPALIVE void xbmAnswerFree(GlueAnswer* a) {
    if (a == nullptr) return;
    free(a->bytes);
    delete a;
}

} // extern "C"

// The converter for JavaScript: bytes in, bytes out. Each call takes the
// bytes JavaScript placed in the instance's memory and answers a GlueAnswer.
// The options come as the words of xbmhost's command line and are parsed by
// its own option table, so that names, defaults and messages are its own;
// the conversion is xbmhost's own core (convert/picture_bits.h), reading the
// bytes in place, and the module reaches its files through the host kit's
// in-memory kernel. What the glue adds is memory: the instance's limit.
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
#include "convert/picture_bits.h"
#include "formats/picture_kinds.h"
#include "jpeg_size.h"
#include "memory_kernel.h"
#include "memory_needs.h"
#include "output/flash_text.h"

namespace {

const XbmModule MODULE = {nullptr, fltInfo, fltLoad, fltSave};

// What the options' words call the input, as xbmhost's command line would
// be given it; messages name no file here.
const char INPUT_NAME[] = "picture";
// The in-memory file an XBM is loaded from.
const char XBM_NAME[] = "input.xbm";

// The steps are refused beforehand when the instance cannot hold what they
// make (see memory_needs.h).
bool memoryHolds(const Picture& decoded, const Picture& from, const ConvertOptions& applied,
                 std::string* why) {
    if (memoryAllows(conversionNeeds(pictureWidth(from), pictureHeight(from), from.oneBit, applied),
                     why))
        return true;
    *why = "the picture (" + imageSizeText(pictureWidth(decoded), pictureHeight(decoded)) + ") " +
           *why;
    return false;
}

} // namespace

// A picture handed over once and kept by the converter's core between
// conversions (convert/picture_bits.h).
struct GluePicture {
    uint8_t* bytes = nullptr; // malloc'd by JavaScript, owned here
    HeldPicture held;
};

namespace {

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
    std::string why;
    if (!parseOptions(words, wordsSize, output, &line, &why))
        return answerRefusal(why, MessageAbout::Options);
    const ConvertOptions& options = line.convert;
    HostBitmap bits;
    if (!heldPictureBits(&p->held, options, memoryHolds, &bits, &why)) return answerRefusal(why);
    const std::string identifier = xbmIdentifier(options, INPUT_NAME, output);
    const int32_t res = hostSaveImage(&MODULE, identifier.c_str(), bits, options.save);
    if (res != RES_OK) {
        memoryFileRemove(identifier);
        return answerRefusal(refusalReason(res), MessageAbout::Output);
    }
    const uint8_t* text = nullptr;
    size_t size = 0;
    memoryFileBytes(identifier, &text, &size);
    std::string flavoured;
    if (options.progmem) {
        flavoured.assign(reinterpret_cast<const char*>(text), size);
        flashFlavour(&flavoured);
        text = reinterpret_cast<const uint8_t*>(flavoured.data());
        size = flavoured.size();
    }
    GlueAnswer* answer = answerBytes(text, size, bits.width, bits.height);
    memoryFileRemove(identifier);
    if (answer == nullptr || !answer->message.empty()) return answer;
    // The preview draws the rows the XBM holds, from those at hand.
    xbmRowsWritten(&bits, options.save);
    answer->rows = std::move(bits.bits);
    if (!line.quiet) answer->warnings = p->held.notes;
    return answer;
}

} // namespace

extern "C" {

// The picture's bytes, malloc'd by the caller and taken over; null when no
// memory is left (then the bytes are freed). name: the input's file name as
// xbmhost would be given it, for the messages that depend on it (an empty
// .png is "not a PNG picture"), or null.
EMSCRIPTEN_KEEPALIVE GluePicture* xbmPictureOpen(uint8_t* bytes, uint32_t size, const char* name) {
    GluePicture* p = new (std::nothrow) GluePicture;
    if (p == nullptr) {
        free(bytes);
        return nullptr;
    }
    p->bytes = bytes;
    heldPictureOfBytes(&p->held, bytes, size);
    if (name != nullptr) p->held.name = name;
    return p;
}

// The picture's size, or the reason it cannot be read. A JPEG's comes from
// its header, and the first conversion decodes it at the scale its size
// needs; any other picture is decoded as a conversion without options
// would, which the first conversion takes as it is.
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmPictureRead(GluePicture* p) {
    int32_t width = 0, height = 0;
    std::string why;
    if (p->held.jpeg && jpegHeaderSize(p->held.bytes, p->held.size, &width, &height) &&
        greyImageSizeAllowed(width, height, &why)) {
        p->held.storedWidth = width;
        p->held.storedHeight = height;
        return answerBytes(nullptr, 0, width, height);
    }
    if (!heldPictureRead(&p->held, ConvertOptions(), &why)) return answerRefusal(why);
    const Picture& picture = p->held.picture;
    GlueAnswer* answer = answerBytes(nullptr, 0, pictureWidth(picture), pictureHeight(picture));
    if (answer != nullptr && answer->message.empty()) answer->warnings = p->held.notes;
    return answer;
}

// The picture as the last conversion shaped it (turned, mirrored, resized
// onto its bars), before its tone: a grey level a pixel, for a page to show
// beside the result.
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmPictureShaped(const GluePicture* p) {
    if (!p->held.shaped) return answerRefusal("the picture is not converted yet");
    const Picture& shape = p->held.shape;
    const int32_t width = pictureWidth(shape), height = pictureHeight(shape);
    if (!shape.oneBit)
        return answerBytes(shape.grey.level.data(), shape.grey.level.size(), width, height);
    std::string why;
    if (!memoryAllows(2 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height), &why))
        return answerRefusal("the picture (" + imageSizeText(width, height) + ") " + why);
    // 1-bit rows, a set bit black and the first pixel in a byte's high bit.
    std::vector<uint8_t> levels(static_cast<size_t>(width) * static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(hostRowLength(width));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            levels[y * static_cast<size_t>(width) + x] =
                (shape.bits.bits[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    return answerBytes(levels.data(), levels.size(), width, height);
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

// An XBM file's picture as xbmhost's load writes it: format "png" or "pbm";
// or "rows", its 1-bit rows as they are, for a preview.
EMSCRIPTEN_KEEPALIVE GlueAnswer* xbmLoad(const uint8_t* bytes, uint32_t size, const char* format) {
    const bool rows = strcmp(format, "rows") == 0;
    const ImageFormat f = formatNamed(format);
    if (!rows && f != ImageFormat::Png && f != ImageFormat::Pbm)
        return answerRefusal("--format is pbm or png", MessageAbout::Options);
    if (!memoryFilePut(XBM_NAME, bytes, size))
        return answerRefusal("not enough memory for the file");
    FltFileInfo info;
    int32_t res = queryInfo(&MODULE, XBM_NAME, &info);
    std::string why;
    if (res != RES_OK) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal(refusalReason(res));
    }
    if (!memoryAllows(loadNeeds(info.width, info.height), &why)) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal("the picture (" + imageSizeText(info.width, info.height) + ") " + why);
    }
    if (rows) {
        HostBitmap bits;
        res = hostLoadImage(&MODULE, XBM_NAME, info.width, info.height, &bits);
        memoryFileRemove(XBM_NAME);
        if (res != RES_OK) return answerRefusal(refusalReason(res));
        GlueAnswer* answer = answerBytes(nullptr, 0, info.width, info.height);
        if (answer == nullptr || !answer->message.empty()) return answer;
        // As a PBM holds them: the bits beyond the width clear.
        xbmRowsWritten(&bits, HostSaveOptions());
        answer->rows = std::move(bits.bits);
        return answer;
    }
    char* written = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&written, &length);
    if (out == nullptr) {
        memoryFileRemove(XBM_NAME);
        return answerRefusal("not enough memory for the picture");
    }
    bool ofOutput = false;
    const bool ok = xbmWritePicture(&MODULE, XBM_NAME, info, f, out, &ofOutput, &why);
    const bool closed = fclose(out) == 0;
    memoryFileRemove(XBM_NAME);
    GlueAnswer* answer = !ok       ? answerRefusal(why)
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
// What a refusal's message is about (MessageAbout).
EMSCRIPTEN_KEEPALIVE int32_t xbmAnswerAbout(const GlueAnswer* a) {
    return static_cast<int32_t>(a->about);
}
// Null on success.
EMSCRIPTEN_KEEPALIVE const char* xbmAnswerMessage(const GlueAnswer* a) {
    return a->message.empty() ? nullptr : a->message.c_str();
}
// The warnings, a line each, each ended by a line feed; empty for none.
EMSCRIPTEN_KEEPALIVE const char* xbmAnswerWarnings(const GlueAnswer* a) {
    return a->warnings.c_str();
}
// The 1-bit rows of a conversion or of xbmLoad's "rows": (width + 7) / 8
// bytes a row, the first pixel in a byte's high bit, a set bit black.
EMSCRIPTEN_KEEPALIVE const uint8_t* xbmAnswerRows(const GlueAnswer* a) {
    return a->rows.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t xbmAnswerRowsSize(const GlueAnswer* a) {
    return static_cast<uint32_t>(a->rows.size());
}
EMSCRIPTEN_KEEPALIVE void xbmAnswerFree(GlueAnswer* a) {
    if (a == nullptr) return;
    free(a->bytes);
    delete a;
}

} // extern "C"

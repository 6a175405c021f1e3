// info: what the module reports of each file, as lines or as JSON.
#include <stdio.h>

#include <string>

#include "base/byte_source.h"
#include "base/module_calls.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "convert/picture_bits.h"
#include "formats/picture_kinds.h"
#include "formats/picture_read.h"
#include "host_session.h"
#include "platform/files.h"
#include "result_text.h"

namespace {

// What a file the module refuses is instead: a picture the converter reads,
// with its kind and size, or a kind it does not read.
struct OtherKind {
    // Worked out from the file's first bytes in otherKindOf; stays Unknown when the file cannot be
    // opened.
    PictureKind kind = PictureKind::Unknown;
    // Null after otherKindOf has answered true means that refusal holds the text to print;
    // commandInfo chooses its output and its exit status by this.
    const char* name = nullptr; // "JPEG", "PGM": a picture read
    int32_t width = 0, height = 0;
    std::string refusal; // for a kind not read, or a picture that does not read
};

// netpbm's kinds by the digit after the P.
const char* netpbmName(uint8_t digit) {
    // The digits pair up, 1 to 3 for the plain text forms and 4 to 6 for the raw ones. Everything
    // else is called PAM, so the caller must already know that the file is a netpbm picture.
    switch (digit) {
    case '1':
    case '4':
        return "PBM";
    case '2':
    case '5':
        return "PGM";
    case '3':
    case '6':
        return "PPM";
    default:
        return "PAM";
    }
}

// False when the file is XBM-like, text or of no kind known: the module's
// refusal says more of it then.
bool otherKindOf(const std::string& path, const std::string& file, OtherKind* other) {
    FILE* f = nullptr;
    if (failed(openStream(path, "rb", &f))) return false;
    ByteSource source;
    sourceOfFile(&source, f);
    const uint8_t* head = nullptr;
    // The bytes are only looked at, so pictureRead can still read the same source from its start.
    const size_t n = sourcePeek(&source, &head);
    other->kind = pictureKindOf(head, n);
    // The kinds that pictureRead is tried on. Netpbm has no fixed name here because its name
    // depends on the file's second byte.
    static const struct {
        PictureKind kind;
        const char* name;
    } READ[] = {{PictureKind::Png, "PNG"},
                {PictureKind::Jpeg, "JPEG"},
                {PictureKind::Gif, "GIF"},
                {PictureKind::Bmp, "BMP"},
                {PictureKind::Netpbm, nullptr}};
    bool known = false;
    for (const auto& r : READ) {
        if (r.kind == other->kind) {
            known = true;
            // A file that starts with P5 has '5' in head[1] and gets "PGM". With fewer than two
            // bytes, 0 stands in, so nothing past the end is read.
            other->name = r.name != nullptr ? r.name : netpbmName(n > 1 ? head[1] : 0);
        }
    }
    // Wider than known: a kind that is recognised but not in READ is still described, by its
    // refusal alone.
    const bool described = other->kind != PictureKind::Unknown &&
                           other->kind != PictureKind::Empty && other->kind != PictureKind::Text &&
                           other->kind != PictureKind::Xbm;
    if (described && !known)
        other->refusal = file + ": " + pictureKindRefusal(other->kind, nullptr);
    // The whole picture is read, not just its size, so a damaged one is reported with the reader's
    // error. What lands in notes is not reported.
    if (known) {
        Picture picture;
        std::string notes, error;
        if (pictureRead(&source, file, ImageFormat::Unknown, 0, 255, &picture, &notes, &error)) {
            other->width = pictureWidth(picture);
            other->height = pictureHeight(picture);
        } else {
            // Clearing the name makes the caller print the refusal instead of a size.
            other->name = nullptr;
            other->refusal = file + ": " + error;
        }
    }
    // No return lies between the open and this line, so the stream is closed on each path.
    fclose(f);
    return described;
}

// The length of the valid UTF-8 sequence that starts text, or 0 when none
// does: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8Length(const unsigned char* text, size_t left) {
    // Read before left is looked at, so the caller must have at least one byte left; the loop in
    // jsonString sees to that.
    const unsigned char c = text[0];
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would be an overlong form of something under U+0800;
        // after ED, one above 9F would be a surrogate.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0, a second byte below 90 would be overlong, for a value under U+10000; after F4,
        // one above 8F would pass U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is compared first, so text[1] is not read past the end. E2 82 AC gives 3 with
    // three bytes left, and 0 with two.
    if (left < length || text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    }
    return length;
}

// A JSON string, valid UTF-8 whatever the bytes: each byte that is not part
// of a valid UTF-8 sequence becomes U+FFFD, written as \ufffd.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char u = bytes[i];
        const size_t length = utf8Length(bytes + i, text.size() - i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

} // namespace

// A file that fails does not stop the run: it turns the status into EXIT_REFUSED and the next file
// is still reported. Each pass prints exactly one line or one JSON object, so the array stays well
// formed.
int commandInfo(const XbmModule* module, const CommandLine& line) {
    const bool json = line.json;
    const std::vector<std::string>& files = line.files;
    if (files.empty()) return usageError("info", "info needs at least one file");
    int status = 0;
    if (json) printf("[\n");
    for (size_t i = 0; i < files.size(); ++i) {
        const char* file = files[i].c_str();
        FltFileInfo info;
        std::string name, message;
        TemporaryFile staged;
        // The module is asked by path, so standard input is first put into a file; file and
        // files[i] keep the "-" for the output.
        const bool stagedWell = files[i] != "-" || stageStandardInput(&staged, &message);
        const std::string path = files[i] == "-" ? staged.path : files[i];
        // Stops at the first step that fails, and that step's message is the one printed.
        const bool named =
            stagedWell && moduleName(path, &name, &message) && xbmInputReadable(path, &message);
        // Without a usable name the code only has to differ from RES_OK; it is not printed, as the
        // branch for !named comes before those that show res.
        const int32_t res = named ? queryInfo(module, name, &info) : RES_OPEN_FAILED;
        OtherKind other;
        const bool otherKind = named && res != RES_OK && otherKindOf(path, files[i], &other);
        // A picture that reads well is no failure, though it is not an XBM: a good PNG alone
        // leaves the status 0.
        if (res != RES_OK && !(otherKind && other.name != nullptr)) status = EXIT_REFUSED;
        // JSON allows no comma after the last element: of three files, the first two get one.
        const char* separator = i + 1 < files.size() ? "," : "";
        if (otherKind) {
            if (json && other.name != nullptr) {
                // The kind goes out without escaping because it is one of the fixed names in READ
                // or netpbmName.
                printf("  {\"name\": %s, \"kind\": \"%s\", \"width\": %d, \"height\": %d}%s\n",
                       jsonString(file).c_str(), other.name, other.width, other.height, separator);
            } else if (json) {
                printf("  {\"name\": %s, \"error\": %s}%s\n", jsonString(file).c_str(),
                       jsonString(other.refusal).c_str(), separator);
            } else if (other.name != nullptr) {
                printf("%s: a %s picture, %d x %d, not an XBM file\n", file, other.name,
                       other.width, other.height);
            } else {
                printf("%s\n", other.refusal.c_str());
            }
        } else if (!named) {
            if (json) {
                printf("  {\"name\": %s, \"error\": %s}%s\n", jsonString(file).c_str(),
                       jsonString(message).c_str(), separator);
            } else {
                printf("%s\n", message.c_str());
            }
        } else if (json) {
            if (res == RES_OK) {
                printf("  {\"name\": %s, \"width\": %d, \"height\": %d, \"bitsPerPixel\": %u, "
                       "\"imageSize\": %u}%s\n",
                       jsonString(file).c_str(), info.width, info.height, info.bitsPerPixel,
                       info.imageSize, separator);
            } else {
                printf("  {\"name\": %s, \"result\": \"%s\", \"code\": %d, \"meaning\": %s}%s\n",
                       jsonString(file).c_str(), xbmResultName(res), res,
                       jsonString(xbmResultMeaning(res)).c_str(), separator);
            }
        } else if (res == RES_OK) {
            printf("%s: %d x %d, %u bit per pixel, image size %u bytes\n", file, info.width,
                   info.height, info.bitsPerPixel, info.imageSize);
        } else {
            printf("%s: refused: %s (%s)\n", file, xbmResultName(res), xbmResultMeaning(res));
        }
    }
    if (json) printf("]\n");
    return status;
}

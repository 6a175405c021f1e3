// info: what the module reports of each file, as lines or as JSON.
#include <stdio.h>

#include <string>

#include "base/module_calls.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "host_session.h"
#include "result_text.h"

namespace {

// The length of the valid UTF-8 sequence that starts text, or 0 when none
// does: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8Length(const unsigned char* text, size_t left) {
    const unsigned char c = text[0];
    size_t length = 0;
    // Lead bytes E0, ED, F0 and F4 narrow this range; the bytes after the second take the full
    // 0x80 to 0xBF.
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and 80 to BF
    // because they continue a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be a value below U+0800, which two bytes hold; ED
        // followed by more than 9F would be a surrogate.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // F0 followed by less than 90 stays below U+10000, which three bytes hold; F4 followed by
        // more than 8F passes U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // text[1] is read.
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

// Takes the files in turn and goes on after a refused one; a single failure is enough for the exit
// status EXIT_REFUSED.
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
        const bool stagedWell = files[i] != "-" || stageStandardInput(&staged, &message);
        const std::string path = files[i] == "-" ? staged.path : files[i];
        // Each step runs only when the one before it succeeded, so a later step cannot replace the
        // message of the first that failed.
        const bool named = stagedWell && moduleName(path, &name, &message) &&
                           xbmInputReadable(path, &message);
        // Here RES_OPEN_FAILED only makes the status a refusal: the branch for !named prints
        // message, not this result.
        const int32_t res = named ? queryInfo(module, name, &info) : RES_OPEN_FAILED;
        if (res != RES_OK) status = EXIT_REFUSED;
        // JSON allows no comma after the last element.
        const char* separator = i + 1 < files.size() ? "," : "";
        if (!named) {
            if (json) {
                // The name is the word from the command line, so standard input shows as "-" and
                // not as its staged path.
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

// info: what the module reports of each file, as lines or as JSON.
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/module_calls.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "host_session.h"
#include "result_text.h"

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

int commandInfo(const XbmModule* module, int argc, char** argv) {
    bool json = false;
    int first = 0;
    if (argc > 0 && strcmp(argv[0], "--json") == 0) {
        json = true;
        first = 1;
    }
    if (argc - first < 1) return usageError("info", "info needs at least one file");
    int status = 0;
    if (json) printf("[\n");
    for (int i = first; i < argc; ++i) {
        FltFileInfo info;
        std::string name, message;
        const bool named =
            moduleName(argv[i], &name, &message) && xbmInputReadable(argv[i], &message);
        const int32_t res = named ? queryInfo(module, name, &info) : RES_OPEN_FAILED;
        if (res != RES_OK) status = EXIT_REFUSED;
        const char* separator = i + 1 < argc ? "," : "";
        if (!named) {
            if (json) {
                printf("  {\"name\": %s, \"error\": %s}%s\n", jsonString(argv[i]).c_str(),
                       jsonString(message).c_str(), separator);
            } else {
                printf("%s\n", message.c_str());
            }
        } else if (json) {
            if (res == RES_OK) {
                printf("  {\"name\": %s, \"width\": %d, \"height\": %d, \"bitsPerPixel\": %u, "
                       "\"imageSize\": %u}%s\n",
                       jsonString(argv[i]).c_str(), info.width, info.height, info.bitsPerPixel,
                       info.imageSize, separator);
            } else {
                printf("  {\"name\": %s, \"result\": \"%s\", \"code\": %d, \"meaning\": %s}%s\n",
                       jsonString(argv[i]).c_str(), xbmResultName(res), res,
                       jsonString(xbmResultMeaning(res)).c_str(), separator);
            }
        } else if (res == RES_OK) {
            printf("%s: %d x %d, %u bit per pixel, image size %u bytes\n", argv[i], info.width,
                   info.height, info.bitsPerPixel, info.imageSize);
        } else {
            printf("%s: refused: %s (%s)\n", argv[i], xbmResultName(res), xbmResultMeaning(res));
        }
    }
    if (json) printf("]\n");
    return status;
}

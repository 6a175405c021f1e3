#include "output/flash_text.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files.h"
#include "platform/interrupts.h"

namespace {

const char MODULE_TYPE[] = "static unsigned char ";
const char FLASH_TYPE[] = "static const unsigned char ";
const char MODULE_OPENING[] = "[] = { ";
const char FLASH_OPENING[] = "[] PROGMEM = { ";

// The module's three header lines take at most this much: two #define lines
// and the declaration, each with an identifier of at most 200 bytes
// (base/file_names.h) and a number of at most 10 digits.
constexpr size_t HEAD_MOST = 1024;

bool startsAt(const std::string& text, size_t at, const char* what) {
    return text.compare(at, strlen(what), what) == 0;
}

} // namespace

bool flashFlavour(std::string* text) {
    // The declaration is the third line; the array's opening ends it.
    size_t at = text->find('\n');
    if (at != std::string::npos) at = text->find('\n', at + 1);
    if (at == std::string::npos || !startsAt(*text, at + 1, MODULE_TYPE)) return false;
    const size_t declaration = at + 1;
    const size_t end = text->find('\n', declaration);
    const size_t opening = text->find(MODULE_OPENING, declaration);
    if (opening == std::string::npos || (end != std::string::npos && opening > end)) return false;
    text->replace(opening, strlen(MODULE_OPENING), FLASH_OPENING);
    text->replace(declaration, strlen(MODULE_TYPE), FLASH_TYPE);
    return true;
}

SystemError flashFlavourFile(const std::string& path) {
    FILE* in = nullptr;
    SystemError e = openStream(path, "rb", &in);
    if (failed(e)) return e;
    std::string chunk(HEAD_MOST, '\0');
    chunk.resize(fread(chunk.data(), 1, chunk.size(), in));
    if (ferror(in) != 0) e = errnoError(EIO);
    if (!failed(e) && !flashFlavour(&chunk)) e = errnoError(EINVAL);
    const std::string flavoured = path + "-flash";
    FILE* out = nullptr;
    if (!failed(e)) e = createExclusive(flavoured, &out);
    if (failed(e)) {
        fclose(in);
        return e;
    }
    // The head flavoured, then the rest as it is, with a stop seen between
    // chunks of a large file.
    if (interrupted()) {
        e = errnoError(EINTR);
    } else if (fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
        e = lastErrnoError();
    } else {
        e = copyStream(in, out, true, nullptr);
    }
    fclose(in);
    if (!failed(e) && fflush(out) != 0) e = lastErrnoError();
    if (fclose(out) != 0 && !failed(e)) e = lastErrnoError();
    if (!failed(e)) e = renameOver(flavoured, path);
    if (failed(e)) removeFile(flavoured);
    return e;
}

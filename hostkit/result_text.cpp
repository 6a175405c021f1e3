/*
 * Turns a result code into fixed text: both lookups share one linear search over a constant table
 * and supply a fallback string when the code has no row.
 */
#include "result_text.h"

#include "xbmfilter.h"

namespace {

struct ResultText {
    int32_t code;
    const char* name;
    const char* meaning;
};

// Holds one row for every code xbmfilter.h defines; a code added there without a row here would
// come out as the fallback texts.
constexpr ResultText RESULTS[] = {
    {RES_OK, "RES_OK", "success"},
    {RES_NO_MEMORY, "RES_NO_MEMORY", "memory for the row buffer could not be allocated"},
    {RES_NO_WORK_BUFFER, "RES_NO_WORK_BUFFER", "the writer could not allocate its output buffer"},
    {RES_SEEK_FAILED, "RES_SEEK_FAILED", "the file position could not be learned or moved"},
    {RES_SHORT_WRITE, "RES_SHORT_WRITE", "the file took fewer bytes than were written"},
    {RES_READ_FAILED, "RES_READ_FAILED", "reading the file failed"},
    {RES_NO_FILE_NAME, "RES_NO_FILE_NAME", "the request carries no file name"},
    {RES_NOT_XBM, "RES_NOT_XBM", "not an XBM image (or a DXF drawing, or a bad header)"},
    {RES_OPEN_FAILED, "RES_OPEN_FAILED", "the file could not be opened or created"},
    {RES_BAD_BIT_DEPTH, "RES_BAD_BIT_DEPTH", "only 1-bit images can be saved as XBM"},
    {RES_BAD_BUFFER, "RES_BAD_BUFFER", "row length and image width disagree, or a bad view"},
    {RES_BAD_TEXT, "RES_BAD_TEXT",
     "not XBM text: a binary byte, an over-long line, or the data ends early"},
};

const ResultText* find(int32_t code) {
    for (const ResultText& r : RESULTS) {
        if (r.code == code) return &r;
    }
    return nullptr;
}

} // namespace

const char* xbmResultName(int32_t code) {
    const ResultText* r = find(code);
    return r != nullptr ? r->name : "RES_UNKNOWN";
}

const char* xbmResultMeaning(int32_t code) {
    const ResultText* r = find(code);
    // The load and save entry points return a callback's own failure code unchanged, so a value
    // such as -2 has no row, while a callback answering -7 reads as RES_READ_FAILED.
    return r != nullptr ? r->meaning : "a code the host's callback answered";
}

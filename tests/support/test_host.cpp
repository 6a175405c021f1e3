/*
 * Drives fltInfo, fltLoad and fltSave over files in the in-memory kernel and gathers what they
 * answered, delivered and wrote into plain structs for a test to check. Each run builds a request
 * and clears the call log just before the entry point, which keeps the host's own set-up out of
 * the log. The callbacks find their context through pointers carried in 32-bit fields, so this
 * builds only where a pointer fits in a uint32_t. No run resets the kernel: files and faults stay
 * until the test resets it.
 */
#include "test_host.h"

#include <string.h>

#include "host/kernel.h"
#include "memory_kernel.h"

namespace {

constexpr char MEMORY_FILE[] = "memory.xbm";

struct LoadContext {
    LoadRun* run;
    RowAnswer answer;
};

int32_t XBM_CALL deliver(uint32_t userData, ImageDescription* image, uint8_t* row, uint32_t flags,
                         int32_t index, int32_t count, uint32_t value) {
    LoadContext* ctx = reinterpret_cast<LoadContext*>(userData);
    // Rounds up to whole bytes, so a width of 10 gives 2. The width is read from the description
    // at each call, so a change made to it by an earlier answer counts here.
    const int32_t length = (image->width + 7) / 8;
    DeliveredRow d;
    d.bytes.assign(row, row + (length > 0 ? length : 0));
    d.flags = flags;
    d.index = index;
    d.count = count;
    d.userData = userData;
    d.callbackValue = value;
    d.image = image;
    // Recorded before the answer is asked for, so a row the test refuses is still in the list.
    ctx->run->rows.push_back(d);
    return ctx->answer ? ctx->answer(index, image) : RES_OK;
}

struct SaveContext {
    const SaveScript* script;
    SaveRun* run;
    ImageDescription prepared;
    Bytes rowBuffer;
    uint8_t colourInfo[16];
};

int32_t XBM_CALL prepare(ImageDescription*, ImageDescription** prepared, int32_t, uint32_t* state,
                         uint8_t** rowBuffer, uint32_t, uint32_t value1, uint32_t,
                         uint8_t** colourInfo) {
    SaveContext* ctx = reinterpret_cast<SaveContext*>(value1);
    ctx->run->prepares++;
    // The state is stored even when nothing else is, and the answer depends on neither, so a
    // script can pair a refusal with stored pointers or success with none.
    if (ctx->script->setState42) *state = 42;
    if (ctx->script->prepareStoresNothing) return ctx->script->prepareAnswer;
    *prepared = &ctx->prepared;
    *rowBuffer = ctx->script->prepareGivesNoRowBuffer ? nullptr : ctx->rowBuffer.data();
    *colourInfo = ctx->colourInfo;
    return ctx->script->prepareAnswer;
}

int32_t XBM_CALL fetch(ImageDescription*, ImageDescription*, uint8_t* rowBuffer, int32_t index,
                       uint32_t, uint32_t state, uint32_t value1, uint32_t, uint8_t*) {
    SaveContext* ctx = reinterpret_cast<SaveContext*>(value1);
    // Counts the fetches so far, not the row index: a fetchFailOrder of 0 fails the first fetch
    // whichever row it asks for, and the default -1 never matches. The failing fetch is still
    // recorded.
    const int32_t order = static_cast<int32_t>(ctx->run->fetched.size());
    ctx->run->fetched.push_back(index);
    ctx->run->fetchStates.push_back(state);
    if (order == ctx->script->fetchFailOrder) return ctx->script->fetchFailCode;
    // at() throws for an index outside the script's rows, negative ones included, as they become
    // huge when cast. An empty row leaves the buffer as it was.
    const Bytes& row = ctx->script->rows.at(static_cast<size_t>(index));
    if (!row.empty()) memcpy(rowBuffer, row.data(), row.size());
    return RES_OK;
}

int32_t XBM_CALL release(ImageDescription*, ImageDescription** prepared, uint32_t* state,
                         uint8_t** rowBuffer, uint8_t** colourInfo) {
    // The context is found through the state's request: callbackValue1 sits 4 bytes on.
    SaveContext* ctx = reinterpret_cast<SaveContext*>(state[1]);
    ctx->run->releases++;
    ctx->run->releasedNulls =
        *prepared == nullptr && *rowBuffer == nullptr && *colourInfo == nullptr;
    return RES_OK;
}

} // namespace

const char XBM_EXAMPLE_113[] = "#define img_width 10 \n"
                               "#define img_height 2 \n"
                               "static unsigned char img_bits[] = { \n"
                               " 0xff , 0x03 ,\n"
                               " 0x01 , 0x02 }; \n";

InfoRun runInfo(const std::string& fileBytes, int32_t entryPosition) {
    memk::putFile(MEMORY_FILE, fileBytes);
    const int32_t handle = memk::hostOpen(MEMORY_FILE);
    InfoRun run;
    // The filler shows which fields the query left alone; the one in the request keeps an unset
    // field from passing as zero.
    memset(&run.info, 0xAA, sizeof run.info);
    FltInfoRequest request;
    memset(&request, 0xCC, sizeof request);
    request.fileHandle = handle;
    request.fileInfo = &run.info;
    if (entryPosition != 0) {
        krnSeek(handle, entryPosition, 0);
    }
    memk::clearCalls();
    run.res = fltInfo(&request);
    run.position = memk::position(handle);
    memk::hostClose(handle);
    return run;
}

LoadRun runLoad(const std::string& fileBytes, int32_t width, int32_t height, RowAnswer answer) {
    memk::putFile(MEMORY_FILE, fileBytes);
    LoadRun run;
    memset(&run.image, 0xEE, sizeof run.image);
    run.image.width = width;
    run.image.height = height;
    LoadContext ctx{&run, std::move(answer)};
    FltLoadRequest request;
    memset(&request, 0xCC, sizeof request);
    request.fileName = MEMORY_FILE;
    request.imageDescription = &run.image;
    request.rowCallback = deliver;
    request.callbackValue = 0x1234ABCD;
    // ctx and run live in this frame, so the callback can use them only until fltLoad returns.
    request.userData = reinterpret_cast<uint32_t>(&ctx);
    memk::clearCalls();
    run.res = fltLoad(&request);
    return run;
}

SaveRun runSave(const SaveScript& script, const std::string& existing, bool fileAlreadyThere) {
    // existing counts only with the flag, which lets a test tell an empty file from none.
    if (fileAlreadyThere) memk::putFile(script.fileName, existing);
    SaveRun run;
    SaveContext ctx;
    ctx.script = &script;
    ctx.run = &run;
    memset(&ctx.prepared, 0, sizeof ctx.prepared);
    ctx.prepared.width = script.width;
    ctx.prepared.height = script.height;
    ctx.prepared.viewCode = script.preparedViewCode;
    const int32_t rowLength = script.width > 0 ? (script.width + 7) / 8 : 0;
    // One byte more than a row needs, 3 for a width of 10, so data() is not null even at width 0.
    // Script rows must fit in it, since fetch copies them whole.
    ctx.rowBuffer.assign(static_cast<size_t>(rowLength) + 1, 0);
    memset(ctx.colourInfo, 0, sizeof ctx.colourInfo);
    ctx.colourInfo[XBM_COLOUR_INFO_INVERT_AT] = script.colourByte;

    ImageDescription source;
    // The source stays 0 by 0; the real size is given only in the prepared description.
    memset(&source, 0, sizeof source);
    source.viewCode = script.sourceViewCode;

    FltSaveRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = script.fileName.c_str();
    request.imageDescription = &source;
    request.bitsPerPixel = script.bitsPerPixel;
    request.callbackState = 7;
    request.callbackValue1 = reinterpret_cast<uint32_t>(&ctx);
    request.callbackValue2 = 0xBEEF;
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.fetchRowCallback = fetch;
    memk::clearCalls();
    run.res = fltSave(&request);
    run.fileExists = memk::hasFile(script.fileName);
    run.file = memk::fileBytes(script.fileName);
    return run;
}

std::string packRowsToXbm(const std::string& identifier, int32_t width,
                          const std::vector<Bytes>& rows, bool invert) {
    static const char* hex = "0123456789abcdef";
    std::string out = "#define " + identifier + "_width " + std::to_string(width) + " \n";
    out += "#define " + identifier + "_height " + std::to_string(rows.size()) + " \n";
    out += "static unsigned char " + identifier + "_bits[] = { ";
    for (const Bytes& row : rows) {
        out += "\n";
        for (uint8_t b : row) {
            // Mirrors the byte, bit j going to bit 7 - j, because XBM keeps the leftmost pixel in
            // the lowest bit. The host byte 0xC0 becomes 0x03, or 0xfc when inverted.
            uint8_t v = 0;
            for (int j = 0; j < 8; ++j)
                v = static_cast<uint8_t>(v | (((b >> j) & 1) << (7 - j)));
            if (invert) v = static_cast<uint8_t>(~v);
            out += " 0x";
            out += hex[v >> 4];
            out += hex[v & 15];
            out += " ,";
        }
    }
    // The last item's comma gives way to the closing brace. With no rows the text stops after the
    // opening brace.
    if (!rows.empty()) {
        out.pop_back();
        out += "}; \n";
    }
    return out;
}

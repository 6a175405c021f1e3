// A save driven by the input: view size and codes, the inversion byte, a fetch
// failure, kernel faults. ReleaseCallback must follow every preparation once,
// and a save that succeeds must load back to the rows it fetched.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "memory_kernel.h"
#include "xbmfilter.h"

namespace {

// What one input decides about the host's side of a save, and what the callbacks saw of it. Its
// address travels through the request as a 32-bit value, which is how prepare, fetch and release
// find it.
struct Script {
    ImageDescription source;
    ImageDescription view;
    std::vector<uint8_t> rowBuffer;
    uint8_t colourInfo[XBM_COLOUR_INFO_SIZE];
    std::vector<uint8_t> pixels; // the rows the host holds, by index
    // Bytes per row at one bit per pixel, rounded up: width 9 gives 2. A width of 0 or less gives
    // 0, and fetch then copies nothing.
    int32_t rowLength;
    int32_t failAt; // fetch order position that fails, or -1
    int32_t prepareAnswer;
    int32_t prepares, releases, fetches;
    // Indexes in the order the rows were delivered, which the reload is compared against; a failed
    // fetch leaves no entry.
    std::vector<int32_t> order;
};

int32_t XBM_CALL prepare(ImageDescription*, ImageDescription** prepared, int32_t, uint32_t*,
                         uint8_t** rowBuffer, uint32_t, uint32_t value1, uint32_t,
                         uint8_t** colourInfo) {
    Script* s = reinterpret_cast<Script*>(value1);
    ++s->prepares;
    *prepared = &s->view;
    *rowBuffer = s->rowBuffer.data();
    *colourInfo = s->colourInfo;
    return s->prepareAnswer;
}

int32_t XBM_CALL fetch(ImageDescription*, ImageDescription* prepared, uint8_t* rowBuffer,
                       int32_t index, uint32_t, uint32_t, uint32_t value1, uint32_t, uint8_t*) {
    Script* s = reinterpret_cast<Script*>(value1);
    fuzzCheck(s->releases == 0, "no fetch after the release");
    fuzzCheck(prepared == &s->view, "the prepared view is passed back");
    fuzzCheck(index >= 0, "row indexes are not negative");
    // The position counts from 0 and is compared before it moves on, so a failAt of 0 fails the
    // first fetch. Returning ahead of push_back keeps undelivered rows out of order.
    if (s->fetches++ == s->failAt) return -200;
    s->order.push_back(index);
    if (s->rowLength > 0) {
        // With 2-byte rows, index 5 needs bytes 10 and 11 to exist; the bound is checked before
        // the copy reads them.
        const size_t at = static_cast<size_t>(index) * static_cast<size_t>(s->rowLength);
        fuzzCheck(at + static_cast<size_t>(s->rowLength) <= s->pixels.size(),
                  "the row index is within the view");
        memcpy(rowBuffer, &s->pixels[at], static_cast<size_t>(s->rowLength));
    }
    return RES_OK;
}

int32_t XBM_CALL release(ImageDescription*, ImageDescription**, uint32_t* state, uint8_t**,
                         uint8_t**) {
    // This callback has no value1 argument, so the script's address is taken from the second
    // element of state.
    Script* s = reinterpret_cast<Script*>(state[1]);
    ++s->releases;
    return RES_OK;
}

struct Loaded {
    std::vector<uint8_t> bits;
    int32_t rowLength;
};

int32_t XBM_CALL collect(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                         int32_t, uint32_t) {
    Loaded* l = reinterpret_cast<Loaded*>(userData);
    l->bits.insert(l->bits.end(), row, row + l->rowLength);
    return RES_OK;
}

} // namespace

// Spends up to eight input bytes on the script and repeats the rest as pixels. One save runs under
// the chosen faults, then a load without faults reads the file back for comparison. A save that
// fails is a valid outcome; only a broken invariant aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in = {data, size};
    memk::reset();
    memk::setLogging(false);

    static Script s; // reused between inputs to keep allocations down
    s.source = ImageDescription();
    s.view = ImageDescription();
    const uint32_t shape = fuzzTake(&in, 4);
    s.view.width = static_cast<int32_t>(shape & 0xFFF) - 8;         // -8 to 4087
    s.view.height = static_cast<int32_t>((shape >> 12) & 0x3F) - 1; // -1 to 62
    s.view.viewCode = (shape >> 18) & 0xF;
    s.source.viewCode = (shape >> 22) & 3;
    const bool prepareFails = (shape >> 24) & 1;
    s.colourInfo[XBM_COLOUR_INFO_INVERT_AT] = static_cast<uint8_t>(fuzzTake(&in, 1));
    // Only bytes from 200 up name a position that can be reached: 203 becomes 3 and fails the
    // fourth fetch, while 199 becomes -1 and fails none.
    s.failAt = static_cast<int32_t>(fuzzTake(&in, 1)) - 200; // mostly none
    // Split into bit fields: 0x0021 makes the open fail and sets writeShortAt to 2, leaving the
    // other two at 0.
    const uint32_t faults = fuzzTake(&in, 2);
    memk::Faults f;
    f.failOpen = (faults & 0xF) == 1;
    f.writeShortAt = (faults >> 4) & 0x7;
    f.writeFailAt = (faults >> 7) & 0x7;
    f.seekFailAt = (faults >> 10) & 0x3;
    memk::setFaults(f);
    s.prepareAnswer = prepareFails ? -100 : RES_OK;

    const bool rowsAlongWidth = XBM_VIEW_ALONG_WIDTH(s.view.viewCode);
    // Views whose rows run along the width stay narrow, so that one input stays fast.
    if (rowsAlongWidth) s.view.width = static_cast<int32_t>(shape & 0x7F) - 8;
    // Along the width, the width counts the rows as well as the pixels in each. Twelve bits would
    // allow 4087 rows of 511 bytes, about 2 MB; the seven bits taken above stop at 119 rows of 15
    // bytes.
    const int32_t rows = rowsAlongWidth ? s.view.width : s.view.height;
    s.rowLength = s.view.width > 0 ? (s.view.width + 7) / 8 : 0;
    const int32_t heldRows = rows > 0 ? rows : 0;
    s.pixels.assign(static_cast<size_t>(s.rowLength) * static_cast<size_t>(heldRows), 0);
    // With no input left the pixels are zero, which also keeps the remainder from dividing by 0.
    for (size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = in.size ? in.data[i % in.size] : 0;
    // The extra byte gives prepare a non-null buffer to hand out even when rowLength is 0.
    s.rowBuffer.assign(static_cast<size_t>(s.rowLength) + 1, 0);
    // The script is static, so the counts of the last input must go: a leftover release would trip
    // the check in fetch.
    s.prepares = s.releases = s.fetches = 0;
    s.order.clear();

    FltSaveRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = "C:\\fuzz.xbm";
    request.imageDescription = &s.source;
    request.bitsPerPixel = 1;
    request.callbackValue1 = reinterpret_cast<uint32_t>(&s);
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.fetchRowCallback = fetch;
    const int32_t res = fltSave(&request);
    // Checked before res is looked at, because the pairing has to hold for failed saves too.
    fuzzCheck(s.prepares == 1 && s.releases == 1, "one preparation, one release");
    fuzzCheck(memk::openHandles() == 0, "the saved file is closed");
    if (prepareFails)
        fuzzCheck(res == -100 && !memk::hasFile("C:\\fuzz.xbm"),
                  "a failed preparation touches no file");
    if (res != RES_OK || rows <= 0) return 0;
    fuzzCheck(static_cast<int32_t>(s.order.size()) == rows, "every row fetched once");

    // Load it back and compare with the rows in the order they were written.
    memk::setFaults(memk::Faults());
    Loaded loaded;
    // Must be set before the load, since collect copies this many bytes from each row.
    loaded.rowLength = s.rowLength;
    ImageDescription image = ImageDescription();
    image.width = s.view.width;
    // The number of rows fetched, which for a view along the width is not view.height.
    image.height = rows;
    FltLoadRequest load;
    memset(&load, 0, sizeof load);
    load.fileName = "C:\\fuzz.xbm";
    load.imageDescription = &image;
    load.rowCallback = collect;
    load.userData = reinterpret_cast<uint32_t>(&loaded);
    const int32_t back = fltLoad(&load);
    // The reader refuses a header dimension of 0, which such views write.
    if (s.view.width <= 0 || s.view.height <= 0) return 0;
    fuzzCheck(back == RES_OK, "a saved file loads back");
    const uint8_t mask =
        s.colourInfo[XBM_COLOUR_INFO_INVERT_AT] < XBM_COLOUR_INFO_INVERT_BELOW ? 0xFF : 0x00;
    // r is the row's place in the file and order[r] its index at the host. If the third row
    // fetched had index 5 and rows are 2 bytes long, loaded bytes 4 and 5 must match pixels 10 and
    // 11.
    for (size_t r = 0; r < s.order.size(); ++r) {
        const size_t at = static_cast<size_t>(s.order[r]) * static_cast<size_t>(s.rowLength);
        for (int32_t k = 0; k < s.rowLength; ++k) {
            const uint8_t want = static_cast<uint8_t>(s.pixels[at + static_cast<size_t>(k)] ^ mask);
            fuzzCheck(loaded.bits[r * static_cast<size_t>(s.rowLength) + static_cast<size_t>(k)] ==
                          want,
                      "loaded pixels equal the saved ones");
        }
    }
    return 0;
}

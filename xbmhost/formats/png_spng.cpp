// PNG through libspng.
#include <spng.h>
#include <string.h>

#include <memory>
#include <vector>

#include "base/image_limits.h"
#include "formats/png_io.h"
#include "platform/interrupts.h"

namespace {

// What one chunk and all the kept chunks together may cost: as much as the
// grey picture itself, and never less than PNG_METADATA_FLOOR, so that an
// icon may carry a colour profile or text of ordinary size. A compressed
// text or profile that would inflate beyond this is refused, not inflated.
constexpr size_t PNG_METADATA_FLOOR = size_t(1) << 20;

bool failed(int res, std::string* error) {
    *error = res == SPNG_ECHUNK_LIMITS
                 ? "its text or colour profile would take more memory than the picture itself "
                   "(at most the picture's pixels in bytes, or 1 MiB)"
                 : spng_strerror(res);
    return false;
}

// Adam7's passes: the first column and the step between columns of each.
// The last pass, like a row that is not interlaced, brings every column.
constexpr int32_t PASS_FIRST_COLUMN[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int32_t PASS_COLUMN_STEP[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int WHOLE_ROW_PASS = 6;

// The grey levels of the columns a pass brought.
void greyPass(const uint8_t* rgba, int pass, int32_t width, uint8_t background, uint8_t* row) {
    for (int32_t x = PASS_FIRST_COLUMN[pass]; x < width; x += PASS_COLUMN_STEP[pass]) {
        const uint8_t* p = rgba + 4 * static_cast<size_t>(x);
        row[x] = static_cast<uint8_t>(pngLuminanceOver(p[0], p[1], p[2], p[3], background));
    }
}

// As libspng's own file reader answers: the end is an end, anything else an error.
int readFromSource(spng_ctx*, void* user, void* to, size_t n) {
    ByteSource* in = static_cast<ByteSource*>(user);
    if (sourceRead(in, to, n) == n) return 0;
    return sourceFailed(in) ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

// Frees the context on every path, a thrown bad_alloc's among them.
struct ContextOwner {
    spng_ctx* ctx;
    ~ContextOwner() { spng_ctx_free(ctx); }
};

} // namespace

bool pngRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) {
        *error = "out of memory";
        return false;
    }
    const ContextOwner owner{ctx};
    int res = spng_set_png_stream(ctx, readFromSource, in);
    if (res != 0) return failed(res, error);
    spng_ihdr ihdr;
    res = spng_get_ihdr(ctx, &ihdr);
    if (res != 0) return failed(res, error);
    std::string why;
    if (!greyImageSizeAllowed(ihdr.width, ihdr.height, &why)) {
        *error = "the PNG image " + why;
        return false;
    }
    const int32_t width = static_cast<int32_t>(ihdr.width);
    const int32_t height = static_cast<int32_t>(ihdr.height);
    const size_t rowLength = static_cast<size_t>(width);
    const size_t pictureBytes = rowLength * static_cast<size_t>(height);
    const size_t metadata = pictureBytes > PNG_METADATA_FLOOR ? pictureBytes : PNG_METADATA_FLOOR;
    res = spng_set_chunk_limits(ctx, metadata, metadata);
    if (res != 0) return failed(res, error);

    // Rows are decoded one at a time into one RGBA row; interlaced ones pass
    // by seven times, each pass bringing its own columns. The grey picture
    // grows as rows arrive, so that a file that ends early never costs the
    // whole size its header declares.
    res = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                            SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (res != 0) return failed(res, error);
    const bool interlaced = ihdr.interlace_method != 0;
    std::vector<uint8_t> level;
    level.reserve(pictureBytes);
    std::vector<uint8_t> rgba(4 * rowLength);
    for (;;) {
        if (interrupted()) {
            *error = "interrupted";
            return false;
        }
        spng_row_info info;
        res = spng_get_row_info(ctx, &info);
        if (res != 0) break;
        res = spng_decode_row(ctx, rgba.data(), rgba.size());
        if (res != 0 && res != SPNG_EOI) break;
        if (info.row_num < ihdr.height) {
            const size_t end = rowLength * (static_cast<size_t>(info.row_num) + 1);
            if (level.size() < end) level.resize(end, 255);
            uint8_t* row = &level[rowLength * static_cast<size_t>(info.row_num)];
            const bool partial = interlaced && info.pass >= 0 && info.pass < WHOLE_ROW_PASS;
            greyPass(rgba.data(), partial ? info.pass : WHOLE_ROW_PASS, width, background, row);
        }
        if (res == SPNG_EOI) break;
    }
    if (res != SPNG_EOI) return failed(res, error);
    level.resize(pictureBytes, 255);
    image->width = width;
    image->height = height;
    image->level = std::move(level);
    return true;
}

struct PngWriter {
    ContextOwner owner;
    std::vector<uint8_t> row; // the PNG's own packing: 1 is white
};

PngWriter* pngWriterStart(FILE* out, int32_t width, int32_t height, std::string* error) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    std::unique_ptr<PngWriter> writer(new PngWriter{ContextOwner{ctx}, {}});
    spng_ihdr ihdr;
    memset(&ihdr, 0, sizeof ihdr);
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 1;
    ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    int res = spng_set_png_file(ctx, out);
    if (res == 0) res = spng_set_ihdr(ctx, &ihdr);
    if (res == 0) {
        res = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    if (res != 0) {
        *error = spng_strerror(res);
        return nullptr;
    }
    writer->row.assign(static_cast<size_t>(hostRowLength(width)), 0);
    return writer.release();
}

bool pngWriterRow(PngWriter* writer, const uint8_t* row, std::string* error) {
    for (size_t i = 0; i < writer->row.size(); ++i)
        writer->row[i] = static_cast<uint8_t>(~row[i]);
    const int res = spng_encode_row(writer->owner.ctx, writer->row.data(), writer->row.size());
    // The last row answers SPNG_EOI: the image is complete.
    if (res != 0 && res != SPNG_EOI) return failed(res, error);
    return true;
}

bool pngWriterFinish(PngWriter* writer, std::string* error) {
    int res = 0;
    spng_row_info info;
    // Rows still owed mean the image was cut short.
    if (spng_get_row_info(writer->owner.ctx, &info) == 0) res = SPNG_EOVERFLOW;
    if (res != 0) return failed(res, error);
    return true;
}

void pngWriterFree(PngWriter* writer) {
    delete writer;
}

// PNG through libspng, loaded on first use: a process that converts no PNG
// never loads it (or zlib).
#include <dlfcn.h>
#include <spng.h>
#include <string.h>

#include <vector>

#include "base/image_limits.h"
#include "formats/png_io.h"

namespace {

// The library's entry points, resolved once per process.
struct Spng {
    bool loaded;
    const char* problem;
    decltype(&::spng_ctx_new) ctx_new;
    decltype(&::spng_ctx_free) ctx_free;
    decltype(&::spng_set_png_file) set_png_file;
    decltype(&::spng_get_ihdr) get_ihdr;
    decltype(&::spng_set_ihdr) set_ihdr;
    decltype(&::spng_decoded_image_size) decoded_image_size;
    decltype(&::spng_decode_image) decode_image;
    decltype(&::spng_get_row_info) get_row_info;
    decltype(&::spng_decode_row) decode_row;
    decltype(&::spng_encode_image) encode_image;
    decltype(&::spng_encode_row) encode_row;
    decltype(&::spng_strerror) strerror;
};

template <typename F> bool bind(void* library, const char* name, F* f) {
    void* p = dlsym(library, name);
    memcpy(f, &p, sizeof p);
    return p != nullptr;
}

Spng loadSpng() {
    Spng s;
    memset(&s, 0, sizeof s);
    void* library = dlopen("libspng.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        s.problem = "PNG support needs libspng (libspng.so.0), which cannot be loaded";
        return s;
    }
    s.loaded = bind(library, "spng_ctx_new", &s.ctx_new) &&
               bind(library, "spng_ctx_free", &s.ctx_free) &&
               bind(library, "spng_set_png_file", &s.set_png_file) &&
               bind(library, "spng_get_ihdr", &s.get_ihdr) &&
               bind(library, "spng_set_ihdr", &s.set_ihdr) &&
               bind(library, "spng_decoded_image_size", &s.decoded_image_size) &&
               bind(library, "spng_decode_image", &s.decode_image) &&
               bind(library, "spng_get_row_info", &s.get_row_info) &&
               bind(library, "spng_decode_row", &s.decode_row) &&
               bind(library, "spng_encode_image", &s.encode_image) &&
               bind(library, "spng_encode_row", &s.encode_row) &&
               bind(library, "spng_strerror", &s.strerror);
    if (!s.loaded) s.problem = "libspng.so.0 lacks the functions this program needs";
    return s;
}

// Thread-safe: the first caller loads, the others wait for it.
const Spng& spng() {
    static const Spng library = loadSpng();
    return library;
}

bool unavailable(std::string* error) {
    if (spng().loaded) return false;
    *error = spng().problem;
    return true;
}

// Interlaced images are decoded whole; this bounds what they may ask for.
constexpr size_t MAX_WHOLE_DECODE = size_t(1) << 28;

void greyRow(const uint8_t* rgba, int32_t width, uint8_t* row) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = rgba + 4 * static_cast<size_t>(x);
        row[x] = static_cast<uint8_t>(pngLuminanceOverWhite(p[0], p[1], p[2], p[3]));
    }
}

bool failed(int res, std::string* error) {
    *error = spng().strerror(res);
    return false;
}

} // namespace

bool pngRead(FILE* in, GreyImage* image, std::string* error) {
    if (unavailable(error)) return false;
    const Spng& lib = spng();
    spng_ctx* ctx = lib.ctx_new(0);
    if (ctx == nullptr) {
        *error = "out of memory";
        return false;
    }
    struct Release {
        spng_ctx* ctx;
        ~Release() { spng().ctx_free(ctx); }
    } release{ctx};
    int res = lib.set_png_file(ctx, in);
    if (res != 0) return failed(res, error);
    spng_ihdr ihdr;
    res = lib.get_ihdr(ctx, &ihdr);
    if (res != 0) return failed(res, error);
    std::string why;
    if (!greyImageSizeAllowed(ihdr.width, ihdr.height, &why)) {
        *error = "the PNG image " + why;
        return false;
    }
    const int32_t width = static_cast<int32_t>(ihdr.width);
    const int32_t height = static_cast<int32_t>(ihdr.height);
    const size_t rowLength = static_cast<size_t>(width);
    image->width = width;
    image->height = height;
    image->level.assign(rowLength * static_cast<size_t>(height), 255);
    const size_t rgbaRow = 4 * static_cast<size_t>(width);

    if (ihdr.interlace_method != 0) {
        size_t size = 0;
        res = lib.decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        if (res != 0) return failed(res, error);
        if (size > MAX_WHOLE_DECODE) {
            *error = "the interlaced PNG image is too large";
            return false;
        }
        std::vector<uint8_t> rgba(size);
        res = lib.decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        if (res != 0) return failed(res, error);
        for (int32_t y = 0; y < height; ++y) {
            greyRow(&rgba[rgbaRow * static_cast<size_t>(y)], width,
                    &image->level[rowLength * static_cast<size_t>(y)]);
        }
        return true;
    }
    // One row at a time: memory stays one RGBA row beside the 1-bit image.
    res = lib.decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                           SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (res != 0) return failed(res, error);
    std::vector<uint8_t> rgba(rgbaRow);
    for (;;) {
        spng_row_info info;
        res = lib.get_row_info(ctx, &info);
        if (res != 0) break;
        res = lib.decode_row(ctx, rgba.data(), rgba.size());
        if (res != 0 && res != SPNG_EOI) break;
        if (info.row_num < ihdr.height) {
            greyRow(rgba.data(), width, &image->level[rowLength * static_cast<size_t>(info.row_num)]);
        }
        if (res == SPNG_EOI) break;
    }
    if (res != SPNG_EOI) return failed(res, error);
    return true;
}

struct PngWriter {
    spng_ctx* ctx;
    int32_t width;
    std::vector<uint8_t> row; // the PNG's own packing: 1 is white
};

PngWriter* pngWriterStart(FILE* out, int32_t width, int32_t height, std::string* error) {
    if (unavailable(error)) return nullptr;
    const Spng& lib = spng();
    spng_ctx* ctx = lib.ctx_new(SPNG_CTX_ENCODER);
    if (ctx == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    spng_ihdr ihdr;
    memset(&ihdr, 0, sizeof ihdr);
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 1;
    ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    int res = lib.set_png_file(ctx, out);
    if (res == 0) res = lib.set_ihdr(ctx, &ihdr);
    if (res == 0) {
        res = lib.encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    if (res != 0) {
        *error = lib.strerror(res);
        lib.ctx_free(ctx);
        return nullptr;
    }
    PngWriter* writer = new PngWriter;
    writer->ctx = ctx;
    writer->width = width;
    writer->row.assign(static_cast<size_t>(hostRowLength(width)), 0);
    return writer;
}

bool pngWriterRow(PngWriter* writer, const uint8_t* row, std::string* error) {
    for (size_t i = 0; i < writer->row.size(); ++i)
        writer->row[i] = static_cast<uint8_t>(~row[i]);
    const int res = spng().encode_row(writer->ctx, writer->row.data(), writer->row.size());
    // The last row answers SPNG_EOI: the image is complete.
    if (res != 0 && res != SPNG_EOI) return failed(res, error);
    return true;
}

bool pngWriterFinish(PngWriter* writer, std::string* error) {
    int res = 0;
    spng_row_info info;
    // Rows still owed mean the image was cut short.
    if (spng().get_row_info(writer->ctx, &info) == 0) res = SPNG_EOVERFLOW;
    spng().ctx_free(writer->ctx);
    delete writer;
    if (res != 0) return failed(res, error);
    return true;
}

void pngWriterAbandon(PngWriter* writer) {
    if (writer == nullptr) return;
    spng().ctx_free(writer->ctx);
    delete writer;
}

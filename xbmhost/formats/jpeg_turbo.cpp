// JPEG through libjpeg-turbo (Debian's libjpeg62-turbo for i386).
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

#include <memory>
#include <vector>

#include "base/image_limits.h"
#include "formats/picture_readers.h"
#include "platform/interrupts.h"

namespace {

// What the library may allocate besides the grey picture: a progressive file
// keeps all its coefficients, two bytes each, up to three a pixel in colour.
// Beyond that (and never beyond 768 MiB in a 32-bit process) it refuses
// rather than grows, for it has no backing store.
constexpr long JPEG_MEMORY_FLOOR = 16L << 20;
constexpr long JPEG_MEMORY_CEILING = 768L << 20;

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the setjmp in decode(), whose frame holds no object with
// a destructor.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo) {
    ErrorJump* error = reinterpret_cast<ErrorJump*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    longjmp(error->jump, 1);
}

// Warnings are not printed; a file cut short is an error of its own (below).
void quietMessage(j_common_ptr, int) {}

// The bytes come from the source in chunks; its end is an error rather
// than the fake end marker libjpeg's own source inserts, so that a file cut
// short is refused, not filled with grey.
struct Source {
    jpeg_source_mgr manager;
    ByteSource* in;
    JOCTET buffer[65536];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    Source* source = reinterpret_cast<Source*>(cinfo->src);
    const size_t n = sourceRead(source->in, source->buffer, sizeof source->buffer);
    if (n == 0) {
        ErrorJump* error = reinterpret_cast<ErrorJump*>(cinfo->err);
        snprintf(error->message, sizeof error->message, "%s",
                 sourceFailed(source->in) ? "the file cannot be read" : "the file ends too soon");
        longjmp(error->jump, 1);
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    Source* source = reinterpret_cast<Source*>(cinfo->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        fillInput(cinfo);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void termSource(j_decompress_ptr) {}

struct Decode {
    jpeg_decompress_struct cinfo;
    ErrorJump error;
    Source source;
    int32_t sideNeeded;
    std::vector<uint8_t> level;
    std::vector<uint8_t> samples; // one decoded row
    int32_t width;
    int32_t height;
    bool stopped;
    std::string why; // a refusal of ours, not the library's
};

uint8_t greyOfCmyk(const uint8_t* p, bool inverted) {
    // Adobe's files (nearly all CMYK JPEGs) hold the inks inverted.
    const int c = inverted ? p[0] : 255 - p[0];
    const int m = inverted ? p[1] : 255 - p[1];
    const int y = inverted ? p[2] : 255 - p[2];
    const int k = inverted ? p[3] : 255 - p[3];
    return static_cast<uint8_t>(
        pngLuminance((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255));
}

bool decode(Decode* d) {
    if (setjmp(d->error.jump) != 0) return false;
    jpeg_read_header(&d->cinfo, TRUE);
    std::string* why = &d->why;
    if (!greyImageSizeAllowed(d->cinfo.image_width, d->cinfo.image_height, why)) {
        d->why = "the JPEG image " + d->why;
        return false;
    }
    const J_COLOR_SPACE space = d->cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    d->cinfo.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // The exact integer transform and no fancy shortcuts: the same pixels
    // on every machine, whatever its SIMD.
    d->cinfo.dct_method = JDCT_ISLOW;
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom = jpegShrinkFor(d->cinfo.image_width, d->cinfo.image_height, d->sideNeeded);
    const uint64_t pixels = static_cast<uint64_t>(d->cinfo.image_width) * d->cinfo.image_height;
    const uint64_t budget = 6 * pixels + static_cast<uint64_t>(JPEG_MEMORY_FLOOR);
    d->cinfo.mem->max_memory_to_use = budget < static_cast<uint64_t>(JPEG_MEMORY_CEILING)
                                          ? static_cast<long>(budget)
                                          : JPEG_MEMORY_CEILING;
    jpeg_start_decompress(&d->cinfo);
    d->width = static_cast<int32_t>(d->cinfo.output_width);
    d->height = static_cast<int32_t>(d->cinfo.output_height);
    const size_t rowLength = static_cast<size_t>(d->width);
    const size_t components = static_cast<size_t>(d->cinfo.output_components);
    d->samples.resize(rowLength * components);
    // The grey picture grows as rows arrive, as the PNG reader's does.
    d->level.reserve(rowLength * static_cast<size_t>(d->height));
    const bool inverted = d->cinfo.saw_Adobe_marker != 0;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        if (interrupted()) {
            d->stopped = true;
            return false;
        }
        JSAMPROW row = d->samples.data();
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) continue;
        const size_t start = d->level.size();
        d->level.resize(start + rowLength);
        uint8_t* grey = &d->level[start];
        const uint8_t* p = d->samples.data();
        for (size_t x = 0; x < rowLength; ++x, p += components) {
            grey[x] = components == 1   ? p[0]
                      : components == 4 ? greyOfCmyk(p, inverted)
                                        : static_cast<uint8_t>(pngLuminance(p[0], p[1], p[2]));
        }
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

// The decompressor made and the file decoded; a failure of the library on
// the way jumps back here, whose frame holds no object with a destructor.
bool createAndDecode(Decode* d, ByteSource* in) {
    if (setjmp(d->error.jump) != 0) return false;
    jpeg_create_decompress(&d->cinfo);
    d->source.in = in;
    d->source.manager.init_source = initSource;
    d->source.manager.fill_input_buffer = fillInput;
    d->source.manager.skip_input_data = skipInput;
    d->source.manager.resync_to_restart = jpeg_resync_to_restart;
    d->source.manager.term_source = termSource;
    d->source.manager.bytes_in_buffer = 0;
    d->source.manager.next_input_byte = nullptr;
    d->cinfo.src = &d->source.manager;
    return decode(d);
}

// Destroys the decompressor (and the library's memory) on every path, a
// thrown bad_alloc's among them; destroying one never created is harmless.
struct DecompressOwner {
    jpeg_decompress_struct* cinfo;
    ~DecompressOwner() { jpeg_destroy_decompress(cinfo); }
};

} // namespace

bool jpegRead(ByteSource* in, int32_t sideNeeded, GreyImage* image, std::string* error) {
    const std::unique_ptr<Decode> d(new Decode());
    const DecompressOwner owner{&d->cinfo};
    d->cinfo.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = errorExit;
    d->error.manager.emit_message = quietMessage;
    d->error.message[0] = '\0';
    d->sideNeeded = sideNeeded;
    const bool ok = createAndDecode(d.get(), in);
    if (ok) {
        image->width = d->width;
        image->height = d->height;
        image->level = std::move(d->level);
    } else if (d->stopped) {
        *error = "interrupted";
    } else if (!d->why.empty()) {
        *error = d->why;
    } else {
        *error = std::string("cannot read the JPEG file: ") + d->error.message;
    }
    return ok;
}

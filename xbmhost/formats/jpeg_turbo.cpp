// JPEG through libjpeg-turbo (Debian's libjpeg62-turbo for i386).
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>

#include <memory>
#include <vector>

#include "base/image_limits.h"
#include "formats/exif_orientation.h"
#include "formats/picture_readers.h"
#include "platform/interrupts.h"

namespace {

// What reading may take in all (base/image_limits.h): the grey picture, and
// the library's own memory. Its large arrays are the coefficients that a
// progressive or many-scan file keeps whole (128 bytes a block of 8 x 8);
// beyond its limit it would want a backing store, which it has not, so a
// file that would need more is refused first, by what it needs. Its buffers
// of a few rows are allowed for beside them.
constexpr uint64_t JPEG_ROW_BUFFERS = uint64_t(16) << 20;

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

// A warning that the data is damaged or cut short ends the decoding as an
// error would: the rows it leaves are not the file's, and the library's SIMD
// and plain paths fill them differently. Only those about metadata pass: an
// unknown JFIF revision or Adobe transform code. Trace messages are dropped.
void warningsRefused(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    cinfo->err->error_exit(cinfo);
}

// The bytes come from the source in chunks; its end is an error rather
// than the fake end marker libjpeg's own source inserts, so that a file cut
// short is refused, not filled with grey.
struct Source {
    jpeg_source_mgr manager;
    ByteSource* in;
    JOCTET buffer[65536];
    // The first APP1 segment that is EXIF (before the first scan): the
    // orientation comes from it.
    bool sawExif;
    int orientation;
    JOCTET app1[65535];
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

JOCTET nextByte(j_decompress_ptr cinfo) {
    if (cinfo->src->bytes_in_buffer == 0) fillInput(cinfo);
    --cinfo->src->bytes_in_buffer;
    return *cinfo->src->next_input_byte++;
}

// Each APP1 segment: the first EXIF one is kept (at most 64 KiB, the most a
// segment holds) for its orientation; the others are passed over.
boolean readApp1(j_decompress_ptr cinfo) {
    Source* source = reinterpret_cast<Source*>(cinfo->src);
    size_t length = static_cast<size_t>(nextByte(cinfo)) << 8;
    length |= nextByte(cinfo);
    length = length < 2 ? 0 : length - 2;
    if (source->sawExif) {
        skipInput(cinfo, static_cast<long>(length));
        return TRUE;
    }
    for (size_t i = 0; i < length; ++i)
        source->app1[i] = nextByte(cinfo);
    if (length >= 6 && memcmp(source->app1, "Exif\0\0", 6) == 0) {
        source->sawExif = true;
        source->orientation = exifOrientation(source->app1, length);
    }
    return TRUE;
}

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

// The bytes of the coefficients the library keeps whole, as it will ask for
// them: a file of several scans (progressive, or one scan per component)
// keeps every block of every component; one scan keeps none.
uint64_t keptCoefficients(j_decompress_ptr cinfo) {
    if (!jpeg_has_multiple_scans(cinfo)) return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& component = cinfo->comp_info[c];
        const uint64_t h = static_cast<uint64_t>(component.h_samp_factor);
        const uint64_t v = static_cast<uint64_t>(component.v_samp_factor);
        const uint64_t across = (component.width_in_blocks + h - 1) / h * h;
        const uint64_t down = (component.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

} // namespace

// The library's plain inverse transforms (its jdct.h, which is not
// installed), exported by every build of it.
extern "C" {
void jpeg_idct_islow(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
void jpeg_idct_4x4(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
void jpeg_idct_2x2(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
void jpeg_idct_1x1(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
}

namespace {

// The plain inverse transform for every component, in place of the one the
// library chose for the processor. Its SIMD transform works in 16-bit lanes
// and saturates where the plain one keeps 32 bits and wraps: on well-formed
// files they agree, on damaged data that decodes without a warning they do
// not, and the WebAssembly build has only the plain one. The stages after it
// (upsampling, colour conversion) agree bit for bit either way. The methods
// are set for the one output pass by jpeg_start_decompress.
void plainInverseTransforms(j_decompress_ptr cinfo) {
    for (int c = 0; c < cinfo->num_components; ++c) {
        inverse_DCT_method_ptr plain = nullptr;
        switch (cinfo->comp_info[c].DCT_scaled_size) {
        case 8: plain = jpeg_idct_islow; break;
        case 4: plain = jpeg_idct_4x4; break;
        case 2: plain = jpeg_idct_2x2; break;
        case 1: plain = jpeg_idct_1x1; break;
        default: break;
        }
        if (plain != nullptr) cinfo->idct->inverse_DCT[c] = plain;
    }
}

bool decode(Decode* d) {
    if (setjmp(d->error.jump) != 0) return false;
    jpeg_read_header(&d->cinfo, TRUE);
    // Only the segments before the first scan count, as browsers read them.
    d->source.sawExif = true;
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
    jpeg_calc_output_dimensions(&d->cinfo);
    const uint64_t greyBytes =
        static_cast<uint64_t>(d->cinfo.output_width) * d->cinfo.output_height;
    const uint64_t needs = greyBytes + keptCoefficients(&d->cinfo) + JPEG_ROW_BUFFERS;
    if (needs > static_cast<uint64_t>(READER_MEMORY_MOST)) {
        d->why = "the JPEG image (" +
                 imageSizeText(d->cinfo.image_width, d->cinfo.image_height) + ", " +
                 (d->cinfo.progressive_mode ? "progressive" : "in several scans") +
                 ") needs about " + std::to_string((needs + (1u << 20) - 1) >> 20) +
                 " MiB of memory to read, more than the " + READER_MEMORY_TEXT +
                 " a picture may take";
        return false;
    }
    d->cinfo.mem->max_memory_to_use =
        static_cast<long>(static_cast<uint64_t>(READER_MEMORY_MOST) - greyBytes);
    jpeg_start_decompress(&d->cinfo);
    plainInverseTransforms(&d->cinfo);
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
    d->source.sawExif = false;
    d->source.orientation = 1;
    d->cinfo.src = &d->source.manager;
    jpeg_set_marker_processor(&d->cinfo, JPEG_APP0 + 1, readApp1);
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
    d->error.manager.emit_message = warningsRefused;
    d->error.message[0] = '\0';
    d->sideNeeded = sideNeeded;
    const bool ok = createAndDecode(d.get(), in);
    if (ok) {
        image->width = d->width;
        image->height = d->height;
        image->level = std::move(d->level);
        image->orientation = d->source.orientation;
    } else if (d->stopped) {
        *error = "interrupted";
    } else if (!d->why.empty()) {
        *error = d->why;
    } else if (d->error.manager.msg_code == JERR_OUT_OF_MEMORY ||
               d->error.manager.msg_code == JERR_NO_BACKING_STORE) {
        *error = "cannot read the JPEG file: not enough memory to decode it";
    } else {
        *error = std::string("cannot read the JPEG file: ") + d->error.message;
    }
    return ok;
}

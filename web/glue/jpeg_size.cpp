#include "jpeg_size.h"

#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

namespace {

// libjpeg's fatal errors must not return: they jump back to readHeader,
// whose frame holds no object with a destructor.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

bool readHeader(jpeg_decompress_struct* cinfo, ErrorJump* error, const uint8_t* bytes,
                size_t size) {
    if (setjmp(error->jump) != 0) return false;
    jpeg_create_decompress(cinfo);
    // jpeg_mem_src takes an unsigned long count: a 32-bit instance's sizes fit.
    jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

} // namespace

bool jpegHeaderSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height) {
    jpeg_decompress_struct cinfo = {};
    ErrorJump error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = errorExit;
    error.manager.emit_message = quiet;
    const bool read = size > 0 && readHeader(&cinfo, &error, bytes, size);
    if (read) {
        *width = static_cast<int32_t>(cinfo.image_width);
        *height = static_cast<int32_t>(cinfo.image_height);
    }
    // Harmless on a decompressor never created or left half-made by a jump.
    jpeg_destroy_decompress(&cinfo);
    return read;
}

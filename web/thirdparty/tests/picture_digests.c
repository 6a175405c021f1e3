/* Decodes pictures with the picture libraries as the converter calls them
 * and prints one line per decode: the file, the setting, the size and a
 * digest of the decoded samples. Built natively against Debian's libraries
 * and for wasm against the ones compiled from Debian's sources, the two
 * must print the same lines. For each PNG, also deflates the decoded picture
 * through zlib at a few levels and writes a 1-bit PNG of it through libspng,
 * for the bytes written.
 * usage: picture_digests FILE...   (the kind is told by the name's ending) */
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <zlib.h>

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
/* Has to be defined before stb_image.h is included, as the header reads it there. It bounds each
   side alone, at 16777216; the area is judged in bmp_decode. */
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb_image.h>
#pragma GCC diagnostic pop

/* FNV-1a over everything decoded, in the order it came. */
typedef struct {
    uint64_t hash;
    uint64_t bytes;
} Digest;

/* Must run before the first digest_add. The starting value is FNV's 64-bit offset basis, so a
   digest that was given nothing still prints a fixed hash beside its 0 bytes. */
static void digest_start(Digest* d) {
    d->hash = 14695981039346656037ull;
    d->bytes = 0;
}

/* The xor comes before the multiplication, which is what makes this FNV-1a and not FNV-1, and the
   product wraps modulo 2^64. Only the order of the bytes counts, not how they are split into
   calls: a row added in two halves gives the same hash as one added whole. */
static void digest_add(Digest* d, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        d->hash ^= p[i];
        d->hash *= 1099511628211ull;
    }
    d->bytes += n;
}

/* The casts give printf exactly the types its format names, since uint64_t and uint32_t may be
   different built-in types on the platforms whose lines are compared. */
static void digest_print(const char* file, const char* setting, uint32_t width, uint32_t height,
                         const Digest* d) {
    printf("%s %s %ux%u %llu bytes %016llx\n", file, setting, (unsigned)width, (unsigned)height,
           (unsigned long long)d->bytes, (unsigned long long)d->hash);
}

/* Goes to standard output like the digests, so a picture that one build refuses and the other
   decodes shows up as a differing line. It does not touch the exit status. */
static void refused(const char* file, const char* setting, const char* why) {
    printf("%s %s refused: %s\n", file, setting, why);
}

/* Larger pictures are refused before any allocation, as the converter
 * refuses pictures beyond its limits: the test's pictures are small, and a
 * damaged header must not make the test allocate gigabytes. */
#define TEST_MAX_PIXELS (UINT64_C(1) << 24)

/* Divides where a product could overflow: with a height of 4096 the widest allowed is 16777216 /
   4096 = 4096, and 4097 is refused. Testing height first keeps the division away from zero. */
static int size_allowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= TEST_MAX_PIXELS / height;
}

/* On success the caller owns *bytes and frees it; an empty file succeeds with a size of 0. On
   failure the result is -1 and neither output is written. */
static int read_whole(const char* path, uint8_t** bytes, size_t* size) {
    FILE* in = fopen(path, "rb");
    if (in == NULL) return -1;
    size_t used = 0;
    size_t room = 65536;
    uint8_t* buffer = malloc(room);
    for (;;) {
        if (buffer == NULL) break;
        used += fread(buffer + used, 1, room - used, in);
        /* A short count means the end of the file or an error, which ferror tells apart below. A
           file of exactly 65536 bytes fills the buffer, so it is doubled once and the next fread
           returns 0. */
        if (used < room) break;
        /* Held apart from buffer because a failed realloc leaves the old block allocated, and that
           block still has to be freed. */
        uint8_t* grown = realloc(buffer, 2 * room);
        if (grown == NULL) {
            free(buffer);
            buffer = NULL;
            break;
        }
        buffer = grown;
        room *= 2;
    }
    /* Asked before fclose, after which the stream may no longer be used. */
    const int bad = ferror(in);
    fclose(in);
    if (buffer == NULL || bad) {
        free(buffer);
        return -1;
    }
    *bytes = buffer;
    *size = used;
    return 0;
}

/* Adam7's passes: the first column and the step between columns of each. */
static const uint32_t PASS_FIRST_COLUMN[7] = {0, 4, 0, 2, 0, 1, 0};
/* Both tables are indexed by the pass counted from 0. Pass 3 starts at column 2 and steps by 4, so
   a picture 10 wide has columns 2 and 6 in it. */
static const uint32_t PASS_COLUMN_STEP[7] = {8, 8, 4, 4, 2, 2, 1};

/* PNG: RGBA8 with the transparent colour applied, row by row, interlaced
 * passes as they come, as the converter decodes. An interlaced pass fills
 * only its own columns of the row; only those count. */
static int png_decode(const char* file, const uint8_t* bytes, size_t size) {
    /* Each later step runs only while res is 0, so the first error is carried down to the one
       place that reports it. */
    spng_ctx* ctx = spng_ctx_new(0);
    struct spng_ihdr ihdr;
    int res = spng_set_png_buffer(ctx, bytes, size);
    if (res == 0) res = spng_get_ihdr(ctx, &ihdr);
    if (res == 0 && !size_allowed(ihdr.width, ihdr.height)) {
        refused(file, "rgba8", "too large for this test");
        spng_ctx_free(ctx);
        return 0;
    }
    /* The converter's limits on text and colour profiles. */
    const size_t metadata = (size_t)1 << 20;
    /* Set before spng_decode_image, which reads the chunks ahead of the image data and so has to
       know the limits by then. */
    if (res == 0) res = spng_set_chunk_limits(ctx, metadata, metadata);
    /* With SPNG_DECODE_PROGRESSIVE and no buffer this only prepares the decoding; the rows are
       fetched one at a time in the loop below. */
    if (res == 0)
        res = spng_decode_image(ctx, NULL, 0, SPNG_FMT_RGBA8,
                                SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (res != 0) {
        refused(file, "rgba8", spng_strerror(res));
        spng_ctx_free(ctx);
        return 0;
    }
    const size_t row_bytes = 4 * (size_t)ihdr.width;
    uint8_t* row = malloc(row_bytes);
    Digest d;
    digest_start(&d);
    for (;;) {
        struct spng_row_info info;
        /* Asked before the row is decoded, because it describes the row that comes next. */
        res = spng_get_row_info(ctx, &info);
        if (res != 0) break;
        res = spng_decode_row(ctx, row, row_bytes);
        /* SPNG_EOI arrives together with the last row, whose samples are good, so that row is
           still hashed and the loop ends only after it. */
        if (res != 0 && res != SPNG_EOI) break;
        /* Hashing the place of a row makes one that is reported under another pass or position
           change the digest even if its samples match. Just the low 8 bits are kept: row 300 adds
           44. */
        const uint8_t where[2] = {(uint8_t)info.pass, (uint8_t)info.row_num};
        digest_add(&d, where, sizeof where);
        /* In pass 1 a picture 16 wide adds columns 4 and 12, which is 8 of the row's 64 bytes.
           Hashing the whole buffer would take in columns this pass has not set. */
        if (ihdr.interlace_method != 0 && info.pass >= 0 && info.pass < 7) {
            for (uint32_t x = PASS_FIRST_COLUMN[info.pass]; x < ihdr.width;
                 x += PASS_COLUMN_STEP[info.pass])
                digest_add(&d, row + 4 * (size_t)x, 4);
        } else {
            digest_add(&d, row, row_bytes);
        }
        if (res == SPNG_EOI) break;
    }
    if (res == SPNG_EOI) {
        digest_print(file, "rgba8", ihdr.width, ihdr.height, &d);
    } else {
        refused(file, "rgba8", spng_strerror(res));
    }
    free(row);
    spng_ctx_free(ctx);
    /* Tells main whether the picture was decoded to its last row; png_encode is called only then. */
    return res == SPNG_EOI;
}

/* zlib alone: the decoded picture deflated at three levels and inflated back. */
static void zlib_round_trip(const char* file, const uint8_t* bytes, size_t size) {
    /* zlib's fastest level, the one its default stands for, and its strongest, so that differing
       match searches are covered. */
    static const int levels[] = {1, 6, 9};
    for (size_t i = 0; i < sizeof levels / sizeof levels[0]; ++i) {
        /* compressBound gives the worst case, so compress2 cannot run out of room. The variable
           goes in as the capacity and comes back as the length written, which is what uncompress
           and the digest need. */
        uLongf packed_size = compressBound((uLong)size);
        uint8_t* packed = malloc(packed_size);
        /* The extra byte keeps the request above 0, for which malloc may return NULL and look like
           a failure. */
        uint8_t* back = malloc(size + 1);
        uLongf back_size = (uLongf)size;
        char setting[32];
        snprintf(setting, sizeof setting, "deflate-%d", levels[i]);
        /* The order matters: the buffers are checked before they are used, packed_size is final
           before uncompress reads it, and memcmp runs only when the lengths agree. */
        if (packed == NULL || back == NULL ||
            compress2(packed, &packed_size, bytes, (uLong)size, levels[i]) != Z_OK ||
            uncompress(back, &back_size, packed, packed_size) != Z_OK || back_size != size ||
            memcmp(back, bytes, size) != 0) {
            refused(file, setting, "deflate or inflate failed");
        } else {
            Digest d;
            digest_start(&d);
            /* The packed bytes are hashed, not the samples. The round trip shows that they inflate
               correctly, but only this shows whether two builds compress alike. */
            digest_add(&d, packed, packed_size);
            digest_print(file, setting, 0, 0, &d);
        }
        free(packed);
        free(back);
    }
}

/* The converter's PNG output: a 1-bit grey picture, written row by row to
 * a file. Here the rows come from the decoded picture's red channel. */
static void png_encode(const char* file, const uint8_t* bytes, size_t size) {
    /* The picture is decoded a second time, now as a whole, because png_decode keeps just one row.
       An error here returns without a line of output. */
    spng_ctx* decoder = spng_ctx_new(0);
    struct spng_ihdr ihdr;
    size_t image_size = 0;
    const size_t metadata = (size_t)1 << 20;
    int res = spng_set_png_buffer(decoder, bytes, size);
    if (res == 0) res = spng_set_chunk_limits(decoder, metadata, metadata);
    if (res == 0) res = spng_get_ihdr(decoder, &ihdr);
    if (res == 0) res = spng_decoded_image_size(decoder, SPNG_FMT_RGBA8, &image_size);
    uint8_t* image = res == 0 ? malloc(image_size) : NULL;
    /* The transparent colour is not applied here. It would change alpha alone, and the 1-bit
       picture is made from red. */
    if (image != NULL) res = spng_decode_image(decoder, image, image_size, SPNG_FMT_RGBA8, 0);
    spng_ctx_free(decoder);
    if (res != 0 || image == NULL) {
        free(image);
        return;
    }
    zlib_round_trip(file, image, image_size);
    FILE* out = tmpfile();
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    struct spng_ihdr one_bit;
    /* Clearing sets the compression, filter and interlace methods to 0, so the output is not
       interlaced even when the input was. */
    memset(&one_bit, 0, sizeof one_bit);
    one_bit.width = ihdr.width;
    one_bit.height = ihdr.height;
    one_bit.bit_depth = 1;
    one_bit.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    /* A missing temporary file becomes an error code, so the steps below are skipped and the
       clean-up is the same for every failure. */
    res = out != NULL ? spng_set_png_file(ctx, out) : SPNG_EINTERNAL;
    if (res == 0) res = spng_set_ihdr(ctx, &one_bit);
    /* This only starts the encoder, as there is no image to pass. SPNG_ENCODE_FINALIZE has it
       close the PNG once the last row is in. */
    if (res == 0)
        res = spng_encode_image(ctx, NULL, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    /* Rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2, and the 6 spare bits stay 0. */
    const size_t packed = ((size_t)ihdr.width + 7) / 8;
    uint8_t* row = calloc(packed, 1);
    for (uint32_t y = 0; res == 0 && y < ihdr.height; ++y) {
        /* The loop below only sets bits, so without this the white pixels of the row above would
           remain. */
        memset(row, 0, packed);
        /* The leftmost pixel takes the highest bit, as PNG packs them: x = 10 sets 0x80 >> 2 =
           0x20 in byte 1. A set bit is white, and red from 128 up counts as white. */
        for (uint32_t x = 0; x < ihdr.width; ++x)
            if (image[4 * ((size_t)y * ihdr.width + x)] >= 128)
                row[x / 8] = (uint8_t)(row[x / 8] | (0x80u >> (x % 8)));
        res = spng_encode_row(ctx, row, packed);
        /* The last row reports SPNG_EOI, which is success here and must not reach the failure test
           below. */
        if (res == SPNG_EOI) res = 0;
    }
    spng_ctx_free(ctx);
    free(row);
    free(image);
    if (res != 0 || out == NULL) {
        refused(file, "png-1bit-written", spng_strerror(res));
        if (out != NULL) fclose(out);
        return;
    }
    Digest d;
    digest_start(&d);
    /* Besides going back to the start, this is the positioning call C requires between writing to
       a stream and reading from it. */
    rewind(out);
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, out)) > 0)
        digest_add(&d, chunk, n);
    fclose(out);
    digest_print(file, "png-1bit-written", ihdr.width, ihdr.height, &d);
}

/* JPEG: the converter's settings (exact integer transform, the library's
 * default upsampling and smoothing, grey, RGB or CMYK out) at each scale. */
typedef struct {
    /* Must stay the first member: libjpeg hands back a pointer to this struct, and jpeg_error_exit
       casts it to JpegError to reach jump. */
    struct jpeg_error_mgr manager;
    jmp_buf jump;
} JpegError;

/* libjpeg does not expect this to return, and its default ends the process. The jump lands in
   jpeg_decode, whose frame is still live because it made the libjpeg call. */
static void jpeg_error_exit(j_common_ptr cinfo) {
    longjmp(((JpegError*)cinfo->err)->jump, 1);
}

/* Drops warnings and trace messages, so damaged data that can still be decoded leaves just its
   digest line. */
static void jpeg_quiet(j_common_ptr cinfo, int level) {
    (void)cinfo;
    (void)level;
}

static void jpeg_decode(const char* file, const uint8_t* bytes, size_t size, unsigned denom) {
    struct jpeg_decompress_struct cinfo;
    JpegError error;
    char setting[32];
    snprintf(setting, sizeof setting, "islow-1/%u", denom);
    /* Fills in the defaults first, of which format_message stays in use, and then two are
       replaced. It has to precede jpeg_create_decompress, which may already report an error
       through it. */
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_exit;
    error.manager.emit_message = jpeg_quiet;
    /* The pointer itself is volatile because it changes after setjmp and is read after the jump;
       otherwise its value there would be indeterminate. Starting at NULL makes the free harmless
       when the error comes before the malloc. */
    uint8_t* volatile row = NULL;
    if (setjmp(error.jump) != 0) {
        char message[JMSG_LENGTH_MAX];
        (*cinfo.err->format_message)((j_common_ptr)&cinfo, message);
        refused(file, setting, message);
        jpeg_destroy_decompress(&cinfo);
        free(row);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (!size_allowed(cinfo.image_width, cinfo.image_height)) {
        refused(file, setting, "too large for this test");
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    const J_COLOR_SPACE space = cinfo.jpeg_color_space;
    const int cmyk = space == JCS_CMYK || space == JCS_YCCK;
    /* These settings belong between jpeg_read_header, which puts in defaults, and
       jpeg_start_decompress, which acts on them. YCCK comes out as CMYK, and whatever is neither
       grey nor one of those two is asked for as RGB. */
    cinfo.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_start_decompress(&cinfo);
    /* The scaled size is known only after jpeg_start_decompress. It is rounded up: a width of 100
       at 1/8 gives 13, or 39 bytes a row in RGB. */
    const size_t row_bytes = (size_t)cinfo.output_width * (size_t)cinfo.output_components;
    row = malloc(row_bytes);
    Digest d;
    digest_start(&d);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) continue;
        digest_add(&d, row, row_bytes);
    }
    jpeg_finish_decompress(&cinfo);
    digest_print(file, setting, cinfo.output_width, cinfo.output_height, &d);
    jpeg_destroy_decompress(&cinfo);
    free(row);
}

/* GIF: every frame's colour table and rows, in the order they are stored,
 * and each graphic control block's transparent colour. */
typedef struct {
    const uint8_t* bytes;
    size_t size;
    /* The bytes handed out so far. It never passes size, so the subtraction in gif_read cannot
       wrap. */
    size_t at;
} MemoryInput;

/* Called by giflib for each read. With 3 bytes left and 10 asked for, it copies 3 and returns 3,
   then 0 from there on; giflib takes a short count as a read error. */
static int gif_read(GifFileType* gif, GifByteType* into, int count) {
    MemoryInput* in = (MemoryInput*)gif->UserData;
    size_t n = (size_t)count;
    if (n > in->size - in->at) n = in->size - in->at;
    memcpy(into, in->bytes + in->at, n);
    in->at += n;
    return (int)n;
}

/* GifErrorString returns NULL for a code it does not know, which must not reach printf's %s. */
static const char* gif_reason(int code) {
    const char* text = GifErrorString(code);
    return text != NULL ? text : "no reason given";
}

static void gif_decode(const char* file, const uint8_t* bytes, size_t size) {
    MemoryInput in = {bytes, size, 0};
    int code = 0;
    /* giflib keeps the address of in as UserData, so in has to live until DGifCloseFile. */
    GifFileType* gif = DGifOpen(&in, gif_read, &code);
    if (gif == NULL) {
        refused(file, "frames", gif_reason(code));
        return;
    }
    Digest d;
    digest_start(&d);
    int ok = 1;
    const char* why = NULL;
    int frames = 0;
    GifPixelType* line = NULL;
    /* Takes the records in file order. Leaving with ok still 1 means the terminator was met; every
       failure clears ok first, and both ways share the clean-up below. */
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            ok = 0;
            break;
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int ext = 0;
            GifByteType* block = NULL;
            if (DGifGetExtension(gif, &ext, &block) != GIF_OK) {
                ok = 0;
                break;
            }
            if (ext == GRAPHICS_EXT_FUNC_CODE && block != NULL) {
                GraphicsControlBlock control;
                /* The first byte of a block is its length and the data follow it. When no colour
                   is transparent giflib gives -1, which is hashed as 255. */
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    const uint8_t t = (uint8_t)control.TransparentColor;
                    digest_add(&d, &t, 1);
                }
            }
            /* Reads the remaining sub-blocks until giflib returns a NULL block; stopping sooner
               would leave the next record type to be read from the middle of the extension. */
            while (block != NULL && ok)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) ok = 0;
            if (!ok) break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            ok = 0;
            break;
        }
        const GifImageDesc* desc = &gif->Image;
        /* A frame without any area is let past, although size_allowed alone would refuse it. */
        if (desc->Width < 0 || desc->Height < 0 ||
            (desc->Width > 0 && desc->Height > 0 &&
             !size_allowed((uint64_t)desc->Width, (uint64_t)desc->Height))) {
            ok = 0;
            why = "too large for this test";
            break;
        }
        /* A frame's own table takes precedence over the shared one, and with neither no colours
           are hashed. An entry is three bytes, so 256 colours add 768. */
        const ColorMapObject* map = desc->ColorMap != NULL ? desc->ColorMap : gif->SColorMap;
        if (map != NULL)
            digest_add(&d, (const uint8_t*)map->Colors, 3 * (size_t)map->ColorCount);
        /* One line buffer is resized for each frame. The extra byte keeps the size above 0 for a
           frame without width, where realloc could return NULL. */
        GifPixelType* wider = realloc(line, (size_t)desc->Width + 1);
        if (wider == NULL) {
            ok = 0;
            break;
        }
        line = wider;
        for (int y = 0; y < desc->Height && ok; ++y) {
            if (DGifGetLine(gif, line, desc->Width) != GIF_OK) ok = 0;
            digest_add(&d, line, (size_t)desc->Width);
        }
        if (!ok) break;
        ++frames;
    }
    char setting[32];
    /* Counts only frames read to their last row, so a picture damaged in its third frame is
       refused under frames-2. */
    snprintf(setting, sizeof setting, "frames-%d", frames);
    if (ok) {
        digest_print(file, setting, (uint32_t)gif->SWidth, (uint32_t)gif->SHeight, &d);
    } else {
        /* The error code lives in gif, so it is read before DGifCloseFile frees that. */
        refused(file, setting, why != NULL ? why : gif_reason(gif->Error));
    }
    free(line);
    DGifCloseFile(gif, &code);
}

/* BMP: four channels, as the converter asks of stb_image. */
static uint32_t little(const uint8_t* p, int bytes) {
    /* Starts from the last byte, the most significant: 0x10 0x27 gives 0x27 << 8 | 0x10 = 10000. */
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

static void bmp_decode(const char* file, const uint8_t* bytes, size_t size) {
    /* The last field read below ends at byte 22 + 4 = 26. Anything shorter goes to stb_image
       without this check. */
    if (size >= 26) {
        /* The size from the header (16-bit fields in the oldest one), rows
         * from the top given as a negative height. */
        const int core = little(bytes + 14, 4) == 12;
        const uint32_t width = core ? little(bytes + 18, 2) : little(bytes + 18, 4);
        const uint32_t raw_height = core ? little(bytes + 20, 2) : little(bytes + 22, 4);
        /* Negates without signed overflow: -2 is stored as 0xFFFFFFFE, and 0 minus that is 2.
           0x80000000 stays as it is and is then refused for its size. */
        const uint32_t height = !core && raw_height > 0x80000000u ? 0u - raw_height : raw_height;
        if (!size_allowed(width, height)) {
            refused(file, "rgba8", "too large for this test");
            return;
        }
    }
    int w = 0, h = 0, channels = 0;
    /* The 4 fixes the samples per pixel whatever the file holds, which the byte count hashed below
       relies on; channels receives the file's own count. */
    stbi_uc* pixels = stbi_load_from_memory(bytes, (int)size, &w, &h, &channels, 4);
    if (pixels == NULL) {
        refused(file, "rgba8", stbi_failure_reason());
        return;
    }
    Digest d;
    digest_start(&d);
    digest_add(&d, pixels, 4 * (size_t)w * (size_t)h);
    digest_print(file, "rgba8", (uint32_t)w, (uint32_t)h, &d);
    stbi_image_free(pixels);
}

/* The length test keeps s + n - m from pointing before the string. Case counts, so a name in .PNG
   does not match .png. */
static int ends_with(const char* s, const char* end) {
    const size_t n = strlen(s), m = strlen(end);
    return n >= m && strcmp(s + n - m, end) == 0;
}

/* A file that cannot be read or has another ending is counted and the rest still run; the exit
   status is then 1. */
int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const char* path = argv[i];
        /* Only the name after the last slash is printed, so the lines agree wherever the pictures
           are kept. */
        const char* file = strrchr(path, '/') != NULL ? strrchr(path, '/') + 1 : path;
        uint8_t* bytes = NULL;
        size_t size = 0;
        if (read_whole(path, &bytes, &size) != 0) {
            fprintf(stderr, "picture_digests: %s: cannot be read\n", path);
            ++failures;
            continue;
        }
        if (ends_with(file, ".png")) {
            if (png_decode(file, bytes, size)) png_encode(file, bytes, size);
        } else if (ends_with(file, ".jpg")) {
            for (unsigned denom = 1; denom <= 8; denom *= 2)
                jpeg_decode(file, bytes, size, denom);
        } else if (ends_with(file, ".gif")) {
            gif_decode(file, bytes, size);
        } else if (ends_with(file, ".bmp")) {
            bmp_decode(file, bytes, size);
        } else {
            fprintf(stderr, "picture_digests: %s: not .png, .jpg, .gif or .bmp\n", path);
            ++failures;
        }
        free(bytes);
    }
    return failures == 0 ? 0 : 1;
}

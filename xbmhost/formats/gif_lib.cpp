// GIF through giflib (Debian's libgif for i386): the first frame, at its own
// size, its transparent colour taking the background.
#include <gif_lib.h>

#include <vector>

#include "base/image_limits.h"
#include "formats/picture_readers.h"
#include "platform/interrupts.h"

namespace {

int readBytes(GifFileType* gif, GifByteType* bytes, int count) {
    ByteSource* in = static_cast<ByteSource*>(gif->UserData);
    return static_cast<int>(sourceRead(in, bytes, static_cast<size_t>(count)));
}

bool failed(int code, std::string* error) {
    const char* text = GifErrorString(code);
    *error = std::string("cannot read the GIF file: ") +
             (text != nullptr ? text : "the file is damaged or ends too soon");
    return false;
}

// The first row of each interlaced pass, and its step.
constexpr int INTERLACE_FIRST[4] = {0, 4, 2, 1};
constexpr int INTERLACE_STEP[4] = {8, 8, 4, 2};

// Reads the first image's rows into *level, as grey levels.
bool readFrame(GifFileType* gif, int transparent, uint8_t background, std::vector<uint8_t>* level,
               std::string* error) {
    const GifImageDesc& desc = gif->Image;
    std::string why;
    if (!greyImageSizeAllowed(desc.Width, desc.Height, &why)) {
        *error = "the GIF image " + why;
        return false;
    }
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->ColorCount < 1) {
        *error = "cannot read the GIF file: it has no colour table";
        return false;
    }
    // Each colour's grey, once; an index beyond the table is black.
    uint8_t grey[256] = {};
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        grey[i] = static_cast<uint8_t>(pngLuminance(c.Red, c.Green, c.Blue));
    }
    if (transparent >= 0 && transparent < 256) grey[transparent] = background;
    const size_t width = static_cast<size_t>(desc.Width);
    const size_t height = static_cast<size_t>(desc.Height);
    std::vector<GifPixelType> indices(width);
    // Interlaced rows arrive out of order, so the picture is made whole
    // first; otherwise it grows as rows arrive.
    if (desc.Interlace) {
        level->assign(width * height, 255);
    } else {
        level->reserve(width * height);
    }
    for (int pass = 0; pass < (desc.Interlace ? 4 : 1); ++pass) {
        const size_t first = desc.Interlace ? static_cast<size_t>(INTERLACE_FIRST[pass]) : 0;
        const size_t step = desc.Interlace ? static_cast<size_t>(INTERLACE_STEP[pass]) : 1;
        for (size_t y = first; y < height; y += step) {
            if (interrupted()) {
                *error = "interrupted";
                return false;
            }
            if (DGifGetLine(gif, indices.data(), desc.Width) != GIF_OK)
                return failed(gif->Error, error);
            if (!desc.Interlace) level->resize(width * (y + 1));
            uint8_t* row = &(*level)[width * y];
            for (size_t x = 0; x < width; ++x)
                row[x] = grey[indices[x]];
        }
    }
    return true;
}

// Passes over an extension's blocks; the graphic control block's transparent
// colour, when it has one, goes to *transparent.
bool readExtension(GifFileType* gif, int* transparent, std::string* error) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return failed(gif->Error, error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            *transparent = control.TransparentColor;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return failed(gif->Error, error);
    return true;
}

bool readGif(GifFileType* gif, uint8_t background, GreyImage* image, bool* moreFrames,
             std::string* error) {
    std::vector<uint8_t> level;
    int transparent = NO_TRANSPARENT_COLOR;
    bool haveFrame = false;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            // What follows a complete first frame is not needed to convert it.
            if (haveFrame) break;
            return failed(gif->Error, error);
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif, &transparent, error)) {
                if (haveFrame) break;
                return false;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (haveFrame) {
            *moreFrames = true;
            break;
        }
        if (DGifGetImageDesc(gif) != GIF_OK) return failed(gif->Error, error);
        if (!readFrame(gif, transparent, background, &level, error)) return false;
        haveFrame = true;
    }
    if (!haveFrame) {
        *error = "cannot read the GIF file: it holds no picture";
        return false;
    }
    image->width = gif->Image.Width;
    image->height = gif->Image.Height;
    image->level = std::move(level);
    return true;
}

// Closes the file on every path, a thrown bad_alloc's among them.
struct GifOwner {
    GifFileType* gif;
    ~GifOwner() {
        int code = 0;
        DGifCloseFile(gif, &code);
    }
};

} // namespace

bool gifRead(ByteSource* in, uint8_t background, GreyImage* image, bool* moreFrames,
             std::string* error) {
    *moreFrames = false;
    int code = 0;
    GifFileType* gif = DGifOpen(in, readBytes, &code);
    if (gif == nullptr) return failed(code, error);
    const GifOwner owner{gif};
    return readGif(gif, background, image, moreFrames, error);
}

// A picture made 1-bit as a save writes it: read through a source, shaped
// (turned, mirrored, resized), toned and ruled. One path for the command
// line, which reads a picture once, and the page, which keeps it between
// conversions: read again only when a conversion needs it read otherwise
// (another format, background or JPEG shrink), shaped again only when the
// steps before the tone change, so that a new tone or rule runs only those.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/byte_source.h"
#include "convert/convert_steps.h"

// What the decoded picture depends on.
struct DecodeKey {
    ImageFormat format = ImageFormat::Unknown;
    // Changes only how a JPEG is decoded (see jpegRead); for one whose stored
    // size is known, the shrink that side decodes it at, so that sizes
    // decoded alike share one decode.
    int32_t sideNeeded = 0;
    uint8_t background = 255;
    bool keepOrientation = false;
    bool operator==(const DecodeKey&) const = default;
};

// What the shaped picture depends on besides: the steps before the tone, and
// the level of the bars a resize sets the picture on.
struct ShapeKey {
    DecodeKey decoded;
    uint8_t bars = 255;
    int rotate = 0;
    char flip = 0;
    Resize resize;
    bool operator==(const ShapeKey& o) const {
        return decoded == o.decoded && bars == o.bars && rotate == o.rotate && flip == o.flip &&
               resize.width == o.resize.width && resize.height == o.resize.height &&
               resize.exact == o.resize.exact;
    }
};

struct HeldPicture {
    // Bytes that stay in place and can be read again (the page's), or a
    // stream read once (a file or standard input), then worked on in place.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ByteSource* stream = nullptr;
    std::string name; // for the format its extension claims; "-" standard input
    bool jpeg = false;
    int32_t storedWidth = 0, storedHeight = 0; // a JPEG's, when its caller read them from its header
    bool probed = false; // read over black and over white once
    bool opaque = false; // and the same both ways: the background never shows
    bool decoded = false;
    DecodeKey key;
    Picture picture;
    std::string notes; // what reading it warned of, a line each, each ended by '\n'
    bool shaped = false;
    ShapeKey shapeKey;
    Picture shape;
};

void heldPictureOfBytes(HeldPicture* held, const uint8_t* bytes, size_t size);
void heldPictureOfStream(HeldPicture* held, ByteSource* stream, const std::string& name);

// The picture's size as shown: one read but not yet turned upright (straight
// from pictureRead) whose EXIF orientation turns it a quarter has its sides
// swapped, so that whoever asks only its size (info) gives the size shown.
int32_t pictureWidth(const Picture& picture);
int32_t pictureHeight(const Picture& picture);

// The picture read as these options need it (at once when it is so already):
// held->picture. false with *why, the reason alone.
bool heldPictureRead(HeldPicture* held, const ConvertOptions& options, std::string* why);

// What a caller checks before the steps run (the page: whether its memory
// holds what they make): from is the picture they start from, applied the
// options they apply to it; decoded the picture as read. false with *why.
using StepsCheck = bool (*)(const Picture& decoded, const Picture& from,
                            const ConvertOptions& applied, std::string* why);

// The 1-bit rows a save of the picture writes with these options. check may
// be null. false with *why, the reason alone.
bool heldPictureBits(HeldPicture* held, const ConvertOptions& options, StepsCheck check,
                     HostBitmap* bits, std::string* why);

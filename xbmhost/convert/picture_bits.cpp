/*
 * Makes 1-bit rows from a picture in stages (read, shape, tone and rule) and keeps the results of
 * the first two for the next conversion. heldPictureBits calls heldPictureRead, which reads again
 * only if the DecodeKey differs, then shapes again only if the ShapeKey does. Each stage clears
 * its flag before it works and sets it after success, so a failure leaves nothing that passes for
 * a kept result. A stream skips the keys: it is read once and its picture is used up in place.
 */
#include "convert/picture_bits.h"

#include <utility>

#include "formats/picture_kinds.h"
#include "formats/picture_read.h"
#include "formats/picture_readers.h"
#include "picture/orientation.h"

namespace {

DecodeKey decodeKeyFor(const ConvertOptions& options, const HeldPicture& held) {
    DecodeKey key;
    key.format = options.format;
    const bool jpeg = held.jpeg && options.format == ImageFormat::Unknown;
    key.sideNeeded = jpeg ? pictureSideNeeded(options.steps) : 0;
    // The stored sizes are 0 until a caller fills them in; the key then holds the plain side
    // needed.
    if (jpeg && held.storedWidth > 0 && held.storedHeight > 0)
        key.sideNeeded = static_cast<int32_t>(
            jpegShrinkFor(static_cast<uint32_t>(held.storedWidth),
                          static_cast<uint32_t>(held.storedHeight), key.sideNeeded));
    key.background = options.steps.background;
    key.keepOrientation = options.keepOrientation;
    return key;
}

ShapeKey shapeKeyFor(const ConvertOptions& options, const DecodeKey& decoded) {
    ShapeKey key;
    key.decoded = decoded;
    // Taken from the options, not from the decode key: an opaque picture's key is pinned to 255,
    // but the bars of a resize still show the background asked for.
    key.bars = options.steps.background;
    key.rotate = options.steps.rotate;
    key.flip = options.steps.flip;
    key.resize = options.steps.resize;
    return key;
}

bool readOnce(HeldPicture* held, const ConvertOptions& options, Picture* picture,
              std::string* why) {
    ByteSource bytes;
    ByteSource* in = held->stream;
    // Held bytes get a new source for every call, so each read starts at the first byte.
    if (in == nullptr) {
        sourceOfBytes(&bytes, held->bytes, held->size);
        in = &bytes;
    }
    held->notes.clear();
    if (!pictureRead(in, held->name, options.format, pictureSideNeeded(options.steps),
                     options.steps.background, picture, &held->notes, why)) {
        *picture = Picture();
        return false;
    }
    // Turned upright as the file's EXIF orientation says, unless the stored
    // orientation is kept: the picture as shown is what every step sees.
    GreyImage& grey = picture->grey;
    if (!picture->oneBit && grey.orientation != 1) {
        if (!options.keepOrientation && !orientGrey(&grey, grey.orientation, why)) {
            *picture = Picture();
            return false;
        }
        // Set even when the stored orientation is kept, or pictureWidth and pictureHeight would go
        // on swapping the sides.
        grey.orientation = 1;
    }
    return true;
}

bool samePixels(const Picture& a, const Picture& b) {
    if (a.oneBit != b.oneBit) return false;
    if (a.oneBit)
        return a.bits.width == b.bits.width && a.bits.height == b.bits.height &&
               a.bits.bits == b.bits.bits;
    return a.grey.width == b.grey.width && a.grey.height == b.grey.height &&
           a.grey.level == b.grey.level;
}

// Over black and over white: the same pixels both ways mean that none lets
// the background through, whatever its level, as each pixel's level grows
// with the background's. *over gets the one the options ask for, if either.
bool probeBackground(HeldPicture* p, const ConvertOptions& options, Picture* over,
                     std::string* why) {
    // Set before the reads, so that the probe is tried once even if it fails.
    p->probed = true;
    Picture extremes[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t level = i == 0 ? 0 : 255;
        // A picture already held over black or white serves as that extreme and saves a read. It
        // is moved out, which is why the caller clears decoded first.
        if (p->key.background == level) {
            extremes[i] = std::move(p->picture);
            continue;
        }
        ConvertOptions asked = options;
        asked.steps.background = level;
        if (!readOnce(p, asked, &extremes[i], why)) return false;
    }
    p->picture = Picture();
    p->opaque = samePixels(extremes[0], extremes[1]);
    // With neither extreme asked for, say a background of 128 under a picture that is not opaque,
    // *over stays empty and the caller reads once more.
    if (p->opaque || options.steps.background == 255) *over = std::move(extremes[1]);
    if (!p->opaque && options.steps.background == 0) *over = std::move(extremes[0]);
    return true;
}

} // namespace

// Sets the source alone. The flags and keys stay as they were, so held should be a new one: with
// decoded still true and an equal key, the earlier picture would be given back.
void heldPictureOfBytes(HeldPicture* held, const uint8_t* bytes, size_t size) {
    held->bytes = bytes;
    held->size = size;
    held->stream = nullptr;
    held->name.assign(1, '-');
    held->jpeg = pictureKindOf(bytes, size < PICTURE_KIND_PREFIX ? size : PICTURE_KIND_PREFIX) ==
                 PictureKind::Jpeg;
}

void heldPictureOfStream(HeldPicture* held, ByteSource* stream, const std::string& name) {
    held->bytes = nullptr;
    held->size = 0;
    held->stream = stream;
    held->name = name;
    held->jpeg = false; // read once: no key to keep
}

namespace {

// Orientations 5 to 8 turn the stored rows a quarter (see picture/orientation.h).
bool sidesSwapped(const Picture& picture) {
    return !picture.oneBit && picture.grey.orientation >= 5 && picture.grey.orientation <= 8;
}

} // namespace

// A grey picture stored 400 by 300 with orientation 6 gives 300 here and 400 as its height; once
// turned upright its orientation is 1 and the sides are taken as they stand.
int32_t pictureWidth(const Picture& picture) {
    return picture.oneBit ? picture.bits.width
           : sidesSwapped(picture) ? picture.grey.height
                                   : picture.grey.width;
}

int32_t pictureHeight(const Picture& picture) {
    return picture.oneBit ? picture.bits.height
           : sidesSwapped(picture) ? picture.grey.width
                                   : picture.grey.height;
}

bool heldPictureRead(HeldPicture* p, const ConvertOptions& options, std::string* why) {
    if (p->stream != nullptr) {
        // A stream gives its bytes once.
        if (p->decoded) return true;
        p->decoded = readOnce(p, options, &p->picture, why);
        return p->decoded;
    }
    DecodeKey key = decodeKeyFor(options, *p);
    // Every background gives an opaque picture the same key, so changing it causes no new read.
    if (p->opaque) key.background = 255;
    if (p->decoded && p->key == key) return true;
    p->shaped = false;
    p->shape = Picture();
    DecodeKey sameBut = p->key;
    sameBut.background = key.background;
    // The probe costs up to two reads, so it waits until a second background is asked for with all
    // else equal.
    const bool backgroundAlone = p->decoded && !p->probed && sameBut == key;
    p->decoded = false;
    Picture over;
    if (backgroundAlone && !probeBackground(p, options, &over, why)) return false;
    // Looked at again because the probe may only now have found the picture opaque.
    if (p->opaque) key.background = 255;
    // Lets go of the old pixels before the new read, so that both need not fit in memory at once.
    p->picture = Picture();
    // A width of 0 means that no probe ran or that it had no picture for this background.
    if (pictureWidth(over) > 0) {
        p->picture = std::move(over);
    } else if (!readOnce(p, options, &p->picture, why)) {
        return false;
    }
    p->decoded = true;
    p->key = key;
    return true;
}

bool heldPictureBits(HeldPicture* p, const ConvertOptions& options, StepsCheck check,
                     HostBitmap* bits, std::string* why) {
    if (!heldPictureRead(p, options, why)) return false;
    // One conversion is all a stream serves, since the steps change or empty p->picture while
    // decoded stays true.
    if (p->stream != nullptr) {
        // Read once: the steps work on the picture itself.
        if (check != nullptr && !check(p->picture, p->picture, options, why)) return false;
        return pictureShape(&p->picture, options, why) &&
               shapedToBits(&p->picture, options, bits, why);
    }
    const ShapeKey shapeKey = shapeKeyFor(options, p->key);
    const bool reshape = !p->shaped || !(p->shapeKey == shapeKey);
    // A picture shaped already needs only the tone, the rule and the text.
    ConvertOptions toneOnly = options;
    // The check is then told only of work still to be done on the kept shape, not of turns and
    // sizes already in it.
    toneOnly.steps.rotate = 0;
    toneOnly.steps.flip = 0;
    toneOnly.steps.resize = Resize();
    if (check != nullptr &&
        !check(p->picture, reshape ? p->picture : p->shape, reshape ? options : toneOnly, why))
        return false;
    if (reshape) {
        p->shaped = false;
        // A copy, so that a later turn or size can start from the picture as read.
        p->shape = p->picture;
        if (!pictureShape(&p->shape, options, why)) {
            p->shape = Picture();
            return false;
        }
        p->shaped = true;
        p->shapeKey = shapeKey;
    }
    // Copied again because shapedToBits tones the grey levels in place or moves the bits out; the
    // kept shape must stay untoned for the next gamma.
    Picture picture = p->shape;
    return shapedToBits(&picture, options, bits, why);
}

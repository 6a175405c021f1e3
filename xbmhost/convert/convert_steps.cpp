#include "convert/convert_steps.h"

#include <errno.h>

#include "base/module_calls.h"
#include "formats/picture_read.h"
#include "formats/png_io.h"
#include "picture/orientation.h"
#include "picture/tone.h"
#include "platform/interrupts.h"
#include "platform/system_error.h"

namespace {

// Rows go straight from the module to the output: the host keeps none.
struct RowSink {
    FILE* out;
    PngWriter* png; // null: PBM
    int32_t width;
    bool failed;
    SystemError error; // of a failed write
    std::string why;
};

int32_t XBM_CALL writeRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                          int32_t, uint32_t) {
    RowSink* sink = reinterpret_cast<RowSink*>(static_cast<uintptr_t>(userData));
    if (interrupted()) return HOST_INTERRUPTED;
    errno = 0;
    const bool ok = sink->png != nullptr ? pngWriterRow(sink->png, row, &sink->why)
                                         : pbmWriteRow(sink->out, row, sink->width);
    if (!ok) {
        sink->failed = true;
        sink->error = lastErrnoError();
        return RES_SHORT_WRITE;
    }
    return RES_OK;
}

std::string writingFailed(const std::string& out, const RowSink& sink) {
    if (!sink.why.empty()) return out + ": cannot write the file (" + sink.why + ")";
    return cannotMessage(out, "write the file", sink.error);
}

} // namespace

std::string interruptedMessage(const std::string& out) {
    return out + ": interrupted; the output was not written";
}

// A PBM stays as it is when nothing is to be done to it; everything else
// goes through grey levels.
bool pictureShape(Picture* picture, const ConvertOptions& options, std::string* why) {
    if (picture->oneBit && !options.steps.any()) return true;
    if (picture->oneBit) {
        if (!bitmapToGrey(picture->bits, &picture->grey, why)) return false;
        picture->oneBit = false;
        picture->bits = HostBitmap();
    }
    return applyShape(&picture->grey, options.steps, why);
}

bool shapedToBits(Picture* shaped, const ConvertOptions& options, HostBitmap* image,
                  std::string* why) {
    if (shaped->oneBit) {
        *image = std::move(shaped->bits);
        return true;
    }
    if (!toneGrey(&shaped->grey, options.steps.gamma, why)) return false;
    return greyToBitmap(shaped->grey, options.rule, image, why);
}

bool pictureToBits(Picture* picture, const ConvertOptions& options, HostBitmap* image,
                   std::string* why) {
    return pictureShape(picture, options, why) && shapedToBits(picture, options, image, why);
}

bool pictureReadFor(FILE* f, const std::string& in, const ConvertOptions& options, Picture* picture,
                    std::string* message, std::string* warnings) {
    std::string error, notes;
    const bool read = pictureRead(f, in, options.format, pictureSideNeeded(options.steps),
                                  options.steps.background, picture, &notes, &error);
    if (!read) {
        *message = in + ": " + error;
        return false;
    }
    GreyImage& grey = picture->grey;
    if (!picture->oneBit && grey.orientation != 1) {
        if (!options.keepOrientation && !orientGrey(&grey, grey.orientation, &error)) {
            *message = in + ": " + error;
            return false;
        }
        grey.orientation = 1;
    }
    for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
        *warnings += "xbmhost: warning: " + in + ": " + notes.substr(at, end + 1 - at);
    return true;
}

std::string xbmIdentifier(const ConvertOptions& options, const std::string& in,
                          const std::string& out) {
    return !options.name.empty() ? options.name
           : out != "-"          ? cIdentifierFor(out)
           : in != "-"           ? cIdentifierFor(in)
                                 : std::string("image");
}

bool xbmWritePicture(const XbmModule* module, const std::string& name, const FltFileInfo& info,
                     ImageFormat format, FILE* out, const std::string& label,
                     const std::string& outName, std::string* message) {
    RowSink sink = {out, nullptr, info.width, false, SystemError(), std::string()};
    if (format == ImageFormat::Png) {
        sink.png = pngWriterStart(out, info.width, info.height, &sink.why);
        sink.failed = sink.png == nullptr;
    } else {
        errno = 0;
        sink.failed = !pbmWriteHeader(out, info.width, info.height);
        if (sink.failed) sink.error = lastErrnoError();
    }
    const int32_t res =
        sink.failed ? RES_SHORT_WRITE
                    : hostLoadRows(module, name.c_str(), info.width, info.height, writeRow, &sink);
    if (sink.png != nullptr) {
        if (res == RES_OK) {
            sink.failed = !pngWriterFinish(sink.png, &sink.why);
        } else {
            pngWriterAbandon(sink.png);
        }
    }
    if (res == RES_OK && !sink.failed) return true;
    if (res == HOST_INTERRUPTED) {
        *message = interruptedMessage(outName);
    } else {
        *message = sink.failed ? writingFailed(outName, sink) : refusal(label, res);
    }
    return false;
}

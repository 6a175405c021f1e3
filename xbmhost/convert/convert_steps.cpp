/*
 * Makes a picture into 1-bit rows, and writes the rows the module gives for an XBM as a PBM or a
 * PNG. For the first, pictureShape runs before shapedToBits, and both work on the Picture in
 * place, so it is spent afterwards. For the second, xbmWritePicture starts the output and hands
 * writeRow to hostLoadRows; a RowSink carries the stream in and any write failure back, which
 * tells a failed write from the module's refusal.
 */
#include "convert/convert_steps.h"

#include <errno.h>

#include <algorithm>
#include <memory>

#include "base/module_calls.h"
#include "formats/png_io.h"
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
    // Cleared first, so that a failure below cannot be reported with an errno left by an earlier
    // call.
    errno = 0;
    const bool ok = sink->png != nullptr ? pngWriterRow(sink->png, row, &sink->why)
                                         : pbmWriteRow(sink->out, row, sink->width);
    if (!ok) {
        // xbmWritePicture blames the output by this flag, not by the result code.
        sink->failed = true;
        sink->error = lastErrnoError();
        return RES_SHORT_WRITE;
    }
    return RES_OK;
}

std::string writingFailed(const RowSink& sink) {
    // The PNG writer's own text comes first; a PBM leaves none, so its failures are told by the
    // errno kept in the sink.
    if (!sink.why.empty()) return "cannot write the file (" + sink.why + ")";
    return cannotReason("write the file", sink.error);
}

} // namespace

const char* const INTERRUPTED_REASON = "interrupted; the output was not written";

std::string interruptedMessage(const std::string& out) {
    return out + ": " + INTERRUPTED_REASON;
}

// A PBM stays as it is when nothing is to be done to it; everything else
// goes through grey levels.
bool pictureShape(Picture* picture, const ConvertOptions& options, std::string* why) {
    if (picture->oneBit && !options.steps.any()) return true;
    if (picture->oneBit) {
        // oneBit changes only once the grey levels exist, so a failure here leaves the picture
        // marked as the bitmap it still is.
        if (!bitmapToGrey(picture->bits, &picture->grey, why)) return false;
        picture->oneBit = false;
        picture->bits = HostBitmap();
    }
    return applyShape(&picture->grey, options.steps, why);
}

bool shapedToBits(Picture* shaped, const ConvertOptions& options, HostBitmap* image,
                  std::string* why) {
    // Still 1-bit means pictureShape found no step to do: the rows are moved out, past both tone
    // and rule.
    if (shaped->oneBit) {
        *image = std::move(shaped->bits);
        return true;
    }
    if (!toneGrey(&shaped->grey, options.steps.gamma, why)) return false;
    return greyToBitmap(shaped->grey, options.rule, image, why);
}

void xbmRowsWritten(HostBitmap* bits, const HostSaveOptions& save) {
    const size_t rowLength = static_cast<size_t>(hostRowLength(bits->width));
    const size_t height = static_cast<size_t>(bits->height);
    // Without this, height - 1 and rowLength - 1 would wrap round to huge values below.
    if (rowLength == 0 || height == 0) return;
    uint8_t* rows = bits->bits.data();
    if (save.sourceViewCode != XBM_VIEW_ASCENDING) {
        // Swaps from both ends inwards: of five rows, 0 goes with 4 and 1 with 3, and row 2 stays.
        for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rows + top * rowLength, rows + (top + 1) * rowLength,
                             rows + bottom * rowLength);
    }
    const bool inverted = save.colourByte < XBM_COLOUR_INFO_INVERT_BELOW;
    // The pixels in the last byte, 1 to 8. A width of 10 in two-byte rows gives 10 - 8 = 2, and
    // 0xFF00 >> 2 cut to a byte is 0xC0; a width of 16 gives 8 and 0xFF, which keeps the whole
    // byte.
    const unsigned usedBits = static_cast<unsigned>(bits->width) - (rowLength - 1) * 8;
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00u >> usedBits);
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = rows + y * rowLength;
        if (inverted) {
            for (size_t i = 0; i < rowLength; ++i)
                row[i] = static_cast<uint8_t>(~row[i]);
        }
        // Comes after the inversion, which would set padding bits that were clear.
        row[rowLength - 1] &= lastMask;
    }
}

std::string xbmIdentifier(const ConvertOptions& options, const std::string& in,
                          const std::string& out) {
    // Only names taken from a path go through cIdentifierFor; --name is used as given.
    return !options.name.empty() ? options.name
           : out != "-"          ? cIdentifierFor(out)
           : in != "-"           ? cIdentifierFor(in)
                                 : std::string("image");
}

bool xbmWritePicture(const XbmModule* module, const std::string& name, const FltFileInfo& info,
                     ImageFormat format, FILE* out, bool* ofOutput, std::string* why) {
    RowSink sink = {out, nullptr, info.width, false, SystemError(), std::string()};
    if (format == ImageFormat::Png) {
        sink.png = pngWriterStart(out, info.width, info.height, &sink.why);
        sink.failed = sink.png == nullptr;
    } else {
        errno = 0;
        sink.failed = !pbmWriteHeader(out, info.width, info.height);
        if (sink.failed) sink.error = lastErrnoError();
    }
    // The writer is released on every path, a thrown bad_alloc's among them.
    const std::unique_ptr<PngWriter, void (*)(PngWriter*)> writer(sink.png, pngWriterFree);
    const int32_t res =
        sink.failed ? RES_SHORT_WRITE
                    : hostLoadRows(module, name.c_str(), info.width, info.height, writeRow, &sink);
    // The PNG is ended only after a full load, and a failure here counts as the output's.
    if (res == RES_OK && sink.png != nullptr)
        sink.failed = !pngWriterFinish(writer.get(), &sink.why);
    if (res == RES_OK && !sink.failed) return true;
    *ofOutput = res == HOST_INTERRUPTED || sink.failed;
    *why = res == HOST_INTERRUPTED ? INTERRUPTED_REASON
           : sink.failed           ? writingFailed(sink)
                                   : refusalReason(res);
    return false;
}

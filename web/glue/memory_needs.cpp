#include "memory_needs.h"

#include <malloc.h>
#include <unistd.h>

#include <emscripten/heap.h>

#include "base/image_limits.h"

namespace {

constexpr uint64_t MIB = 1024 * 1024;

uint64_t rowBytes(uint64_t width) {
    return (width + 7) / 8;
}

// The written text: "0x00," and a blank for each byte, a line end every
// twelve, and the three lines of the head.
uint64_t xbmTextBytes(uint64_t width, uint64_t height) {
    const uint64_t bytes = rowBytes(width) * height;
    return bytes * 6 + bytes / 12 * 2 + 1024;
}

} // namespace

uint64_t conversionNeeds(int32_t width, int32_t height, bool oneBit,
                         const ConvertOptions& options) {
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const PictureSteps& steps = options.steps;
    // The copy the steps take, and its grey levels when a 1-bit one is turned.
    uint64_t needs = oneBit ? rowBytes(w) * h : w * h;
    if (oneBit && steps.any()) needs += w * h;
    uint64_t outW = w, outH = h;
    if (steps.rotate == 90 || steps.rotate == 270) {
        outW = h;
        outH = w;
    }
    // A turn or a mirror makes a second picture beside the first.
    if (steps.rotate != 0 || steps.flip != 0) needs += w * h;
    if (steps.resize.width > 0 || steps.resize.height > 0) {
        // The sizes resizeGrey itself makes.
        const ResizeBox box = resizeBoxFor(static_cast<int64_t>(outW), static_cast<int64_t>(outH),
                                           steps.resize);
        const uint64_t boxW = static_cast<uint64_t>(box.width);
        const uint64_t boxH = static_cast<uint64_t>(box.height);
        // A size beyond the limits is refused by the step itself, in its own
        // words, before anything is allocated for it.
        std::string beyond;
        if (!greyImageSizeAllowed(static_cast<int64_t>(boxW), static_cast<int64_t>(boxH), &beyond))
            return needs;
        // The resampled picture and the box of bars it is set in, and the
        // resampler's rows of floating-point sums.
        needs += 2 * boxW * boxH + 64 * (boxW + outW) * 4;
        outW = boxW;
        outH = boxH;
    }
    // The 1-bit rows, the diffusion's rows of errors, and the text, which a
    // growing in-memory file may hold twice while it moves.
    needs += rowBytes(outW) * outH + 16 * outW + 3 * xbmTextBytes(outW, outH);
    return needs;
}

uint64_t loadNeeds(int32_t width, int32_t height) {
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    // A PBM's rows, or a PNG's, which deflate only seldom makes larger, and
    // the in-memory stream that may hold them twice while it grows.
    return 3 * (rowBytes(w) * h + h + 1024) + 1024 * 1024;
}

bool memoryAllows(uint64_t needs, std::string* why) {
    const uint64_t most = emscripten_get_heap_max();
    const uint64_t top = reinterpret_cast<uintptr_t>(sbrk(0));
    const struct mallinfo info = mallinfo();
    const uint64_t spare = static_cast<uint64_t>(info.fordblks);
    const uint64_t left = (most > top ? most - top : 0) + spare;
    if (needs <= left) return true;
    *why = "needs about " + std::to_string((needs + MIB - 1) / MIB) + " MiB of memory here, and " +
           std::to_string(left / MIB) + " MiB are left (at most " + std::to_string(most / MIB) +
           " MiB in all)";
    return false;
}

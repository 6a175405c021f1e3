// Arbitrary bytes as a file, decoded row by row once with the plain steps and
// once with the processor's wide ones: the rows, the answers and every kernel
// call must be the same, and the rows must be the plain model's.
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "memory_kernel.h"
#include "reader/reader.h"
#include "reference_decoder.h"
#include "xbmfilter.h"

namespace {

constexpr int32_t ROW_CAP = 64;
constexpr int32_t WIDTH_CAP = 1 << 16;

struct Decoded {
    std::vector<int32_t> answers;
    std::vector<uint8_t> bits;
    std::vector<memk::Call> calls;
};

// Each decode has a handle of its own; everything else must agree.
bool sameCalls(const std::vector<memk::Call>& a, const std::vector<memk::Call>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].op != b[i].op || a[i].a != b[i].a ||
            a[i].b != b[i].b || a[i].result != b[i].result) {
            return false;
        }
    }
    return true;
}

// Rows from the array's start, until a row fails or ROW_CAP rows are in.
// cpu < 0 asks the plain model instead of the module.
Decoded decode(const XbmHeader& header, int32_t rows, int64_t cpu) {
    Decoded d;
    const int32_t handle = memk::hostOpen("f");
    const uint32_t length = static_cast<uint32_t>(xbmRowLength(header.width));
    std::vector<uint8_t> row(length > 0 ? length : 1);
    memk::clearCalls();
    krnSeek(handle, header.dataOffset, KRN_SEEK_START);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t res =
            cpu < 0 ? referenceDecodeRow(handle, row.data(), length,
                                         header.elementKind == XBM_ELEMENT_16)
                    : xbmDecodeRowWith(handle, &header, row.data(), length, header.elementKind,
                                       static_cast<uint32_t>(cpu));
        d.answers.push_back(res);
        if (res != RES_OK) break;
        d.bits.insert(d.bits.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(length));
    }
    d.calls = memk::calls();
    memk::hostClose(handle);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    memk::reset();
    memk::putFile("f", std::string(reinterpret_cast<const char*>(data), size));
    const int32_t handle = memk::hostOpen("f");
    XbmHeader header;
    const int32_t scanned = xbmScanHeader(handle, &header);
    memk::hostClose(handle);
    if (scanned != RES_OK || header.width <= 0 || header.width > WIDTH_CAP) return 0;
    const int32_t rows = header.height < ROW_CAP ? header.height : ROW_CAP;

    memk::setLogging(true);
    const Decoded plain = decode(header, rows, XBM_CPU_PLAIN);
    const uint32_t features = xbmCpuFeatures();
    if (features != XBM_CPU_PLAIN) {
        const Decoded wide = decode(header, rows, features);
        fuzzCheck(wide.answers == plain.answers, "both paths answer alike");
        fuzzCheck(wide.bits == plain.bits, "both paths decode the same rows");
        fuzzCheck(sameCalls(wide.calls, plain.calls), "both paths make the same kernel calls");
    }
    memk::setLogging(false);
    const Decoded model = decode(header, rows, -1);
    fuzzCheck(plain.bits == model.bits, "the plain path decodes the model's rows");
    fuzzCheck(plain.answers.back() == model.answers.back(), "the plain path ends as the model does");
    return 0;
}

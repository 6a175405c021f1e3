// fltLoad, fltSave and the icon round of fltInfo + fltLoad, in MB/s of XBM
// text. Built twice: over the in-memory kernel (the module's own cost) and over
// the stand-in VELKOR32 on real files (end to end).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_session.h"
#include "xbm_text.h"
#include "xbmfilter.h"

#if defined(BENCH_REAL_FILES)
#include <unistd.h>
#else
#include "memory_kernel.h"
#endif

namespace {

// Returns the name the module must open the content by. Real files carry the process id, so two
// runs at once do not share one; in memory, an empty string comes back when memoryFilePut refuses
// the content.
std::string placeFile(const std::string& name, const std::string& bytes) {
#if defined(BENCH_REAL_FILES)
    const std::string path = "/tmp/xbmbench-" + std::to_string(getpid()) + "-" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
#else
    if (!memoryFilePut(name, bytes.data(), bytes.size())) return std::string();
    return name;
#endif
}

// The entry points as linked into this program, through the host session's helpers.
const XbmModule MODULE = {nullptr, fltInfo, fltLoad, fltSave};

// Copies nothing, so a load's time holds no cost of a host storing the rows. DoNotOptimize keeps
// the read of row[0] from being dropped.
int32_t XBM_CALL consumeRow(uint32_t, ImageDescription*, uint8_t* row, uint32_t, int32_t, int32_t,
                            uint32_t) {
    benchmark::DoNotOptimize(row[0]);
    return RES_OK;
}

int32_t loadFile(const std::string& path, int32_t width, int32_t height) {
    return hostLoadRows(&MODULE, path.c_str(), width, height, consumeRow, nullptr);
}

enum Style { MODULE_STYLE, X11_STYLE, SHORT_STYLE };

// Text and file are made before the loop, so only the loads are timed. The rate counts text, not
// pixels: 8192 x 8192 has 1024 * 8192 = 8,388,608 row bytes, and in module style, at 7 characters
// each, about 58.7 million bytes of text.
void benchLoad(benchmark::State& state, int32_t width, int32_t height, Style style) {
    const std::vector<uint8_t> rows = benchPixels(width, height, 7);
    const std::string text = style == MODULE_STYLE ? benchModuleStyle(width, height, rows)
                             : style == X11_STYLE  ? benchX11Style(width, height, rows)
                                                   : benchShortStyle(width, height, rows);
    // Style and height tell the files apart. The width is not in the name, so cases that differ
    // only in width would share a file.
    const std::string path =
        placeFile("load-" + std::to_string(style) + "-" + std::to_string(height) + ".xbm", text);
    for (auto _ : state) {
        if (loadFile(path, width, height) != RES_OK) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
#if defined(BENCH_REAL_FILES)
    remove(path.c_str());
#endif
}

void benchSave(benchmark::State& state, int32_t width, int32_t height) {
    HostBitmap image;
    image.width = width;
    image.height = height;
    image.bits = benchPixels(width, height, 9);
    const std::string path = placeFile("save-" + std::to_string(height) + ".xbm", "");
    // Taken once, outside the timed loop, from the text benchModuleStyle makes for the same
    // picture; the rate rests on this length, not on the size of the saved file.
    const size_t written = benchModuleStyle(width, height, image.bits).size();
    for (auto _ : state) {
        if (hostSaveImage(&MODULE, path.c_str(), image, HostSaveOptions()) != RES_OK) {
            state.SkipWithError("save failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(written));
#if defined(BENCH_REAL_FILES)
    remove(path.c_str());
#endif
}

// Reports icons per second rather than bytes, since opening and querying weigh more here than 32
// bytes of pixels.
void benchIcon(benchmark::State& state) {
    const std::vector<uint8_t> rows = benchPixels(16, 16, 3);
    const std::string path = placeFile("icon.xbm", benchX11Style(16, 16, rows));
    for (auto _ : state) {
        FltFileInfo info;
        int32_t position = 0;
        const int32_t res = hostQueryInfo(&MODULE, path.c_str(), &info, &position);
        // The order matters: after a failed query, || skips the load, so info is read only once it
        // has been filled.
        if (res != RES_OK || loadFile(path, info.width, info.height) != RES_OK)
            state.SkipWithError("icon failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
#if defined(BENCH_REAL_FILES)
    remove(path.c_str());
#endif
}

} // namespace

BENCHMARK_CAPTURE(benchLoad, a_8192x8192_module_style, 8192, 8192, MODULE_STYLE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchLoad, b_8192x8192_x11_style, 8192, 8192, X11_STYLE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchLoad, c_8192x8192_short, 8192, 8192, SHORT_STYLE)
    ->Unit(benchmark::kMillisecond);
// Rows of 64 bytes instead of 1024, and about 24 times as many of them, so costs paid per row show
// up against case a.
BENCHMARK_CAPTURE(benchLoad, d_512x200000, 512, 200000, MODULE_STYLE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchSave, a_8192x8192, 8192, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchSave, d_512x200000, 512, 200000)->Unit(benchmark::kMillisecond);
BENCHMARK(benchIcon);
BENCHMARK_MAIN();

// fltLoad, fltSave and the icon round of fltInfo + fltLoad, in MB/s of XBM
// text. Built twice: over the in-memory kernel (the module's own cost) and over
// the stand-in VELKOR32 on real files (end to end).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "xbm_text.h"
#include "xbmfilter.h"

#if defined(BENCH_REAL_FILES)
#include <unistd.h>

#include "velkor32.h"
#else
#include "host/kernel.h"
#include "lean_kernel.h"
#endif

namespace {

std::string placeFile(const std::string& name, const std::string& bytes) {
#if defined(BENCH_REAL_FILES)
    const std::string path = "/tmp/xbmbench-" + std::to_string(getpid()) + "-" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
#else
    leanPut(name, bytes);
    return name;
#endif
}

int32_t XBM_CALL consumeRow(uint32_t, ImageDescription*, uint8_t* row, uint32_t, int32_t, int32_t,
                            uint32_t) {
    benchmark::DoNotOptimize(row[0]);
    return RES_OK;
}

int32_t loadFile(const std::string& path, int32_t width, int32_t height) {
    ImageDescription image;
    memset(&image, 0, sizeof image);
    image.width = width;
    image.height = height;
    FltLoadRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.imageDescription = &image;
    request.rowCallback = consumeRow;
    return fltLoad(&request);
}

struct Source {
    int32_t width, height;
    const std::vector<uint8_t>* rows;
    ImageDescription view;
    std::vector<uint8_t> buffer;
    uint8_t colour[16];
};

int32_t XBM_CALL prepare(ImageDescription*, ImageDescription** prepared, int32_t, uint32_t*,
                         uint8_t** rowBuffer, uint32_t, uint32_t value1, uint32_t,
                         uint8_t** colourInfo) {
    Source* s = reinterpret_cast<Source*>(value1);
    *prepared = &s->view;
    *rowBuffer = s->buffer.data();
    *colourInfo = s->colour;
    return RES_OK;
}
int32_t XBM_CALL fetch(ImageDescription*, ImageDescription*, uint8_t* rowBuffer, int32_t index,
                       uint32_t, uint32_t, uint32_t value1, uint32_t, uint8_t*) {
    Source* s = reinterpret_cast<Source*>(value1);
    const size_t k = s->buffer.size();
    memcpy(rowBuffer, s->rows->data() + static_cast<size_t>(index) * k, k);
    return RES_OK;
}
int32_t XBM_CALL release(ImageDescription*, ImageDescription**, uint32_t*, uint8_t**, uint8_t**) {
    return RES_OK;
}

int32_t saveFile(const std::string& path, Source* s) {
    ImageDescription original;
    memset(&original, 0, sizeof original);
    FltSaveRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.imageDescription = &original;
    request.bitsPerPixel = 1;
    request.callbackValue1 = reinterpret_cast<uint32_t>(s);
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.fetchRowCallback = fetch;
    return fltSave(&request);
}

enum Style { MODULE_STYLE, X11_STYLE, SHORT_STYLE };

void benchLoad(benchmark::State& state, int32_t width, int32_t height, Style style) {
    const std::vector<uint8_t> rows = benchPixels(width, height, 7);
    const std::string text = style == MODULE_STYLE ? benchModuleStyle(width, height, rows)
                             : style == X11_STYLE  ? benchX11Style(width, height, rows)
                                                   : benchShortStyle(width, height, rows);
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
    const std::vector<uint8_t> rows = benchPixels(width, height, 9);
    Source s;
    s.width = width;
    s.height = height;
    s.rows = &rows;
    memset(&s.view, 0, sizeof s.view);
    s.view.width = width;
    s.view.height = height;
    s.buffer.assign(static_cast<size_t>((width + 7) / 8), 0);
    memset(s.colour, 255, sizeof s.colour);
    const std::string path = placeFile("save-" + std::to_string(height) + ".xbm", "");
    size_t written = benchModuleStyle(width, height, rows).size();
    for (auto _ : state) {
        if (saveFile(path, &s) != RES_OK) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(written));
#if defined(BENCH_REAL_FILES)
    remove(path.c_str());
#endif
}

void benchIcon(benchmark::State& state) {
    const std::vector<uint8_t> rows = benchPixels(16, 16, 3);
    const std::string path = placeFile("icon.xbm", benchX11Style(16, 16, rows));
    for (auto _ : state) {
        const int32_t handle = krnOpen(path.c_str(), 0x8000, 0x100);
        FltFileInfo info;
        FltInfoRequest request;
        memset(&request, 0, sizeof request);
        request.fileHandle = handle;
        request.fileInfo = &info;
        const int32_t res = fltInfo(&request);
        krnClose(handle);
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
BENCHMARK_CAPTURE(benchLoad, d_512x200000, 512, 200000, MODULE_STYLE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchSave, a_8192x8192, 8192, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchSave, d_512x200000, 512, 200000)->Unit(benchmark::kMillisecond);
BENCHMARK(benchIcon);
BENCHMARK_MAIN();

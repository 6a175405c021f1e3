// Many threads at once, each saving, querying and loading files of its own
// (and querying a shared DXF drawing and a shared XBM file), through the
// module loaded as a host loads it, and making colour tables of their own
// beside the module's. Every answer must equal the serial run's, and every
// table must read back as it was made.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "host_session.h"
#include "velkor32.h"

namespace {

// All that one round observed, result codes and pixels alike, so that a single comparison shows
// whether the parallel run answered as the serial one did. A field added here must be added to
// operator== too, or its differences go unseen.
struct Outcome {
    int32_t saved, queried, loaded, dxf, shared;
    bool colours; // a table of this thread and round reads back as made
    int32_t width, height;
    std::vector<uint8_t> bits;
    bool operator==(const Outcome& o) const {
        return saved == o.saved && queried == o.queried && loaded == o.loaded && dxf == o.dxf &&
               shared == o.shared && colours == o.colours && width == o.width &&
               height == o.height && bits == o.bits;
    }
};

// Depends on nothing but thread and round, so the serial and the parallel run make the same
// picture. Widths run from 9 to 308 and heights from 1 to 23: thread 1, round 2 gives 9 + 59 = 68
// by 1 + 3 = 4.
HostBitmap imageFor(int thread, int round) {
    HostBitmap image;
    image.width = 9 + (thread * 37 + round * 11) % 300;
    image.height = 1 + (thread + round) % 23;
    image.bits.resize(static_cast<size_t>(hostRowLength(image.width)) *
                      static_cast<size_t>(image.height));
    uint32_t seed = static_cast<uint32_t>(thread * 7919 + round);
    for (uint8_t& b : image.bits) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return image;
}

// One round: save, query and load a file of its own, query both shared files, then make a colour
// table. The path holds thread and round, so no two threads write the same file; the parallel run
// writes over the files of the serial one.
Outcome work(const XbmModule* module, const std::string& dir, int thread, int round) {
    const HostBitmap image = imageFor(thread, round);
    const std::string path =
        dir + "/t" + std::to_string(thread) + "_" + std::to_string(round) + ".xbm";
    Outcome o;
    HostSaveOptions options;
    options.sourceViewCode = round % 2 == 0 ? XBM_VIEW_ASCENDING : XBM_VIEW_DESCENDING;
    // Rows inverted in one round of three, on either side of the threshold.
    options.colourByte =
        round % 3 == 0 ? XBM_COLOUR_INFO_INVERT_BELOW - 1 : XBM_COLOUR_INFO_INVERT_BELOW;
    o.saved = hostSaveImage(module, path.c_str(), image, options);
    FltFileInfo info;
    int32_t position = 0;
    o.queried = hostQueryInfo(module, path.c_str(), &info, &position);
    // The size is copied out at once because the later queries reuse info.
    o.width = info.width;
    o.height = info.height;
    o.dxf = hostQueryInfo(module, (dir + "/drawing.dxf").c_str(), &info, &position);
    HostBitmap back;
    o.loaded = hostLoadImage(module, path.c_str(), image.width, image.height, &back);
    o.bits = back.bits;
    o.shared = hostQueryInfo(module, (dir + "/shared.xbm").c_str(), &info, &position);
    // Different for every thread and round as long as there are at most 100000 rounds: thread 2,
    // round 5 gives 200005. A table mixed up with another thread's would therefore read back with
    // the wrong tag.
    const uint32_t tag = static_cast<uint32_t>(thread * 100000 + round);
    uint8_t entries[8] = {0, 0, 0, 0}, back8[8] = {};
    // The table has two entries of 4 bytes; the first stays zero and the second carries the tag.
    memcpy(entries + 4, &tag, sizeof tag);
    const uint32_t table = krnMakeColourTable(entries, 2);
    o.colours = table != 0 && velkorColourTableEntries(table, back8, 2) == 2 &&
                memcmp(back8, entries, sizeof entries) == 0;
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s MODULE WORK-DIR THREADS ROUNDS\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[2];
    const int threads = atoi(argv[3]);
    const int rounds = atoi(argv[4]);
    XbmModule module;
    char error[512];
    if (!xbmModuleOpen(argv[1], &module, error, sizeof error)) {
        fprintf(stderr, "%s\n", error);
        return 2;
    }
    FILE* f = fopen((dir + "/drawing.dxf").c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 2;
    }
    fputs("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", f);
    fclose(f);
    f = fopen((dir + "/shared.xbm").c_str(), "wb");
    fputs("#define s_width 8\n#define s_height 2\nstatic char s_bits[] = {\n0x01, 0x80 };\n", f);
    fclose(f);

    std::vector<std::vector<Outcome>> serial(static_cast<size_t>(threads));
    // The serial run is complete before the first thread starts, so its answers are free of any
    // overlap.
    for (int t = 0; t < threads; ++t) {
        for (int r = 0; r < rounds; ++r)
            serial[static_cast<size_t>(t)].push_back(work(&module, dir, t, r));
    }
    // The outer vector has its full size before the threads start, and each thread appends to its
    // own inner vector, so the results need no lock.
    std::vector<std::vector<Outcome>> parallel(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                parallel[static_cast<size_t>(t)].push_back(work(&module, dir, t, r));
        });
    }
    for (std::thread& th : pool)
        th.join();

    // The two counts catch different things: a mismatch is an answer that changed under load, a
    // failure is a wrong answer in the serial run, which both runs might share and the comparison
    // would then miss.
    int mismatches = 0, failures = 0;
    for (int t = 0; t < threads; ++t) {
        for (int r = 0; r < rounds; ++r) {
            const Outcome& s = serial[static_cast<size_t>(t)][static_cast<size_t>(r)];
            const Outcome& p = parallel[static_cast<size_t>(t)][static_cast<size_t>(r)];
            if (!(s == p)) ++mismatches;
            // The drawing has to be turned down with RES_NOT_XBM; any other answer to it counts as
            // a failure.
            if (s.saved != RES_OK || s.queried != RES_OK || s.loaded != RES_OK ||
                s.dxf != RES_NOT_XBM || s.shared != RES_OK || !s.colours) {
                ++failures;
            }
        }
    }
    xbmModuleClose(&module);
    printf("%d threads x %d rounds: %d differ from the serial run, %d unexpected answers\n",
           threads, rounds, mismatches, failures);
    return mismatches == 0 && failures == 0 ? 0 : 1;
}

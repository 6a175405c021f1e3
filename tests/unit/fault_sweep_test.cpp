// Every allocation and every kernel call of a typical query, load and save
// made to fail in turn: each run ends with its documented code, nothing left
// allocated, every file the module opened closed, and the host's records as
// the failing step leaves them.
#include <gtest/gtest.h>

#include "alloc_hook.h"
#include "memory_kernel.h"
#include "test_host.h"

namespace {

// Width 12 takes 2 bytes a row, so three rows use all 6 items. The first data line holds one row
// and the second holds the other two.
const std::string FILE_TEXT = "#define s_width 12\n#define s_height 3\nstatic char s_bits[] = {\n"
                              "0x01, 0x02,\n0x03, 0x04, 0x05, 0x06 };\n";

int32_t count(memk::Op op) {
    int32_t n = 0;
    for (const memk::Call& c : memk::calls())
        n += c.op == op;
    return n;
}

// Which kernel calls a clean run makes, so that each can be made to fail.
struct Profile {
    // Each count is the upper limit of a sweep that starts at 1. It holds only for the same input:
    // with another file or script, n could pass the last call and no fault would strike.
    int32_t mallocs, reads, seeks, writes;
};

// The run helpers clear the log just before entering the module, so these counts leave out the
// host's calls. An ASSERT inside the lambda leaves only the lambda; the test itself goes on.
template <typename Run> Profile profile(Run run) {
    memk::reset();
    allocs::start();
    run();
    // Braces evaluate from left to right, so the mallocs are read before count() copies the log.
    Profile p = {allocs::mallocs(), count(memk::Op::Read), count(memk::Op::Seek),
                 count(memk::Op::Write)};
    allocs::stop();
    return p;
}

// Compares raw bytes, so a single field written on a failed query shows up. The value must match
// the fill in runInfo.
bool untouched(const FltFileInfo& info) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) {
        if (p[i] != 0xAA) return false;
    }
    return true;
}

TEST(FaultSweep, Info) {
    const Profile p = profile([] { ASSERT_EQ(runInfo(FILE_TEXT).res, RES_OK); });
    // Pins what each n means below: 1 is the guard's allocation, 2 the scan's. A new allocation in
    // the module has to be placed here first.
    ASSERT_EQ(p.mallocs, 2); // the DXF sample, the identifier copy
    for (int32_t n = 1; n <= p.mallocs; ++n) {
        SCOPED_TRACE("malloc " + std::to_string(n));
        memk::reset();
        allocs::start();
        allocs::failAt(n);
        const InfoRun run = runInfo(FILE_TEXT);
        // Read while the hook is still counting, before stop().
        EXPECT_EQ(allocs::live(), 0);
        allocs::stop();
        // Without its sample the guard steps aside and the scan decides.
        EXPECT_EQ(run.res, n == 1 ? RES_OK : RES_NO_MEMORY);
        // A failed query must leave the caller's record alone; with n at 1 the query succeeds and
        // fills it.
        if (run.res != RES_OK) EXPECT_TRUE(untouched(run.info));
    }
    // The guard's own move and read are not tested: the first of each.
    for (int32_t n = 1; n <= p.reads; ++n) {
        SCOPED_TRACE("read " + std::to_string(n));
        memk::reset();
        // The values go by position: open, read, seek, short write, failed write. reset() clears
        // faults, so it has to come first.
        memk::setFaults({0, n, 0, 0, 0});
        const InfoRun run = runInfo(FILE_TEXT);
        EXPECT_EQ(run.res, n == 1 ? RES_OK : RES_READ_FAILED);
        if (run.res != RES_OK) EXPECT_TRUE(untouched(run.info));
    }
    for (int32_t n = 1; n <= p.seeks; ++n) {
        SCOPED_TRACE("seek " + std::to_string(n));
        memk::reset();
        memk::setFaults({0, 0, n, 0, 0});
        const InfoRun run = runInfo(FILE_TEXT);
        EXPECT_EQ(run.res, n == 1 ? RES_OK : RES_SEEK_FAILED);
        if (run.res != RES_OK) EXPECT_TRUE(untouched(run.info));
    }
}

TEST(FaultSweep, Load) {
    const Profile p = profile([] { ASSERT_EQ(runLoad(FILE_TEXT, 12, 3).res, RES_OK); });
    ASSERT_EQ(p.mallocs, 2); // the identifier copy, the row buffer
    for (int32_t n = 1; n <= p.mallocs; ++n) {
        SCOPED_TRACE("malloc " + std::to_string(n));
        memk::reset();
        allocs::start();
        allocs::failAt(n);
        const LoadRun run = runLoad(FILE_TEXT, 12, 3);
        EXPECT_EQ(allocs::live(), 0);
        allocs::stop();
        // Unlike the query, the load has no allocation it can do without.
        EXPECT_EQ(run.res, RES_NO_MEMORY);
        EXPECT_TRUE(run.rows.empty());
        // With n at 1 the scan fails and viewCode keeps its 0xEE fill. With n at 2 the scan has
        // succeeded and viewCode is already 0 when the row buffer is refused.
        EXPECT_EQ(run.image.viewCode == 0, n == 2) << "completed only after a successful scan";
        EXPECT_EQ(memk::openHandles(), 0);
    }
    // One row for each kind of call: how many a clean load makes, the code expected when one
    // fails, and how to build the fault. Opening is a plain switch, so its function ignores n.
    const struct {
        const char* op;
        int32_t calls;
        int32_t code;
        memk::Faults (*fault)(int32_t);
    } kinds[] = {
        {"read", p.reads, RES_READ_FAILED,
         [](int32_t n) {
             return memk::Faults{0, n, 0, 0, 0};
         }},
        {"seek", p.seeks, RES_SEEK_FAILED,
         [](int32_t n) {
             return memk::Faults{0, 0, n, 0, 0};
         }},
        {"open", 1, RES_OPEN_FAILED,
         [](int32_t) {
             return memk::Faults{1, 0, 0, 0, 0};
         }},
    };
    for (const auto& k : kinds) {
        // Starts again for each kind, since the n-th read and the n-th seek are different moments
        // of the load.
        size_t previousRows = 0;
        for (int32_t n = 1; n <= k.calls; ++n) {
            SCOPED_TRACE(std::string(k.op) + " " + std::to_string(n));
            memk::reset();
            memk::setFaults(k.fault(n));
            allocs::start();
            const LoadRun run = runLoad(FILE_TEXT, 12, 3);
            EXPECT_EQ(allocs::live(), 0);
            allocs::stop();
            EXPECT_EQ(run.res, k.code);
            EXPECT_EQ(memk::openHandles(), 0);
            EXPECT_GE(run.rows.size(), previousRows) << "a later failure never delivers fewer rows";
            // Even the last read or seek comes before the third row is delivered, so no failure
            // here can follow a complete image.
            EXPECT_LT(run.rows.size(), 3u);
            previousRows = run.rows.size();
        }
    }
}

TEST(FaultSweep, Save) {
    SaveScript script;
    // 2400 / 8 = 300 bytes a row, and at seven characters an item, as in " 0x5a ,", that is 2100
    // characters of text.
    script.width = 2400; // rows of two and more writes
    script.height = 3;
    script.rows.assign(3, Bytes(300, 0x5A));
    const Profile p = profile([&] { ASSERT_EQ(runSave(script).res, RES_OK); });
    ASSERT_EQ(p.mallocs, 4); // one output chunk for the header and for each row
    for (int32_t n = 1; n <= p.mallocs; ++n) {
        SCOPED_TRACE("malloc " + std::to_string(n));
        memk::reset();
        allocs::start();
        allocs::failAt(n);
        const SaveRun run = runSave(script);
        EXPECT_EQ(allocs::live(), 0);
        allocs::stop();
        EXPECT_EQ(run.res, RES_NO_WORK_BUFFER);
        EXPECT_EQ(run.releases, 1);
        // A row is fetched before its chunk is allocated. The header's chunk is malloc 1, so
        // failing there gives 0 fetches; failing malloc 2 gives 1, and malloc 4 gives 3.
        EXPECT_EQ(run.fetched.size(), static_cast<size_t>(n - 1));
        EXPECT_EQ(memk::openHandles(), 0);
    }
    for (int32_t n = 1; n <= p.writes; ++n) {
        // A write that fails and one that falls a byte short must end in the same code.
        for (const bool fail : {false, true}) {
            SCOPED_TRACE((fail ? "write fails " : "write short ") + std::to_string(n));
            memk::reset();
            memk::setFaults(fail ? memk::Faults{0, 0, 0, 0, n} : memk::Faults{0, 0, 0, n, 0});
            const SaveRun run = runSave(script);
            EXPECT_EQ(run.res, RES_SHORT_WRITE);
            EXPECT_EQ(run.releases, 1);
            EXPECT_EQ(memk::openHandles(), 0);
        }
    }
    {
        memk::reset();
        memk::setFaults({0, 0, 1, 0, 0});
        const SaveRun run = runSave(script);
        EXPECT_EQ(run.res, RES_SEEK_FAILED);
        // The first seek precedes any output, so its failure leaves no bytes in the file.
        EXPECT_TRUE(run.file.empty());
        EXPECT_EQ(run.releases, 1);
    }
    {
        memk::reset();
        memk::setFaults({1, 0, 0, 0, 0});
        const SaveRun run = runSave(script);
        EXPECT_EQ(run.res, RES_OPEN_FAILED);
        EXPECT_FALSE(run.fileExists);
        // Release is due even when the file never opened, because prepare has already run.
        EXPECT_EQ(run.releases, 1);
    }
}

} // namespace

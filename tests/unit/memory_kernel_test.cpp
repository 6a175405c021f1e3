// The host kit's in-memory kernel, which the wasm build and the benchmarks
// hand the module: it answers as a file would, refuses what a kernel must,
// and the module's saves and loads over it round-trip.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "host_session.h"
#include "memory_kernel.h"

namespace {

// Calls krnOpen, krnRead, krnWrite, krnSeek and krnClose directly on files kept in memory, then
// runs the module's own functions over the same store through the host calls. A test seeds a file
// with memoryFilePut or a creating open, works on it through handles, and looks at the stored
// bytes through bytesOf, which needs no handle. A stored file outlasts its handles, so tests use
// separate names and remove them when done.
constexpr int32_t OPEN_READ = KRN_OPEN_BINARY;
constexpr int32_t OPEN_SAVE =
    KRN_OPEN_BINARY | KRN_OPEN_READ_WRITE | KRN_OPEN_CREATE | KRN_OPEN_TRUNCATE;

const XbmModule MODULE = {nullptr, fltInfo, fltLoad, fltSave};

// Gives "(missing)" for a name the store does not hold, so that a missing file and an empty one
// compare differently. The copy goes by size, which keeps zero bytes inside the file.
std::string bytesOf(const std::string& name) {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!memoryFileBytes(name, &bytes, &size)) return "(missing)";
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

TEST(MemoryKernel, ReadsAndMovesAsAFile) {
    ASSERT_TRUE(memoryFilePut("a", "hello world", 11));
    const int32_t h = krnOpen("a", OPEN_READ, KRN_MODE_READ);
    ASSERT_GE(h, 0);
    char buffer[16] = {};
    EXPECT_EQ(krnRead(h, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_CURRENT), 5) << "offset 0 reports the position";
    EXPECT_EQ(krnSeek(h, -2, KRN_SEEK_CURRENT), 3);
    EXPECT_EQ(krnSeek(h, -4, KRN_SEEK_CURRENT), -1) << "before the start";
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_CURRENT), 3) << "a refused move leaves the position";
    EXPECT_EQ(krnSeek(h, 7, 9), -1) << "an unknown origin";
    // Of the 11 bytes, 8 remain after position 3, though 16 are asked for.
    EXPECT_EQ(krnRead(h, buffer, 16), 8) << "fewer bytes only at the end";
    EXPECT_EQ(krnRead(h, buffer, 16), 0);
    EXPECT_EQ(krnSeek(h, 100, KRN_SEEK_START), 100) << "past the end is allowed";
    EXPECT_EQ(krnRead(h, buffer, 16), 0);
    EXPECT_EQ(krnSeek(h, -1, KRN_SEEK_END), 10);
    EXPECT_EQ(krnRead(h, buffer, -1), -1);
    EXPECT_EQ(krnWrite(h, "x", 1), -1) << "opened to read only";
    EXPECT_EQ(krnClose(h), 0);
    EXPECT_EQ(krnRead(h, buffer, 1), -1) << "a closed handle";
    EXPECT_EQ(krnClose(h), -1);
    memoryFileRemove("a");
}

TEST(MemoryKernel, OpensAsTheFlagsSay) {
    memoryFileRemove("b");
    EXPECT_EQ(krnOpen("b", OPEN_READ, KRN_MODE_READ), -1) << "a missing file";
    const int32_t h = krnOpen("b", OPEN_SAVE, KRN_MODE_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(bytesOf("b"), "");
    EXPECT_EQ(krnOpen("b", OPEN_SAVE | KRN_OPEN_EXCLUSIVE, KRN_MODE_WRITE), -1)
        << "exclusive, and there";
    EXPECT_EQ(krnOpen("b", OPEN_READ | 0x0010, KRN_MODE_READ), -1) << "a flag outside the list";
    EXPECT_EQ(krnOpen("b", KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE, 0), -1);
    EXPECT_EQ(krnOpen(nullptr, OPEN_READ, KRN_MODE_READ), -1);
    // Opened without truncation while h is still open, so two handles share one file. w is at 0
    // when h writes 3 bytes, yet its own 2 land at offset 3, giving "abcde".
    const int32_t w = krnOpen("b", KRN_OPEN_WRITE_ONLY | KRN_OPEN_APPEND, KRN_MODE_WRITE);
    ASSERT_GE(w, 0);
    char buffer[4];
    EXPECT_EQ(krnRead(w, buffer, 1), -1) << "opened to write only";
    EXPECT_EQ(krnWrite(h, "abc", 3), 3);
    EXPECT_EQ(krnWrite(w, "de", 2), 2) << "appends at the end whatever its position";
    EXPECT_EQ(bytesOf("b"), "abcde");
    EXPECT_EQ(krnClose(w), 0);
    EXPECT_EQ(krnClose(h), 0);
    // Both handles are closed by now, so a used slot is free. The open itself empties the file,
    // before any write.
    const int32_t t = krnOpen("b", OPEN_SAVE, KRN_MODE_WRITE);
    EXPECT_EQ(bytesOf("b"), "") << "truncated";
    EXPECT_EQ(t, h) << "a closed handle's slot is used again";
    EXPECT_EQ(krnClose(t), 0);
    memoryFileRemove("b");
}

TEST(MemoryKernel, WritesPastTheEndFillWithZeros) {
    const int32_t h = krnOpen("c", OPEN_SAVE, KRN_MODE_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnSeek(h, 3, KRN_SEEK_START), 3);
    EXPECT_EQ(krnWrite(h, "z", 1), 1);
    // The length 4 is given because a string built from the bare literal would stop at its first
    // zero byte and come out empty.
    EXPECT_EQ(bytesOf("c"), std::string("\0\0\0z", 4));
    EXPECT_EQ(krnSeek(h, 1, KRN_SEEK_START), 1);
    EXPECT_EQ(krnWrite(h, "yy", 2), 2) << "over what is there";
    EXPECT_EQ(bytesOf("c"), std::string("\0yyz", 4));
    EXPECT_EQ(krnWrite(h, "q", -1), -1);
    EXPECT_EQ(krnClose(h), 0);
    memoryFileRemove("c");
}

TEST(MemoryKernel, AHandleOnARemovedFileAnswersNothing) {
    ASSERT_TRUE(memoryFilePut("d", "1234", 4));
    const int32_t h = krnOpen("d", OPEN_READ, KRN_MODE_READ);
    ASSERT_GE(h, 0);
    // The new contents have the same length, so the reads below fail because the handle belongs to
    // the replaced file, not to the name. Even the close is refused.
    ASSERT_TRUE(memoryFilePut("d", "5678", 4)) << "replaced";
    char buffer[4];
    EXPECT_EQ(krnRead(h, buffer, 4), -1);
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_START), -1);
    EXPECT_EQ(krnClose(h), -1);
    memoryFileRemove("d");
}

TEST(MemoryKernel, EqualColourTablesShareAHandle) {
    const uint8_t black[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    const uint8_t other[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    // Each entry takes 4 bytes, so 2 entries fill the array. Counts of 257 and -1 must be refused
    // by the count alone, as the array has no bytes for them.
    const uint32_t a = krnMakeColourTable(black, 2);
    EXPECT_GE(a, 1u);
    EXPECT_EQ(krnMakeColourTable(black, 2), a);
    EXPECT_NE(krnMakeColourTable(other, 2), a);
    EXPECT_EQ(krnMakeColourTable(black, 257), 0u);
    EXPECT_EQ(krnMakeColourTable(black, -1), 0u);
}

// The module over the kernel: a save, then a load of what it wrote, in the
// shapes around the byte and the module's 1024-byte pieces.
TEST(MemoryKernel, TheModuleRoundTripsOverIt) {
    for (const auto& size :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {7, 3}, {9, 5}, {1170, 2}, {16, 300}}) {
        HostBitmap image;
        image.width = size.first;
        image.height = size.second;
        image.bits.resize(static_cast<size_t>(hostRowLength(image.width)) *
                          static_cast<size_t>(image.height));
        // 37 is odd, so the pattern (11, 48, 85 and so on) repeats only after 256 bytes, and
        // neighbouring rows differ.
        for (size_t i = 0; i < image.bits.size(); ++i)
            image.bits[i] = static_cast<uint8_t>(i * 37 + 11);
        // Counts the bits of a row's last byte that lie past the width, which are then cleared so
        // that only pixels carry data. Width 9 in 2 bytes gives pad 7 and the mask 0x80.
        const int32_t pad = hostRowLength(image.width) * 8 - image.width;
        for (int32_t y = 0; y < image.height; ++y)
            image.bits[static_cast<size_t>((y + 1) * hostRowLength(image.width) - 1)] &=
                static_cast<uint8_t>(0xFF << pad);
        ASSERT_EQ(hostSaveImage(&MODULE, "dir\\round", image, HostSaveOptions()), RES_OK);
        EXPECT_EQ(bytesOf("dir\\round").compare(0, 20, "#define round_width "), 0)
            << "named after the text that follows the last backslash";
        FltFileInfo info;
        memset(&info, 0, sizeof info);
        ASSERT_EQ(hostQueryInfo(&MODULE, "dir\\round", &info, nullptr), RES_OK);
        EXPECT_EQ(info.width, image.width);
        EXPECT_EQ(info.height, image.height);
        HostBitmap back;
        back.bits.resize(image.bits.size());
        ASSERT_EQ(hostLoadImage(&MODULE, "dir\\round", image.width, image.height, &back), RES_OK);
        EXPECT_EQ(back.bits, image.bits) << size.first << " x " << size.second;
        memoryFileRemove("dir\\round");
    }
}

} // namespace

// The stand-in kernel over real files: whatever it buffers, it answers as the
// file itself would.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "velkor32.h"
#include "../support/file_bytes.h"

namespace {

constexpr int32_t OPEN_READ = 0x8000;
constexpr int32_t OPEN_CREATE_RW = 0x8302;

std::string tempPath(const char* name) {
    return std::string(::testing::TempDir()) + "velkor32-" + std::to_string(getpid()) + "-" + name;
}

TEST(Velkor32, BehavesLikeTheFile) {
    const std::string path = tempPath("file");
    const int32_t h = krnOpen(path.c_str(), OPEN_CREATE_RW, 0x80);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnWrite(h, "hello world", 11), 11);
    EXPECT_EQ(krnSeek(h, 0, 1), 11);
    EXPECT_EQ(krnSeek(h, 6, 0), 6);
    char buffer[300] = {};
    EXPECT_EQ(krnRead(h, buffer, 255), 5) << "a read after a write sees it";
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(krnRead(h, buffer, 255), 0) << "the end of the data";
    EXPECT_EQ(krnSeek(h, 100, 0), 100) << "a position past the end is allowed";
    EXPECT_EQ(krnRead(h, buffer, 10), 0);
    EXPECT_EQ(krnSeek(h, -200, 1), -1) << "a negative position fails";
    EXPECT_EQ(krnSeek(h, 0, 1), 100) << "and leaves the position";
    EXPECT_EQ(krnWrite(h, "!", 1), 1) << "writing past the end leaves a hole";
    EXPECT_EQ(krnSeek(h, 0, 2), 101);
    EXPECT_EQ(krnSeek(h, 2, 0), 2);
    EXPECT_EQ(krnWrite(h, "LL", 2), 2) << "an overwrite inside the file";
    EXPECT_EQ(krnSeek(h, 0, 0), 0);
    EXPECT_EQ(krnRead(h, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "heLLo");
    EXPECT_EQ(krnClose(h), 0);
    const std::string bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 101u);
    EXPECT_EQ(bytes.substr(0, 11), "heLLo world");
    EXPECT_EQ(bytes[50], '\0');
    EXPECT_EQ(bytes[100], '!');

    // Re-opened for writing: emptied. Large and small writes in any mix.
    const int32_t w = krnOpen(path.c_str(), OPEN_CREATE_RW, 0x80);
    std::string expect;
    for (int i = 0; i < 2000; ++i) {
        const std::string piece(static_cast<size_t>(i % 3 == 0 ? 70000 : 1 + i % 900),
                                static_cast<char>('a' + i % 26));
        ASSERT_EQ(krnWrite(w, piece.data(), static_cast<int32_t>(piece.size())),
                  static_cast<int32_t>(piece.size()));
        expect += piece;
    }
    EXPECT_EQ(krnClose(w), 0);
    EXPECT_EQ(fileBytes(path), expect);

    // Read back through small reads and moves, as the module reads.
    const int32_t r = krnOpen(path.c_str(), OPEN_READ, 0x100);
    std::string got;
    for (;;) {
        const int32_t at = krnSeek(r, 0, 1);
        const int32_t n = krnRead(r, buffer, 255);
        if (n <= 0) break;
        const int32_t take = n > 100 ? 100 : n;
        got.append(buffer, static_cast<size_t>(take));
        ASSERT_EQ(krnSeek(r, at + take, 0), at + take);
    }
    EXPECT_EQ(got, expect);
    EXPECT_EQ(krnClose(r), 0);
    remove(path.c_str());
}

TEST(Velkor32, AFullDiskFailsTheWriteThatMeetsIt) {
    // /dev/full takes no byte; nothing may be answered as written.
    const int32_t h = krnOpen("/dev/full", OPEN_CREATE_RW, 0x80);
    if (h < 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(krnWrite(h, "abc", 3), -1);
    EXPECT_EQ(krnWrite(h, "x", 1), -1);
    krnClose(h);
}

TEST(Velkor32, Refusals) {
    EXPECT_LT(krnOpen(tempPath("missing").c_str(), OPEN_READ, 0x100), 0);
    EXPECT_LT(krnOpen(nullptr, OPEN_READ, 0x100), 0);
    EXPECT_EQ(krnRead(-1, nullptr, 1), -1);
    EXPECT_EQ(krnWrite(12345, "x", 1), -1);
    EXPECT_EQ(krnSeek(12345, 0, 0), -1);
    EXPECT_EQ(krnClose(12345), -1);
    const uint8_t entries[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    const uint32_t table = krnMakeColourTable(entries, 2);
    ASSERT_NE(table, 0u);
    uint8_t out[8] = {};
    EXPECT_EQ(velkorColourTableEntries(table, out, 2), 2);
    EXPECT_EQ(memcmp(out, entries, 8), 0);
}

TEST(Velkor32, RedirectedNamesReachTheirFileUntilReleased) {
    const std::string asked = tempPath("asked");
    const std::string actual = tempPath("actual");
    ASSERT_EQ(velkorRedirectOpen(asked.c_str(), actual.c_str()), 0);
    int32_t h = krnOpen(asked.c_str(), OPEN_CREATE_RW, 0x80);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnWrite(h, "to the temporary", 16), 16);
    krnClose(h);
    EXPECT_EQ(fileBytes(actual), "to the temporary");
    EXPECT_EQ(access(asked.c_str(), F_OK), -1) << "the asked name was never created";

    ASSERT_EQ(velkorRedirectOpen(asked.c_str(), nullptr), 0);
    h = krnOpen(asked.c_str(), OPEN_CREATE_RW, 0x80);
    ASSERT_GE(h, 0);
    krnClose(h);
    EXPECT_EQ(access(asked.c_str(), F_OK), 0) << "released, the name is itself again";
    EXPECT_EQ(fileBytes(actual), "to the temporary");
    remove(asked.c_str());
    remove(actual.c_str());
}

} // namespace

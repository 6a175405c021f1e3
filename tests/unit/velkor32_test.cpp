// The stand-in kernel over real files: whatever it buffers, it answers as the
// file itself would.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "velkor32.h"
#include "../support/file_bytes.h"

namespace {

// The flags the module opens with: to load, and to save.
constexpr int32_t OPEN_READ = KRN_OPEN_BINARY;
constexpr int32_t OPEN_CREATE_RW =
    KRN_OPEN_BINARY | KRN_OPEN_READ_WRITE | KRN_OPEN_CREATE | KRN_OPEN_TRUNCATE;

std::string tempPath(const char* name) {
    return std::string(::testing::TempDir()) + "velkor32-" + std::to_string(getpid()) + "-" + name;
}

TEST(Velkor32, BehavesLikeTheFile) {
    const std::string path = tempPath("file");
    const int32_t h = krnOpen(path.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnWrite(h, "hello world", 11), 11);
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_CURRENT), 11);
    EXPECT_EQ(krnSeek(h, 6, KRN_SEEK_START), 6);
    char buffer[300] = {};
    EXPECT_EQ(krnRead(h, buffer, 255), 5) << "a read after a write sees it";
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(krnRead(h, buffer, 255), 0) << "the end of the data";
    EXPECT_EQ(krnSeek(h, 100, KRN_SEEK_START), 100) << "a position past the end is allowed";
    EXPECT_EQ(krnRead(h, buffer, 10), 0);
    EXPECT_EQ(krnSeek(h, -200, KRN_SEEK_CURRENT), -1) << "a negative position fails";
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_CURRENT), 100) << "and leaves the position";
    EXPECT_EQ(krnWrite(h, "!", 1), 1) << "writing past the end leaves a hole";
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_END), 101);
    EXPECT_EQ(krnSeek(h, 2, KRN_SEEK_START), 2);
    EXPECT_EQ(krnWrite(h, "LL", 2), 2) << "an overwrite inside the file";
    EXPECT_EQ(krnSeek(h, 0, KRN_SEEK_START), 0);
    EXPECT_EQ(krnRead(h, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "heLLo");
    EXPECT_EQ(krnClose(h), 0);
    const std::string bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 101u);
    EXPECT_EQ(bytes.substr(0, 11), "heLLo world");
    EXPECT_EQ(bytes[50], '\0');
    EXPECT_EQ(bytes[100], '!');

    // Re-opened for writing: emptied. Large and small writes in any mix.
    const int32_t w = krnOpen(path.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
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
    const int32_t r = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
    std::string got;
    for (;;) {
        const int32_t at = krnSeek(r, 0, KRN_SEEK_CURRENT);
        const int32_t n = krnRead(r, buffer, 255);
        if (n <= 0) break;
        const int32_t take = n > 100 ? 100 : n;
        got.append(buffer, static_cast<size_t>(take));
        ASSERT_EQ(krnSeek(r, at + take, KRN_SEEK_START), at + take);
    }
    EXPECT_EQ(got, expect);
    EXPECT_EQ(krnClose(r), 0);
    remove(path.c_str());
}

// Files of many buffers: the answers must stay those of the file, whatever
// the moves between calls.
std::string patternBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST(Velkor32, LargeFilesReadAsTheFileWhateverTheMoves) {
    const std::string path = tempPath("large-read");
    const std::string expect = patternBytes(1000 * 1000 + 77);
    ASSERT_TRUE(writeFileBytes(path, expect));
    const int32_t size = static_cast<int32_t>(expect.size());

    const int32_t r = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
    ASSERT_GE(r, 0);
    std::vector<char> read(70000);
    uint32_t x = 7;
    int32_t at = 0;
    int32_t ask = 255;
    for (int step = 0; step < 40000; ++step) {
        ASSERT_EQ(krnSeek(r, at, KRN_SEEK_START), at);
        const int32_t n = krnRead(r, read.data(), ask);
        const int32_t want = size - at < ask ? (size - at > 0 ? size - at : 0) : ask;
        ASSERT_EQ(n, want) << "at " << at;
        if (n > 0) {
            ASSERT_EQ(memcmp(read.data(), expect.data() + at, static_cast<size_t>(n)), 0)
                << "at " << at;
        }
        // Mostly on by part of a line, as the module reads; sometimes back
        // within the line, far back, far ahead, or past the end. Now and
        // then a read longer than any buffer.
        x = x * 1103515245u + 12345u;
        const uint32_t pick = (x >> 16) % 100;
        ask = (x >> 4) % 50 == 0 ? 70000 : 255;
        if (pick < 80)
            at += 1 + static_cast<int32_t>((x >> 8) % 255);
        else if (pick < 90)
            at = at > 200 ? at - 200 : 0;
        else if (pick < 94)
            at = at > 150000 ? at - 150000 : 0;
        else if (pick < 98)
            at += 90000;
        else
            at = size + 10;
        if (at > size + 10) at = 0;
    }
    EXPECT_EQ(krnClose(r), 0);

    // Overlapping reads straight through files that end just past the place
    // where a buffer ends, each read compared with the file.
    for (const int32_t end : {196472, 196473, 196572, 196726, 196727, 262008}) {
        ASSERT_TRUE(writeFileBytes(path, expect.substr(0, static_cast<size_t>(end))));
        const int32_t h = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
        ASSERT_GE(h, 0);
        for (int32_t p = 0; p <= end; p += 200) {
            ASSERT_EQ(krnSeek(h, p, KRN_SEEK_START), p);
            const int32_t n = krnRead(h, read.data(), 255);
            ASSERT_EQ(n, end - p < 255 ? end - p : 255) << "at " << p << " of " << end;
            ASSERT_EQ(memcmp(read.data(), expect.data() + p, static_cast<size_t>(n)), 0)
                << "at " << p << " of " << end;
            if (p % 1000 != 0) continue;
            // A read longer than a buffer, from just past the last one.
            const int32_t from = p + 250 < end ? p + 250 : end;
            ASSERT_EQ(krnSeek(h, from, KRN_SEEK_START), from);
            const int32_t m = krnRead(h, read.data(), 70000);
            ASSERT_EQ(m, end - from < 70000 ? end - from : 70000) << "at " << from << " of " << end;
            ASSERT_EQ(memcmp(read.data(), expect.data() + from, static_cast<size_t>(m)), 0);
        }
        EXPECT_EQ(krnClose(h), 0);
    }
    remove(path.c_str());
}

// The offset of the first byte where a and b differ, or -1.
long firstDifference(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

TEST(Velkor32, BytesWrittenBeyondTheBufferInHandAreReadAsWritten) {
    const std::string path = tempPath("changed-elsewhere");
    const std::string before = patternBytes(600 * 1024);
    ASSERT_TRUE(writeFileBytes(path, before));

    const int32_t r = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
    ASSERT_GE(r, 0);
    char buffer[255];
    int32_t at = 0;
    for (; at < 200 * 1024; at += 255)
        ASSERT_EQ(krnRead(r, buffer, 255), 255);
    // Another handle changes bytes more than a buffer past the reader (what
    // the reader already holds may be served as it was), and adds more.
    std::string after = before + "MORE";
    const int32_t w = krnOpen(path.c_str(), KRN_OPEN_BINARY | KRN_OPEN_READ_WRITE, KRN_MODE_WRITE);
    ASSERT_GE(w, 0);
    for (int32_t change = at + 64 * 1024; change + 7 < 600 * 1024; change += 1000) {
        ASSERT_EQ(krnSeek(w, change, KRN_SEEK_START), change);
        ASSERT_EQ(krnWrite(w, "CHANGED", 7), 7);
        after.replace(static_cast<size_t>(change), 7, "CHANGED");
    }
    ASSERT_EQ(krnSeek(w, 0, KRN_SEEK_END), static_cast<int32_t>(before.size()));
    ASSERT_EQ(krnWrite(w, "MORE", 4), 4);
    ASSERT_EQ(krnClose(w), 0);

    std::string got = before.substr(0, static_cast<size_t>(at));
    for (;;) {
        const int32_t n = krnRead(r, buffer, 255);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(firstDifference(got, after), -1);
    EXPECT_EQ(krnClose(r), 0);
    remove(path.c_str());
}

// A reader whose buffer holds the end of a small file answers "end" from
// memory, but not once any handle has written since: the file may have grown.
TEST(Velkor32, AnEndHeldInTheBufferMovesWhenTheFileGrows) {
    const std::string path = tempPath("grows");
    ASSERT_TRUE(writeFileBytes(path, "first line\n"));
    const int32_t r = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
    ASSERT_GE(r, 0);
    char buffer[255];
    ASSERT_EQ(krnRead(r, buffer, 255), 11);
    EXPECT_EQ(krnRead(r, buffer, 255), 0) << "the end, with nothing written";
    const int32_t w = krnOpen(path.c_str(), KRN_OPEN_BINARY | KRN_OPEN_READ_WRITE, KRN_MODE_WRITE);
    ASSERT_GE(w, 0);
    ASSERT_EQ(krnSeek(w, 0, KRN_SEEK_END), 11);
    ASSERT_EQ(krnWrite(w, "second\n", 7), 7);
    ASSERT_EQ(krnClose(w), 0);
    ASSERT_EQ(krnRead(r, buffer, 255), 7);
    EXPECT_EQ(std::string(buffer, 7), "second\n");
    EXPECT_EQ(krnClose(r), 0);
    remove(path.c_str());
}

TEST(Velkor32, BufferedWritesAreInTheFileForEveryLaterCall) {
    const std::string path = tempPath("held-writes");
    const std::string expect = patternBytes(3 * 1000 * 1000);
    const int32_t h = krnOpen(path.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
    ASSERT_GE(h, 0);
    size_t done = 0;
    char buffer[255];
    for (int i = 0; done < expect.size(); ++i) {
        const size_t piece = std::min<size_t>(expect.size() - done, 1 + (i * 7919) % 4000);
        ASSERT_EQ(krnWrite(h, expect.data() + done, static_cast<int32_t>(piece)),
                  static_cast<int32_t>(piece));
        done += piece;
        if (i % 700 == 699) {
            // The size, and a read back of bytes written a few buffers ago.
            ASSERT_EQ(krnSeek(h, 0, KRN_SEEK_END), static_cast<int32_t>(done));
            const int32_t back =
                static_cast<int32_t>(done) - 200000 > 0 ? static_cast<int32_t>(done) - 200000 : 0;
            ASSERT_EQ(krnSeek(h, back, KRN_SEEK_START), back);
            ASSERT_EQ(krnRead(h, buffer, 255), 255);
            ASSERT_EQ(std::string(buffer, 255), expect.substr(static_cast<size_t>(back), 255));
            ASSERT_EQ(krnSeek(h, static_cast<int32_t>(done), KRN_SEEK_START),
                      static_cast<int32_t>(done));
        }
    }
    EXPECT_EQ(krnClose(h), 0);
    EXPECT_EQ(firstDifference(fileBytes(path), expect), -1);
    remove(path.c_str());
}

// One handle, many buffers' worth of mixed calls, each answer compared with
// a plain model of a file: reads and writes of any size anywhere, moves, the
// end, holes.
TEST(Velkor32, MixedCallsOnOneHandleAnswerAsTheFile) {
    const std::string path = tempPath("mixed");
    const int32_t h = krnOpen(path.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
    ASSERT_GE(h, 0);
    std::string model;
    int64_t position = 0;
    std::vector<char> bytes(200000);
    uint32_t x = 99;
    const auto next = [&x](uint32_t below) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % below;
    };
    for (int step = 0; step < 6000; ++step) {
        const uint32_t pick = next(100);
        if (pick < 45) {
            // Mostly writes on from the position, as a save makes them.
            const int32_t n =
                static_cast<int32_t>(next(4) == 0 ? 1 + next(150000) : 1 + next(3000));
            for (int32_t i = 0; i < n; ++i)
                bytes[static_cast<size_t>(i)] = static_cast<char>(next(256));
            ASSERT_EQ(krnWrite(h, bytes.data(), n), n) << "step " << step;
            if (static_cast<int64_t>(model.size()) < position + n) {
                model.resize(static_cast<size_t>(position + n), '\0');
            }
            model.replace(static_cast<size_t>(position), static_cast<size_t>(n), bytes.data(),
                          static_cast<size_t>(n));
            position += n;
        } else if (pick < 80) {
            const int32_t n = static_cast<int32_t>(next(5) == 0 ? 1 + next(150000) : 1 + next(300));
            const int64_t size = static_cast<int64_t>(model.size());
            const int32_t want =
                position >= size ? 0 : static_cast<int32_t>(std::min<int64_t>(n, size - position));
            ASSERT_EQ(krnRead(h, bytes.data(), n), want) << "step " << step;
            ASSERT_EQ(memcmp(bytes.data(), model.data() + position, static_cast<size_t>(want)), 0)
                << "step " << step;
            position += want;
        } else if (pick < 90) {
            const int32_t to =
                static_cast<int32_t>(next(static_cast<uint32_t>(model.size()) + 5000));
            ASSERT_EQ(krnSeek(h, to, KRN_SEEK_START), to) << "step " << step;
            position = to;
        } else if (pick < 95) {
            const int32_t back = -static_cast<int32_t>(next(400));
            const int64_t to = position + back < 0 ? position : position + back;
            ASSERT_EQ(krnSeek(h, static_cast<int32_t>(to - position), KRN_SEEK_CURRENT), to)
                << "step " << step;
            position = to;
        } else {
            ASSERT_EQ(krnSeek(h, 0, KRN_SEEK_END), static_cast<int32_t>(model.size()))
                << "step " << step;
            position = static_cast<int64_t>(model.size());
        }
    }
    EXPECT_EQ(krnClose(h), 0);
    EXPECT_EQ(firstDifference(fileBytes(path), model), -1);
    remove(path.c_str());
}

TEST(Velkor32, AFullDiskFailsTheCallThatMeetsItAndEveryWriteAfter) {
    // /dev/full takes no byte. Small writes wait in the buffer; the call that
    // sends them to the file fails, and so does every later write, since the
    // file lacks bytes already answered as written.
    const std::vector<char> large(70000, 'x');
    for (int closeFirst = 0; closeFirst < 2; ++closeFirst) {
        const int32_t h = krnOpen("/dev/full", OPEN_CREATE_RW, KRN_MODE_WRITE);
        if (h < 0) {
            // CI's machines have it: there a missing one is a fault of the run.
            const char* ci = getenv("CI");
            if (ci != nullptr && strcmp(ci, "true") == 0) FAIL() << "no /dev/full under CI";
            GTEST_SKIP() << "no /dev/full here";
        }
        EXPECT_EQ(krnWrite(h, "abc", 3), 3);
        if (closeFirst) {
            EXPECT_EQ(krnClose(h), -1) << "the held bytes could not be written";
            continue;
        }
        EXPECT_EQ(krnWrite(h, large.data(), 70000), -1);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(krnWrite(h, "x", 1), -1);
        EXPECT_EQ(krnClose(h), 0) << "nothing more was held";
    }
}

TEST(Velkor32, Refusals) {
    EXPECT_LT(krnOpen(tempPath("missing").c_str(), OPEN_READ, KRN_MODE_READ), 0);
    EXPECT_LT(krnOpen(nullptr, OPEN_READ, KRN_MODE_READ), 0);
    EXPECT_EQ(krnRead(-1, nullptr, 1), -1);
    EXPECT_EQ(krnWrite(12345, "x", 1), -1);
    EXPECT_EQ(krnSeek(12345, 0, KRN_SEEK_START), -1);
    EXPECT_EQ(krnClose(12345), -1);
    const uint8_t entries[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    const uint32_t table = krnMakeColourTable(entries, 2);
    ASSERT_NE(table, 0u);
    uint8_t out[8] = {};
    EXPECT_EQ(velkorColourTableEntries(table, out, 2), 2);
    EXPECT_EQ(memcmp(out, entries, 8), 0);
}

// A name reaches the file system with each backslash read as a folder
// separator, as a Windows kernel reads it: the module names the image after
// the text past the last one.
TEST(Velkor32, ABackslashSeparatesFolders) {
    const std::string folder = tempPath("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string name = folder + "\\icon.xbm";
    const int32_t w = krnOpen(name.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
    ASSERT_GE(w, 0) << strerror(errno);
    ASSERT_EQ(krnWrite(w, "abc", 3), 3);
    ASSERT_EQ(krnClose(w), 0);
    EXPECT_EQ(fileBytes(folder + "/icon.xbm"), "abc");
    // Past the longest name taken: refused, not cut short.
    name = folder + "\\" + std::string(5000, 'x');
    errno = 0;
    EXPECT_EQ(krnOpen(name.c_str(), OPEN_READ, KRN_MODE_READ), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    remove((folder + "/icon.xbm").c_str());
    rmdir(folder.c_str());
}

// Colour tables from many threads at once: equal tables share a handle,
// tables that differ never do, and there is no limit to how many are kept.
TEST(Velkor32, ColourTablesFromManyThreadsNeverAlias) {
    constexpr int THREADS = 8;
    constexpr uint32_t TABLES = 3000; // per thread, each of its own entries
    std::vector<std::vector<uint32_t>> handles(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &handles] {
            const uint8_t blackAndWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
            for (uint32_t i = 0; i < TABLES; ++i) {
                const uint32_t tag = static_cast<uint32_t>(t) * TABLES + i;
                uint8_t entries[8] = {1, 2, 3, 0};
                memcpy(entries + 4, &tag, 4);
                handles[static_cast<size_t>(t)].push_back(krnMakeColourTable(entries, 2));
                handles[static_cast<size_t>(t)].push_back(krnMakeColourTable(blackAndWhite, 2));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<uint32_t> distinct;
    const uint32_t shared = handles[0][1];
    for (int t = 0; t < THREADS; ++t) {
        for (uint32_t i = 0; i < TABLES; ++i) {
            const uint32_t own = handles[static_cast<size_t>(t)][2 * i];
            ASSERT_NE(own, 0u);
            EXPECT_TRUE(distinct.insert(own).second) << "handle " << own << " given twice";
            EXPECT_EQ(handles[static_cast<size_t>(t)][2 * i + 1], shared);
            uint8_t out[8] = {};
            ASSERT_EQ(velkorColourTableEntries(own, out, 2), 2);
            uint32_t tag = 0;
            memcpy(&tag, out + 4, 4);
            EXPECT_EQ(tag, static_cast<uint32_t>(t) * TABLES + i);
        }
    }
    EXPECT_EQ(velkorColourTableEntries(0, nullptr, 0), -1);
}

// Threads opening, using and closing handles at once: each handle answers
// for its own file only, while slots are taken and freed around it.
TEST(Velkor32, HandlesFromManyThreadsAnswerForTheirOwnFiles) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 300;
    std::vector<int> wrong(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string path = tempPath(("thread" + std::to_string(t)).c_str());
            for (int round = 0; round < ROUNDS; ++round) {
                const std::string text = std::to_string(t) + ":" + std::to_string(round) + "\n";
                const int32_t n = static_cast<int32_t>(text.size());
                const int32_t w = krnOpen(path.c_str(), OPEN_CREATE_RW, KRN_MODE_WRITE);
                const bool written = w >= 0 && krnWrite(w, text.data(), n) == n;
                const bool closed = w >= 0 && krnClose(w) == 0;
                const int32_t r = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
                char back[64] = {};
                const bool read = r >= 0 && krnRead(r, back, sizeof back) == n;
                if (r >= 0) krnClose(r);
                if (!written || !closed || !read ||
                    text != std::string(back, static_cast<size_t>(n)))
                    ++wrong[static_cast<size_t>(t)];
            }
            remove(path.c_str());
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

// Many files open at once, and slots used again
// after any number of opens.
TEST(Velkor32, HandlesGrowWithTheFilesOpenAndAreReused) {
    const std::string path = tempPath("handles");
    ASSERT_TRUE(writeFileBytes(path, "abc"));
    std::vector<int32_t> open;
    for (int i = 0; i < 300; ++i) {
        const int32_t h = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
        ASSERT_GE(h, 0) << "open number " << i;
        open.push_back(h);
    }
    char byte = 0;
    ASSERT_EQ(krnSeek(open[299], 2, KRN_SEEK_START), 2);
    EXPECT_EQ(krnRead(open[299], &byte, 1), 1);
    EXPECT_EQ(byte, 'c');
    for (int32_t h : open)
        EXPECT_EQ(krnClose(h), 0);
    for (int i = 0; i < 20000; ++i) {
        const int32_t h = krnOpen(path.c_str(), OPEN_READ, KRN_MODE_READ);
        ASSERT_GE(h, 0);
        ASSERT_LT(h, 300) << "closed handles are used again";
        ASSERT_EQ(krnClose(h), 0);
    }
    remove(path.c_str());
}

} // namespace

// Saves through the module that fail part-way leave the file they were to
// replace as it was: the module is handed a file of the target's base name in
// a folder of its own beside the target, which becomes the target only when
// the save succeeds.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/file_names.h"
#include "module_loader.h"
#include "module_names.h"
#include "output/staging_folder.h"
#include "platform/files.h"
#include "velkor32.h"
#include "../support/file_bytes.h"

namespace {

// Runs saves through the module with picture data held in memory, and checks what is left on disk
// when they fail, are abandoned or are committed. save() passes the address of a Source as the
// request's first callback value, through which prepare lends out its buffers and fetch fills a
// row or fails at the chosen one. The fixture's tests stage a target first, write to the staged
// name, then abandon or commit, and compare the target and its folder with what SetUp made. The
// name helpers are tested without the module.
struct Source {
    ImageDescription view;
    std::vector<uint8_t> rowBuffer;
    uint8_t colourInfo[16];
    int32_t failAtRow; // the fetch of this row fails
};

// Lends out pointers into the Source, with no copy made. They hold because the Source lives in
// save()'s frame until the module's save returns.
int32_t XBM_CALL prepare(ImageDescription*, ImageDescription** prepared, int32_t, uint32_t*,
                         uint8_t** rowBuffer, uint32_t, uint32_t value1, uint32_t,
                         uint8_t** colourInfo) {
    Source* s = reinterpret_cast<Source*>(value1);
    *prepared = &s->view;
    *rowBuffer = s->rowBuffer.data();
    *colourInfo = s->colourInfo;
    return RES_OK;
}

int32_t XBM_CALL fetch(ImageDescription*, ImageDescription*, uint8_t* rowBuffer, int32_t index,
                       uint32_t, uint32_t, uint32_t value1, uint32_t, uint8_t*) {
    Source* s = reinterpret_cast<Source*>(value1);
    if (index == s->failAtRow) return RES_BAD_BUFFER;
    // Neighbouring rows get opposite bit patterns, 0x55 for even rows and 0xAA for odd ones. The
    // last byte of the buffer is left at the zero save() put there.
    memset(rowBuffer, index & 1 ? 0xAA : 0x55, s->rowBuffer.size() - 1);
    return RES_OK;
}

// Has nothing to free: what prepare handed out belongs to the Source.
int32_t XBM_CALL release(ImageDescription*, ImageDescription**, uint32_t*, uint8_t**, uint8_t**) {
    return RES_OK;
}

// Saves a 64 x 200 image to name; the fetch of row failAtRow fails.
int32_t save(const XbmModule* module, const std::string& name, int32_t failAtRow) {
    Source s;
    memset(&s.view, 0, sizeof s.view);
    s.view.width = 64;
    s.view.height = 200;
    // 64 pixels at 1 bit each take 8 bytes; the ninth is the one fetch leaves alone.
    s.rowBuffer.assign(9, 0);
    memset(s.colourInfo, 0, sizeof s.colourInfo);
    s.colourInfo[10] = 255;
    s.failAtRow = failAtRow;
    // Copied only after the size is set, so that the request's description and the one prepare
    // answers are separate objects that agree on 64 x 200.
    ImageDescription original = s.view;
    FltSaveRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = name.c_str();
    request.imageDescription = &original;
    request.bitsPerPixel = 1;
    // The address travels in 32 bits, and the callbacks cast it back, so this relies on pointers
    // being 32 bits wide.
    request.callbackValue1 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&s));
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.fetchRowCallback = fetch;
    return module->save(&request);
}

// A file that cannot be read gives a text no test expects, so a comparison fails with a readable
// reason.
std::string readWhole(const std::string& path) {
    std::string bytes;
    return readFileBytes(path, &bytes) ? bytes : "(missing)";
}

// The close counts too, since buffered text may only reach the file then. It is called before ok
// is looked at, so the file is closed even when fputs failed.
bool writeText(const std::string& path, const char* text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = fputs(text, f) != EOF;
    return fclose(f) == 0 && ok;
}

// One name per line, names with a leading dot included: without -A a leftover staging folder would
// go unnoticed. The folder stands in single quotes, so its path must not contain one.
std::string listing(const std::string& folder) {
    std::string names;
    FILE* p = popen(("ls -A '" + folder + "'").c_str(), "r");
    char line[512];
    while (p != nullptr && fgets(line, sizeof line, p) != nullptr)
        names += line;
    if (p != nullptr) pclose(p);
    return names;
}

// Stages target and answers the name to hand the module.
bool stage(const std::string& target, StagingFolder* staged, std::string* name) {
    std::string writerPath, message;
    if (!stagingFolderBegin(target, cIdentifierFor(target), staged, &writerPath, &message)) return false;
    return hostNameForModule(writerPath, name);
}

class SafeSave : public ::testing::Test {
  protected:
    void SetUp() override {
        char error[512];
        ASSERT_TRUE(xbmModuleOpen(XBM_TEST_MODULE, &module, error, sizeof error)) << error;
        // Each test works in a folder named after itself and emptied first, so leftovers of an
        // earlier run cannot upset the exact listings.
        folder = std::string(XBM_TEST_WORK) + "/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(0, system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
        target = folder + "/icon.xbm";
        FILE* f = fopen(target.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fputs("the file the user had\n", f);
        fclose(f);
    }
    void TearDown() override {
        xbmModuleClose(&module);
    }
    XbmModule module;
    std::string folder, target;
};

TEST_F(SafeSave, FailingFetchLeavesTheTargetAndNothingElse) {
    // The first, second and last of the 200 rows, and one well inside.
    for (int32_t failAt : {0, 1, 150, 199}) {
        StagingFolder staged;
        std::string name;
        ASSERT_TRUE(stage(target, &staged, &name));
        EXPECT_EQ(RES_BAD_BUFFER, save(&module, name, failAt)) << "row " << failAt;
        // Must come before the listing is compared, which would otherwise still show the staging
        // folder.
        stagingFolderAbandon(&staged);
        EXPECT_EQ("the file the user had\n", readWhole(target)) << "row " << failAt;
        EXPECT_EQ("icon.xbm\n", listing(folder)) << "row " << failAt;
    }
}

TEST_F(SafeSave, FailingFetchOfANewFileLeavesNothing) {
    const std::string fresh = folder + "/new.xbm";
    StagingFolder staged;
    std::string name;
    ASSERT_TRUE(stage(fresh, &staged, &name));
    EXPECT_EQ(RES_BAD_BUFFER, save(&module, name, 100));
    stagingFolderAbandon(&staged);
    EXPECT_EQ("icon.xbm\n", listing(folder));
}

TEST_F(SafeSave, SuccessReplacesTheTargetWithItsOwnNames) {
    // A mode a new file would not get under the common umask of 022, which gives 0644, so the
    // check at the end shows that the old file's mode was carried over.
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    StagingFolder staged;
    std::string name, message;
    ASSERT_TRUE(stage(target, &staged, &name));
    EXPECT_NE(std::string::npos, listing(folder).find(".icon.xbm.xbmhost-tmp-"))
        << "staged beside the target: " << listing(folder);
    // No row has the index -1, so fetch refuses none.
    ASSERT_EQ(RES_OK, save(&module, name, -1));
    ASSERT_TRUE(stagingFolderCommit(&staged, "}; \n", SystemError(), &message)) << message;
    const std::string saved = readWhole(target);
    // Found at 0 means the file starts with these lines. The prefix is icon, from the target's
    // base name, not from the staging folder's.
    EXPECT_EQ(0u, saved.find("#define icon_width 64 \n#define icon_height 200 \n"))
        << saved.substr(0, 80);
    EXPECT_EQ("icon.xbm\n", listing(folder));
    struct stat st;
    ASSERT_EQ(0, stat(target.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777u) << "the mode of the file it replaced";
}

// What a commit makes of the writer's file: renamed over the target only when
// it ends with the writer's last bytes; otherwise the reason, the system's or
// the writer's, and the target as it was. Either way the folder goes.
TEST_F(SafeSave, CommitTakesOnlyAWholeFileAndSaysWhyNot) {
    SystemError noSpace;
    noSpace.number = ENOSPC;
    // A file without the ending gives the writer's error if there is one, and an input/output
    // error if not. One that was never made gives the system's own error, although its writer
    // error is blank too. The texts in brackets are the C library's wording.
    const struct {
        const char* written; // nullptr: the writer made no file
        SystemError writerError;
        const char* message; // after "TARGET: "; empty: committed
        const char* why;
    } cases[] = {
        {"data\n}; \n", SystemError(), "", "whole"},
        {"data\n", noSpace, "cannot write the file (No space left on device)",
         "cut short: the writer's reason"},
        {"data\n", SystemError(), "cannot write the file (Input/output error)",
         "cut short, no reason known"},
        {"", SystemError(), "cannot write the file (Input/output error)", "empty"},
        {nullptr, SystemError(), "cannot write the file (No such file or directory)",
         "never made"},
    };
    for (const auto& c : cases) {
        StagingFolder staged;
        std::string writerPath, message;
        ASSERT_TRUE(stagingFolderBegin(target, "icon", &staged, &writerPath, &message)) << message;
        // An empty text still creates a file, of no bytes, which is a different case from nullptr.
        if (c.written != nullptr) {
            ASSERT_TRUE(writeText(writerPath, c.written));
        }
        const bool committed = stagingFolderCommit(&staged, "}; \n", c.writerError, &message);
        EXPECT_EQ(c.message[0] == '\0', committed) << c.why;
        if (committed) {
            EXPECT_EQ(c.written, readWhole(target)) << c.why;
            // The commit replaced the target, so its old text is put back for the next case.
            ASSERT_TRUE(writeText(target, "the file the user had\n"));
        } else {
            EXPECT_EQ(target + ": " + c.message, message) << c.why;
        }
        EXPECT_EQ("icon.xbm\n", listing(folder)) << c.why;
    }
}

// An output written into directly is staged where temporary files go, and its
// failures name that folder as well as the output.
TEST_F(SafeSave, AFailureOfADirectOutputNamesItsStagingFolder) {
    StagingFolder staged;
    std::string writerPath, message;
    ASSERT_TRUE(stagingFolderBegin("-", "icon", &staged, &writerPath, &message)) << message;
    SystemError noSpace;
    noSpace.number = ENOSPC;
    // The failure text is asked for directly, so no write has to fail here.
    EXPECT_EQ("-: cannot write the file in the staging folder " + staged.folder +
                  " (No space left on device)",
              stagingFailure(staged, "write the file", noSpace));
    EXPECT_EQ(0u, staged.folder.find(temporaryFolder())) << staged.folder;
}

TEST(FileNames, WhatTheModuleIsHandedAndWhatItNames) {
    std::string name;
    EXPECT_TRUE(hostNameForModule("out/sub/icon.xbm", &name));
    EXPECT_EQ("out\\sub\\icon.xbm", name);
    EXPECT_FALSE(hostNameForModule("odd\\name.xbm", &name)) << "a backslash of its own on POSIX";
    // Folder and last extension go, then each byte that cannot stand in a C identifier becomes an
    // underscore: "a.b/my logo.v2.xbm" gives my_logo_v2. A leading digit gets an underscore before
    // it, and a leading dot does not start an extension, so ".xbm" gives _xbm. The two-byte
    // letters give two underscores each. That literal is split because "ber" begins with hex
    // digits, which the escape before it would take in.
    const struct {
        const char* path;
        const char* identifier;
    } names[] = {
        {"out/icon.xbm", "icon"},
        {"out/my-icon.xbm", "my_icon"},
        {"a.b/my logo.v2.xbm", "my_logo_v2"},
        {"9lives.xbm", "_9lives"},
        {"a+b.xbm", "a_b"},
        {"\xC3\xBC" "ber-\xC3\xB1.xbm", "__ber___"}, // each byte beyond ASCII
        {".xbm", "_xbm"},
        {"noextension", "noextension"},
        {"-.xbm", "_"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.identifier, cIdentifierFor(n.path)) << n.path;
    // A name of 300 letters is cut to the limit, while isCIdentifier below refuses one that is a
    // single letter over it.
    EXPECT_EQ(IDENTIFIER_MOST, cIdentifierFor(std::string(300, 'x') + ".xbm").size());
    EXPECT_TRUE(isCIdentifier("icon_xbm"));
    EXPECT_FALSE(isCIdentifier("my-icon_xbm"));
    EXPECT_FALSE(isCIdentifier("9lives_xbm"));
    EXPECT_FALSE(isCIdentifier(std::string(IDENTIFIER_MOST + 1, 'x')));
    // Only the base name is kept from the input path. In the next line the folder's own slash is
    // not doubled, and a name without an extension simply gains one.
    EXPECT_EQ("dir/icon.png", outputNameIn("dir", "a/b/icon.xbm", ".png"));
    EXPECT_EQ("dir/README.pbm", outputNameIn("dir/", "README", ".pbm"));
}

} // namespace

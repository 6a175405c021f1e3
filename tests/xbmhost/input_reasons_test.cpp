// An XBM input the host cannot open is refused with the system's reason
// before the module is handed its name (the module's own answer would only be
// "could not be opened").
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/module_calls.h"

namespace {

std::string reasonFor(const std::string& path) {
    std::string message;
    return xbmInputReadable(path, &message) ? std::string("readable") : message;
}

class InputReasons : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::string(XBM_TEST_WORK) + "/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(0, system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
        ASSERT_EQ(0, chdir(folder.c_str()));
        ASSERT_EQ(0, system("printf '#define a_width 1\\n' > icon.xbm && mkdir folder.xbm && "
                            "ln -s loop.xbm loop.xbm && mkfifo fifo.xbm && "
                            "cp icon.xbm locked.xbm && chmod 000 locked.xbm"));
    }
    std::string folder;
};

TEST_F(InputReasons, EachSaysWhy) {
    const struct {
        const char* path;
        const char* answer;
    } cases[] = {
        {"icon.xbm", "readable"},
        {"fifo.xbm", "readable"}, // opened without waiting for a writer
        {"missing.xbm", "missing.xbm: cannot open the file (No such file or directory)"},
        {"folder.xbm", "folder.xbm: cannot open the file (it is a folder)"},
        {"loop.xbm", "loop.xbm: cannot open the file (Too many levels of symbolic links)"},
        {"icon.xbm/x.xbm", "icon.xbm/x.xbm: cannot open the file (Not a directory)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, reasonFor(c.path)) << c.path;
    // Permissions do not hold for root.
    if (geteuid() != 0) {
        EXPECT_EQ("locked.xbm: cannot open the file (Permission denied)", reasonFor("locked.xbm"));
    }
}

TEST_F(InputReasons, TooManyOpenFiles) {
    // In a child of its own: its descriptors are used up.
    const pid_t child = fork();
    if (child == 0) {
        struct rlimit few = {16, 16};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(2);
        while (open("icon.xbm", O_RDONLY) >= 0) {
        }
        _exit(reasonFor("icon.xbm") == "icon.xbm: cannot open the file (Too many open files)" ? 0
                                                                                          : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace

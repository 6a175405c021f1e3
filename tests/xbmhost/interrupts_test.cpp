// Stopping on request: the first SIGINT, SIGTERM, SIGHUP or SIGPIPE only
// raises the flag, and after it any SIGINT, SIGTERM or SIGHUP ends the process
// at once, by that signal. Each case runs in a child of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "picture/one_bit.h"
#include "picture/tone.h"
#include "picture/transform.h"
#include "platform/interrupts.h"

namespace {

// What a child that catches the signals, is sent first and then second, ends
// with: the signal that ended it, or 100 + its exit status.
int endOfChild(int first, int second, int ignoredAtStart) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignoredAtStart != 0) signal(ignoredAtStart, SIG_IGN);
        interruptsCatch();
        raise(first);
        if (!interrupted()) _exit(1);
        if (second != 0) raise(second);
        _exit(0); // the second did not end it
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 100 + WEXITSTATUS(status);
}

TEST(Interrupts, ASecondStopSignalEndsTheProcessAtOnce) {
    const struct {
        int first, second, ignoredAtStart, end;
        const char* why;
    } cases[] = {
        {SIGTERM, 0, 0, 100, "the first only raises the flag"},
        {SIGTERM, SIGTERM, 0, SIGTERM, "the same twice"},
        {SIGTERM, SIGHUP, 0, SIGHUP, "another after it"},
        {SIGHUP, SIGINT, 0, SIGINT, "another after it"},
        {SIGINT, SIGTERM, 0, SIGTERM, "another after it"},
        {SIGPIPE, SIGTERM, 0, SIGTERM, "a closed pipe counts as the first"},
        {SIGPIPE, SIGPIPE, 0, 100, "a closed pipe only fails its write"},
        {SIGTERM, SIGHUP, SIGHUP, 100, "one the program was started ignoring stays ignored"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.end, endOfChild(c.first, c.second, c.ignoredAtStart))
            << strsignal(c.first) << " then " << (c.second != 0 ? strsignal(c.second) : "none")
            << ": " << c.why;
    }
}

TEST(Interrupts, FinishingEndsByTheFirstSignal) {
    for (const int first : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        const pid_t child = fork();
        if (child == 0) {
            interruptsCatch();
            raise(first);
            if (first != SIGPIPE) raise(SIGPIPE); // a later closed pipe does not change it
            interruptsFinish();
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == first) << strsignal(first);
    }
}

// After a stop every step gives up at its next row, with its reason: each
// in a child that raised the flag first.
TEST(Interrupts, EveryPictureStepStopsAtTheFlag) {
    const struct {
        const char* step;
        bool (*run)(GreyImage* grey, std::string* why);
    } steps[] = {
        {"a resample", [](GreyImage* g, std::string* why) {
             Resize r;
             r.width = 300;
             r.height = 200;
             r.exact = true;
             return resizeGrey(g, r, 255, why);
         }},
        {"a resize into bars", [](GreyImage* g, std::string* why) {
             Resize r;
             r.width = 200;
             r.height = 200;
             return resizeGrey(g, r, 255, why);
         }},
        {"a turn", [](GreyImage* g, std::string* why) { return rotateGrey(g, 90, why); }},
        {"a mirror", [](GreyImage* g, std::string* why) { return flipGrey(g, 'h', why); }},
        {"a tone", [](GreyImage* g, std::string* why) { return toneGrey(g, 220, why); }},
        {"a dither", [](GreyImage* g, std::string* why) {
             OneBitRule rule;
             rule.dither = Dither::FloydSteinberg;
             HostBitmap bits;
             return greyToBitmap(*g, rule, &bits, why);
         }},
    };
    for (const auto& s : steps) {
        const pid_t child = fork();
        if (child == 0) {
            GreyImage grey;
            grey.width = 97;
            grey.height = 61;
            grey.level.assign(97 * 61, 100);
            interruptsCatch();
            raise(SIGTERM);
            std::string why;
            if (s.run(&grey, &why)) _exit(1);
            _exit(why == "interrupted" ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << s.step << ": exit " << WEXITSTATUS(status) << " (1: it went on, 2: another reason)";
    }
}

} // namespace

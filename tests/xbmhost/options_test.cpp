// The option table through the parser: what each command line sets, and that
// every way of writing an option sets the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// The outcome of one parser call. The line is read even when ok is false:
// ProblemsNameTheWordAndWhatIsAllowed checks its command after each refusal, so the parser has to
// record the command before it gives up on a later word.
struct Parsed {
    bool ok;
    CommandLine line;
    std::string problem;
};

// Takes the words by value because it puts the program name in front and lends the parser writable
// pointers into the strings. Each call fills a fresh Parsed, so nothing carries over when a test
// assigns to the same variable again.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "xbmhost");
    std::vector<char*> argv;
    // The pointers are collected after the insert, which may move the strings, and words stays
    // untouched until the parser returns. No null pointer closes argv, so argc is the parser's
    // bound.
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    p.ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), &p.line, &p.problem);
    return p;
}

TEST(Options, EveryFormOfAValueSetsTheSame) {
    // The lines differ in form alone: the value as the next word, after =, or joined as in -j4,
    // with options before or after the file. The last adds --, which must end the options without
    // landing in files itself.
    const std::vector<std::vector<std::string>> forms = {
        {"save", "--rotate", "90", "-j", "4", "--out-dir", "d", "a.pbm"},
        {"save", "--rotate=90", "-j=4", "--out-dir=d", "a.pbm"},
        {"save", "a.pbm", "-j4", "--rotate", "90", "--out-dir", "d"},
        {"save", "-j", "4", "--rotate", "90", "--out-dir", "d", "--", "a.pbm"},
    };
    for (const auto& form : forms) {
        const Parsed p = parse(form);
        ASSERT_TRUE(p.ok) << form[1] << ": " << p.problem;
        EXPECT_EQ(p.line.command, Command::Save);
        EXPECT_EQ(p.line.convert.steps.rotate, 90);
        EXPECT_EQ(p.line.threads, 4);
        EXPECT_TRUE(p.line.batch);
        EXPECT_EQ(p.line.outDir, "d");
        EXPECT_EQ(p.line.files, std::vector<std::string>{"a.pbm"});
    }
}

TEST(Options, EachOptionSetsItsField) {
    Parsed p = parse({"save", "--name", "icon", "--flip", "v", "--resize", "16x8!", "--dither",
                      "atkinson", "--invert", "--descending", "-q", "--format", "pgm", "-", "-"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.line.convert.name, "icon");
    EXPECT_EQ(p.line.convert.steps.flip, 'v');
    EXPECT_EQ(p.line.convert.steps.resize.width, 16);
    EXPECT_EQ(p.line.convert.steps.resize.height, 8);
    EXPECT_EQ(p.line.convert.rule.dither, Dither::Atkinson);
    EXPECT_EQ(p.line.convert.save.colourByte, 0);
    EXPECT_EQ(p.line.convert.save.sourceViewCode, static_cast<uint32_t>(XBM_VIEW_DESCENDING));
    EXPECT_TRUE(p.line.quiet);
    // pgm has no format value of its own here; it is expected as Pnm.
    EXPECT_EQ(p.line.convert.format, ImageFormat::Pnm);
    EXPECT_EQ(p.line.files, (std::vector<std::string>{"-", "-"}));
    // -q is for XBM output too, as its refusal under load shows, yet the field holds --name, the
    // earlier of the two on this line.
    EXPECT_EQ(p.line.toXbmOnly, "--name");

    p = parse({"save", "--threshold", "auto", "a.pbm", "a.xbm"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_TRUE(p.line.convert.rule.otsu);
    // 0 is the low end of the range and has to arrive as a number, with otsu left off.
    p = parse({"save", "--threshold=0", "a.pbm", "a.xbm"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.line.convert.rule.threshold, 0);
    EXPECT_FALSE(p.line.convert.rule.otsu);

    p = parse({"show", "a.xbm", "--columns", "40", "--ascii"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.line.columns, 40);
    EXPECT_TRUE(p.line.ascii);
    // --module may stand before the command, whereas --json in that place is refused by a case
    // further down.
    p = parse({"--module=m.so", "info", "a.xbm", "--json"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.line.module, "m.so");
    EXPECT_TRUE(p.line.moduleGiven);
    EXPECT_TRUE(p.line.json);
    p = parse({"--version"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_TRUE(p.line.version);
    EXPECT_EQ(p.line.command, Command::None);
}

TEST(Options, HelpAnywhereWinsAndNamesTheCommand) {
    // Stopping at the first bad word would fail two of these: --bogus is unknown and --rotate does
    // not apply to load, yet the help after them must win. With -h first, the parser still has to
    // read on to learn the command.
    const std::vector<std::vector<std::string>> lines = {
        {"load", "--help"}, {"load", "--bogus", "-h"}, {"-h", "load"},
        {"load", "a.xbm", "--rotate", "90", "--help"}};
    for (const auto& line : lines) {
        const Parsed p = parse(line);
        ASSERT_TRUE(p.ok) << p.problem;
        EXPECT_TRUE(p.line.help);
        EXPECT_EQ(p.line.command, Command::Load);
    }
    // After --, "--help" is a file.
    const Parsed p = parse({"info", "--", "--help"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_FALSE(p.line.help);
    EXPECT_EQ(p.line.files, std::vector<std::string>{"--help"});
}

TEST(Options, ProblemsNameTheWordAndWhatIsAllowed) {
    static const char RESIZE_PROBLEM[] =
        "--resize needs WxH (fit inside), WxH! (exactly), Wx or xH, each side from 1 to 16777216";
    // The texts are compared whole, so rewording a message in the parser means changing it here.
    // Some numbers are picked to expose a lenient conversion: 4294967337 is 2^32 + 41 and would
    // pass as 41 columns if cut to 32 bits, and 16777217 is one over the longest side.
    const struct {
        std::vector<std::string> words;
        Command command;
        const char* problem;
    } cases[] = {
        {{"load", "--rotate", "90", "a.xbm", "a.pbm"}, Command::Load,
         "--rotate applies when writing XBM (save, or convert into XBM)"},
        {{"load", "-q", "a.xbm", "a.pbm"}, Command::Load,
         "-q applies when writing XBM (save, or convert into XBM)"},
        {{"show", "a.xbm", "--columns"}, Command::Show, "show: --columns needs a value"},
        {{"save", "--threshold", "100", "--dither", "floyd-steinberg", "a", "b.xbm"},
         Command::Save,
         "--threshold and --dither go apart: a threshold applies only with --dither none"},
        {{"save", "--name", "a", "--name=b", "a", "b.xbm"}, Command::Save,
         "--name is given twice; give it once"},
        {{"save", "--name", "9lives", "a", "b.xbm"}, Command::Save,
         "--name needs a C identifier: letters, digits and _, not starting with a digit, at "
         "most 200 bytes"},
        {{"load", "--format=pam", "a.xbm", "a.pbm"}, Command::Load, "--format is pbm or png"},
        {{"save", "--format=xbm", "a", "b.xbm"}, Command::Save,
         "--format is pbm, pgm, ppm, pam or png"},
        {{"--json", "info", "a.xbm"}, Command::None, "--json goes after the command"},
        {{"--module"}, Command::None, "--module needs a value"},
        {{"--module="}, Command::None, "--module needs the path of the module"},
        {{"info", "-x"}, Command::Info, "info: unknown option -x"},
        {{"nothing"}, Command::None, "unknown command 'nothing'"},
        // Numbers are digits alone, in range: no blank, no sign, no overflow.
        {{"save", "-j", " 4", "--out-dir", "d", "a"}, Command::Save,
         "-j needs a number of threads from 1 to 1024"},
        {{"save", "-j", "+4", "--out-dir", "d", "a"}, Command::Save,
         "-j needs a number of threads from 1 to 1024"},
        {{"save", "--threshold", " +7", "a", "b.xbm"}, Command::Save,
         "--threshold needs a number from 0 to 255, or auto"},
        {{"save", "--threshold", "-0", "a", "b.xbm"}, Command::Save,
         "--threshold needs a number from 0 to 255, or auto"},
        {{"show", "a.xbm", "--columns", "99999999999"}, Command::Show,
         "--columns needs a positive number"},
        {{"show", "a.xbm", "--columns", "4294967337"}, Command::Show,
         "--columns needs a positive number"},
        {{"save", "--gamma", " 1", "a", "b.xbm"}, Command::Save,
         "--gamma needs a number from 0.1 to 10 with at most two decimals (above 1 lightens, "
         "below 1 darkens)"},
        {{"save", "--resize", " 12x+6", "a", "b.xbm"}, Command::Save, RESIZE_PROBLEM},
        {{"save", "--resize", "12x 6", "a", "b.xbm"}, Command::Save, RESIZE_PROBLEM},
        {{"save", "--resize", "64x!", "a", "b.xbm"}, Command::Save, RESIZE_PROBLEM},
        {{"save", "--resize", "x", "a", "b.xbm"}, Command::Save, RESIZE_PROBLEM},
        {{"save", "--resize", "16777217x1", "a", "b.xbm"}, Command::Save, RESIZE_PROBLEM},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.words);
        EXPECT_FALSE(p.ok) << c.problem;
        EXPECT_EQ(p.problem, c.problem);
        // None is expected where a word is refused before any command is known, as in --json info;
        // otherwise the command stands although the line failed.
        EXPECT_EQ(p.line.command, c.command) << c.problem;
    }
}

} // namespace

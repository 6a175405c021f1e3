/*
 * Turns the program's arguments into a CommandLine, or into the text of the first problem found. A
 * table ties each option to the commands that accept it and to the function that checks and stores
 * its value; one pass over the words looks options up there and gathers the command and the files.
 * The command must come before most options, because it decides which are allowed and how --format
 * is checked. Rules between options wait until the pass is over, and a request for help can
 * override a failure. On failure the caller's CommandLine receives only the command.
 */
#include "cli/options.h"

#include <stdlib.h>
#include <string.h>

#include "base/numbers.h"
#include "formats/png_io.h"
#include "picture/tone.h"

namespace {

// Which commands take an option: one bit per Command.
constexpr unsigned bit(Command c) {
    // Command::None has a bit of its own, so "before the command" is tested just like a command.
    // The values of Command must stay below the number of bits in an unsigned.
    return 1u << static_cast<unsigned>(c);
}
constexpr unsigned BEFORE_COMMAND = bit(Command::None);
// Holds the bit of Command::None too, so --module and --help may stand before the command or after
// it.
constexpr unsigned EVERY_COMMAND = ~0u;
constexpr unsigned CONVERTING = bit(Command::Load) | bit(Command::Save) | bit(Command::Convert);
constexpr unsigned WRITING_XBM = bit(Command::Save) | bit(Command::Convert);
// The steps and the 1-bit rule, which show takes for a picture too.
constexpr unsigned PICTURE_STEPS = WRITING_XBM | bit(Command::Show);

// Takes the option's value (empty for an option without one); null, or what
// the value may be.
using Take = const char* (*)(const std::string& value, CommandLine* line);

// One row of OPTIONS. Its position there is also its index in the given array of parseWords.
struct Option {
    const char* name;  // "--rotate"
    const char* alias; // "-q" beside "--quiet"; null if none
    // Decides whether parseWords takes the next word as the value, and whether a value written
    // into the word is refused.
    bool valued;
    unsigned commands;
    // Completes the sentence "--json applies ...". It is empty for options that every command
    // takes, as that message cannot arise for them.
    const char* where; // where it applies, for a command that does not take it
    Take take;
};


const char* takeModule(const std::string& value, CommandLine* l) {
    // An empty value can arrive here: "--module=" counts as having a value, of no characters.
    if (value.empty()) return "--module needs the path of the module";
    l->moduleGiven = true;
    l->module = value;
    return nullptr;
}

const char* takeVersion(const std::string&, CommandLine* l) {
    l->version = true;
    return nullptr;
}

const char* takeHelp(const std::string&, CommandLine* l) {
    l->help = true;
    return nullptr;
}

const char* takeQuiet(const std::string&, CommandLine* l) {
    l->quiet = true;
    return nullptr;
}

const char* takeOutDir(const std::string& value, CommandLine* l) {
    if (value.empty()) return "--out-dir needs the name of a folder";
    // The folder is what makes the run a batch; no other option here sets this.
    l->batch = true;
    l->outDir = value;
    return nullptr;
}

const char* takeThreads(const std::string& value, CommandLine* l) {
    int64_t n = 0;
    // As 0 is refused, a count above 0 shows that -j was given, which commandConvert relies on to
    // refuse it outside a batch.
    if (!wholeNumber(value, 1, 1024, &n)) return "-j needs a number of threads from 1 to 1024";
    l->threads = static_cast<int32_t>(n);
    return nullptr;
}

// Load writes PBM or PNG; save reads every netpbm kind and PNG; convert goes
// either way, and is checked again once the way is known.
const char* takeFormat(const std::string& value, CommandLine* l) {
    // The answer depends on the command, which is known by now because the table does not let
    // --format stand before it.
    const ImageFormat f = formatNamed(value);
    if (l->command == Command::Load) {
        if (f != ImageFormat::Pbm && f != ImageFormat::Png) return "--format is pbm or png";
    } else if (f != ImageFormat::Pbm && f != ImageFormat::Pnm && f != ImageFormat::Png) {
        return "--format is pbm, pgm, ppm, pam or png";
    }
    l->convert.format = f;
    return nullptr;
}

const char* takeName(const std::string& value, CommandLine* l) {
    if (!isCIdentifier(value)) {
        return "--name needs a C identifier: letters, digits and _, not starting with a digit, "
               "at most 200 bytes";
    }
    // An identifier can pass the first check and still fail here, as "shortcut" does.
    if (holdsShort(value)) {
        return "--name must not hold \"short\": an array whose declaration holds it is read "
               "back as 16-bit values";
    }
    l->convert.name = value;
    return nullptr;
}

const char* takeRotate(const std::string& value, CommandLine* l) {
    if (value != "90" && value != "180" && value != "270")
        return "--rotate is 90, 180 or 270 (degrees clockwise)";
    // Only the three accepted strings get this far, so 270 needs no test of its own.
    l->convert.steps.rotate = value == "90" ? 90 : value == "180" ? 180 : 270;
    return nullptr;
}

const char* takeFlip(const std::string& value, CommandLine* l) {
    if (value != "h" && value != "v") return "--flip is h (left for right) or v (upside down)";
    // Kept as the character itself, 'h' or 'v'.
    l->convert.steps.flip = value[0];
    return nullptr;
}

const char* takeResize(const std::string& value, CommandLine* l) {
    if (!parseResize(value, &l->convert.steps.resize)) {
        return "--resize needs WxH (fit inside), WxH! (exactly), Wx or xH, each side from 1 to "
               "16777216";
    }
    return nullptr;
}

const char* takeDither(const std::string& value, CommandLine* l) {
    static const struct {
        const char* name;
        Dither dither;
    } methods[] = {{"floyd-steinberg", Dither::FloydSteinberg},
                   {"atkinson", Dither::Atkinson},
                   {"ordered", Dither::Ordered},
                   {"none", Dither::None}};
    for (const auto& m : methods) {
        if (value == m.name) {
            l->convert.rule.dither = m.dither;
            return nullptr;
        }
    }
    return "--dither is floyd-steinberg, atkinson, ordered or none";
}

const char* takeThreshold(const std::string& value, CommandLine* l) {
    int64_t t = 0;
    if (value == "auto") {
        // The numeric threshold is left as it was. Whether a threshold fits the dithering is not
        // checked here, since --dither may still follow; checkTogether does it.
        l->convert.rule.otsu = true;
    } else if (wholeNumber(value, 0, 255, &t)) {
        l->convert.rule.threshold = static_cast<int>(t);
    } else {
        return "--threshold needs a number from 0 to 255, or auto";
    }
    return nullptr;
}

// 0-15, or -1 for a character that is no hexadecimal digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The colour's luminance, weighed as the readers weigh a pixel's.
const char* takeBackground(const std::string& value, CommandLine* l) {
    // Stays -1 until a colour is understood, so one test at the end covers an unknown name, a
    // wrong length and a bad digit.
    int level = -1;
    if (value == "white") {
        level = 255;
    } else if (value == "black") {
        level = 0;
    } else if (value.size() == 7 && value[0] == '#') {
        int channel[3] = {0, 0, 0};
        bool hex = true;
        for (size_t i = 0; i < 3 && hex; ++i) {
            // The pairs lie at 1 and 2, 3 and 4, 5 and 6: "#ff8000" gives 255, 128 and 0.
            const int high = hexDigit(value[1 + 2 * i]), low = hexDigit(value[2 + 2 * i]);
            // A bad digit ends the loop and leaves level at -1, so the channel worked out from a
            // -1 is not used.
            hex = high >= 0 && low >= 0;
            channel[i] = high * 16 + low;
        }
        if (hex) level = pngLuminance(channel[0], channel[1], channel[2]);
    }
    if (level < 0) return "--background is white, black or #rrggbb (six hexadecimal digits)";
    l->convert.steps.background = static_cast<uint8_t>(level);
    return nullptr;
}

const char* takeGamma(const std::string& value, CommandLine* l) {
    if (!parseGamma(value, &l->convert.steps.gamma)) {
        return "--gamma needs a number from 0.1 to 10 with at most two decimals (above 1 "
               "lightens, below 1 darkens)";
    }
    return nullptr;
}

const char* takeInvert(const std::string&, CommandLine* l) {
    l->convert.save.colourByte = 0; // below XBM_COLOUR_INFO_INVERT_BELOW: inverted
    return nullptr;
}

const char* takeDescending(const std::string&, CommandLine* l) {
    l->convert.save.sourceViewCode = XBM_VIEW_DESCENDING;
    return nullptr;
}

const char* takeJson(const std::string&, CommandLine* l) {
    l->json = true;
    return nullptr;
}

const char* takeAscii(const std::string&, CommandLine* l) {
    l->ascii = true;
    return nullptr;
}

const char* takeColumns(const std::string& value, CommandLine* l) {
    int64_t n = 0;
    if (!wholeNumber(value, 1, INT32_MAX, &n)) return "--columns needs a positive number";
    l->columns = static_cast<int32_t>(n);
    return nullptr;
}

const char* const TO_XBM = "when writing XBM (save, or convert into XBM)";

// Every option of the program. The usage texts, the manual page and the
// completion list the same (tests/xbmhost/man_and_completion.sh holds them
// to it).
const Option OPTIONS[] = {
    {"--module", nullptr, true, EVERY_COMMAND, "", takeModule},
    {"--version", nullptr, false, BEFORE_COMMAND, "without a command", takeVersion},
    {"--help", "-h", false, EVERY_COMMAND, "", takeHelp},
    {"--out-dir", nullptr, true, CONVERTING, "to load, save and convert", takeOutDir},
    {"-j", nullptr, true, CONVERTING, "to load, save and convert", takeThreads},
    {"--quiet", "-q", false, WRITING_XBM, TO_XBM, takeQuiet},
    {"--format", nullptr, true, CONVERTING, "to load, save and convert", takeFormat},
    {"--name", nullptr, true, WRITING_XBM, TO_XBM, takeName},
    {"--rotate", nullptr, true, PICTURE_STEPS, TO_XBM, takeRotate},
    {"--flip", nullptr, true, PICTURE_STEPS, TO_XBM, takeFlip},
    {"--resize", nullptr, true, PICTURE_STEPS, TO_XBM, takeResize},
    {"--dither", nullptr, true, PICTURE_STEPS, TO_XBM, takeDither},
    {"--threshold", nullptr, true, PICTURE_STEPS, TO_XBM, takeThreshold},
    {"--background", nullptr, true, PICTURE_STEPS, TO_XBM, takeBackground},
    {"--gamma", nullptr, true, PICTURE_STEPS, TO_XBM, takeGamma},
    {"--invert", nullptr, false, PICTURE_STEPS, TO_XBM, takeInvert},
    {"--descending", nullptr, false, WRITING_XBM, TO_XBM, takeDescending},
    {"--json", nullptr, false, bit(Command::Info), "to info", takeJson},
    {"--ascii", nullptr, false, bit(Command::Show), "to show", takeAscii},
    {"--columns", nullptr, true, bit(Command::Show), "to show", takeColumns},
};
// Taken from the table, so the given array in parseWords grows with each option added.
constexpr size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

// Command::None has no row, so commandName answers null for it, and withCommand then leaves its
// text without a prefix.
const struct {
    const char* name;
    Command command;
} COMMANDS[] = {{"info", Command::Info},       {"load", Command::Load}, {"save", Command::Save},
                {"convert", Command::Convert}, {"show", Command::Show}, {"help", Command::Help}};

// The option a word names: "--rotate=90" and "--rotate" both name --rotate.
const Option* optionNamed(const std::string& name) {
    // The answer points into OPTIONS itself, not at a copy; parseWords subtracts the start of the
    // table from it to get the index.
    for (const Option& o : OPTIONS) {
        if (name == o.name || (o.alias != nullptr && name == o.alias)) return &o;
    }
    return nullptr;
}

// Looks from the word where the parse stopped. Words after "--" are file names, so a "-h" there is
// no request for help.
bool asksForHelp(int from, int argc, char** argv) {
    for (int i = from; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) return false;
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

// Splits an option word into its name and, when written into the word, its
// value: "--rotate=90", "-j=4" and "-j4".
void splitWord(const std::string& word, std::string* name, std::string* value, bool* inWord) {
    // Without an equals sign, find answers npos, and substr up to npos is the whole word.
    const size_t equals = word.find('=');
    *inWord = equals != std::string::npos;
    *name = word.substr(0, equals);
    *value = *inWord ? word.substr(equals + 1) : std::string();
    // Only a word with a single dash and more than two characters can hold a joined value. "-j4"
    // becomes "-j" and "4", while "-q4" stays whole, because -q takes no value, and is then
    // reported as unknown.
    if (!*inWord && word.size() > 2 && word[1] != '-') {
        const Option* shortOption = optionNamed(word.substr(0, 2));
        if (shortOption != nullptr && shortOption->valued) {
            *name = word.substr(0, 2);
            *value = word.substr(2);
            *inWord = true;
        }
    }
}

// Gives "load: unknown option --x" once the command is known, and the bare text before that.
std::string withCommand(Command command, const std::string& text) {
    const char* name = commandName(command);
    return name != nullptr ? std::string(name) + ": " + text : text;
}

// What is refused only once every option is known: a threshold is the
// choice of black and white without dithering.
bool checkTogether(const CommandLine& l, bool thresholdGiven, std::string* problem) {
    // A --version after the command is already refused by the table; this catches the other order,
    // "--version load".
    if (l.version && l.command != Command::None) {
        *problem = "--version takes no command";
        return false;
    }
    // Looks at the final dither, so it does not matter which of the two options came first. The
    // flag is needed because the stored rule does not show whether --threshold was given.
    if (thresholdGiven && l.convert.rule.dither != Dither::None) {
        *problem = "--threshold and --dither go apart: a threshold applies only with --dither none";
        return false;
    }
    return true;
}

// Stops at the first problem or at the first request for help. stoppedAt then holds the index of
// the option or word in hand, from which parseCommandLine goes on looking.
bool parseWords(int argc, char** argv, CommandLine* l, std::string* problem, int* stoppedAt) {
    bool given[OPTION_COUNT] = {};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        *stoppedAt = i;
        const std::string word = argv[i];
        // A lone "-" counts as a file, for standard input, and an empty word is no option either.
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            // The first such word is the command and the later ones are files. After "--" even the
            // first is a file: "-- info" gives one file and no command.
            if (l->command != Command::None || optionsEnded) {
                l->files.push_back(word);
                continue;
            }
            for (const auto& c : COMMANDS) {
                if (word == c.name) l->command = c.command;
            }
            if (l->command == Command::None) {
                *problem = "unknown command '" + word + "'";
                return false;
            }
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name, value;
        bool inWord = false;
        splitWord(word, &name, &value, &inWord);
        const Option* o = optionNamed(name);
        if (o == nullptr) {
            *problem = withCommand(l->command, "unknown option " + word.substr(0, 60));
            return false;
        }
        // "--json info" is told that --json goes after the command, and "load --json" that it
        // applies to info.
        if ((o->commands & bit(l->command)) == 0) {
            if (l->command == Command::None)
                *problem = std::string(o->name) + " goes after the command";
            else
                *problem = std::string(name) + " applies " + o->where;
            return false;
        }
        if (!o->valued && inWord) {
            *problem = withCommand(l->command, name + " takes no value");
            return false;
        }
        if (o->valued && !inWord) {
            if (i + 1 >= argc) {
                *problem = withCommand(l->command, name + " needs a value");
                return false;
            }
            // The next word is taken whatever it looks like, and skipped as an option. In
            // "--rotate -h" the rotation is refused, but stoppedAt still points at "--rotate", so
            // the search for help finds the "-h" and the line ends in help.
            value = argv[++i];
        }
        const size_t index = static_cast<size_t>(o - OPTIONS);
        // An alias shares its option's index, so "-q --quiet" counts as given twice.
        if (given[index] && o->take != takeHelp) {
            *problem = name + " is given twice; give it once";
            return false;
        }
        given[index] = true;
        // Null means that the value was accepted and stored; otherwise the text becomes the
        // problem as it is.
        if (const char* wrong = o->take(value, l)) {
            *problem = wrong;
            return false;
        }
        // Only a conversion into XBM has warnings to keep quiet; the others
        // change what is written.
        if ((o->commands & ~bit(Command::Show)) == WRITING_XBM && o->take != takeQuiet &&
            l->toXbmOnly.empty())
            l->toXbmOnly = o->name;
        // Nothing after the request for help is checked, nor are the rules between options.
        if (l->help) return true;
    }
    // Found by name, so the rows of the table can change places; --threshold must stay in it, as
    // the answer is not tested for null.
    const size_t threshold = static_cast<size_t>(optionNamed("--threshold") - OPTIONS);
    return checkTogether(*l, given[threshold], problem);
}

} // namespace

const char* commandName(Command command) {
    for (const auto& c : COMMANDS) {
        if (c.command == command) return c.name;
    }
    return nullptr;
}

// The parse fills a local CommandLine, so a failed one leaves no half-read options with the
// caller. A true answer can also follow a failed parse, when help was asked for; problem may then
// still hold text.
bool parseCommandLine(int argc, char** argv, CommandLine* line, std::string* problem) {
    CommandLine l;
    int stoppedAt = 0;
    const bool parsed = parseWords(argc, argv, &l, problem, &stoppedAt);
    // Help asked for anywhere on the line wins over what is wrong with it.
    if (!parsed && !asksForHelp(stoppedAt, argc, argv)) {
        // Kept so that the caller still learns which command the problem belongs to.
        line->command = l.command;
        return false;
    }
    if (!parsed || l.help) {
        l.help = true;
        // The command may come after where the parse ended: "-h load".
        for (int i = stoppedAt + 1; i < argc && l.command == Command::None; ++i) {
            // After "--" a word such as "load" would be a file, not a command. When the command is
            // already known the loop does not run: "load -h save" stays with load.
            if (strcmp(argv[i], "--") == 0) break;
            for (const auto& c : COMMANDS) {
                if (strcmp(argv[i], c.name) == 0) l.command = c.command;
            }
        }
    }
    *line = l;
    return true;
}

// load and save: one file, or a batch into an output folder on worker threads.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "convert/convert.h"
#include "platform/interrupts.h"
#include "batch/threads.h"

namespace {

// Convert: either, as the file names say; it takes the options of both.
enum class Direction { Load, Save, Convert };

const char* commandName(Direction direction) {
    return direction == Direction::Load ? "load" : direction == Direction::Save ? "save" : "convert";
}

struct Arguments {
    ConvertOptions options;
    bool batch = false; // --out-dir was given
    std::string outDir;
    int32_t threads = 0;
    bool quiet = false; // -q: no warnings
    std::string picture; // the last option given that only a save takes
    std::vector<std::string> files;
};

bool number(const char* text, int32_t low, int32_t high, int32_t* value) {
    char* end = nullptr;
    const long n = strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// Parses the options of load or save; answers 0 or the usage exit status.
// Options take their value as "--opt value" or "--opt=value"; "--" ends them.
int parse(Direction direction, int argc, char** argv, Arguments* a) {
    const char* command = commandName(direction);
    const bool save = direction != Direction::Load;
    char problem[160];
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded || word == "-" || word[0] != '-') {
            a->files.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = word.find('=');
        const std::string option = word.substr(0, equals);
        const bool valued =
            option == "--format" || option == "--out-dir" || option == "-j" ||
            (save && (option == "--threshold" || option == "--name" || option == "--dither" ||
                      option == "--resize" || option == "--rotate" || option == "--flip"));
        if (!valued && equals != std::string::npos) {
            snprintf(problem, sizeof problem, "%s: %.60s takes no value", command, option.c_str());
            return usageError(command, problem);
        }
        if (option != "--format" && option != "--out-dir" && option != "-j" && option != "-q" &&
            option != "--quiet")
            a->picture = option; // an option only a save takes
        std::string value;
        if (valued && equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (valued) {
            if (i + 1 >= argc) {
                snprintf(problem, sizeof problem, "%s: %.60s needs a value", command,
                         option.c_str());
                return usageError(command, problem);
            }
            value = argv[++i];
        }
        if (option == "--format") {
            a->options.format = formatNamed(value);
            const ImageFormat f = a->options.format;
            if (!save && f != ImageFormat::Pbm && f != ImageFormat::Png)
                return usageError(command, "--format is pbm or png");
            if (save && f != ImageFormat::Pbm && f != ImageFormat::Pnm && f != ImageFormat::Png)
                return usageError(command, "--format is pbm, pgm, ppm, pam or png");
        } else if (option == "--out-dir") {
            a->batch = true;
            a->outDir = value;
        } else if (option == "-j") {
            if (!number(value.c_str(), 1, 1024, &a->threads))
                return usageError(command, "-j needs a number of threads from 1 to 1024");
        } else if (option == "--threshold") {
            int32_t t = 0;
            if (value == "auto") {
                a->options.rule.otsu = true;
            } else if (number(value.c_str(), 0, 255, &t)) {
                a->options.rule.otsu = false;
                a->options.rule.threshold = t;
            } else {
                return usageError(command, "--threshold needs a number from 0 to 255, or auto");
            }
        } else if (option == "--dither") {
            Dither& d = a->options.rule.dither;
            if (value == "floyd-steinberg") {
                d = Dither::FloydSteinberg;
            } else if (value == "atkinson") {
                d = Dither::Atkinson;
            } else if (value == "ordered") {
                d = Dither::Ordered;
            } else if (value == "none") {
                d = Dither::None;
            } else {
                return usageError(command,
                                  "--dither is floyd-steinberg, atkinson, ordered or none");
            }
        } else if (option == "--resize") {
            if (!parseResize(value, &a->options.steps.resize)) {
                return usageError(command, "--resize needs WxH (fit inside), WxH! (exactly), Wx "
                                           "or xH, each side from 1 to 16777216");
            }
        } else if (option == "--rotate") {
            if (value != "90" && value != "180" && value != "270")
                return usageError(command, "--rotate is 90, 180 or 270 (degrees clockwise)");
            a->options.steps.rotate = atoi(value.c_str());
        } else if (option == "--flip") {
            if (value != "h" && value != "v")
                return usageError(command, "--flip is h (left for right) or v (upside down)");
            a->options.steps.flip = value[0];
        } else if (option == "--name") {
            if (!isCIdentifier(value)) {
                return usageError(command, "--name needs a C identifier: letters, digits and _, "
                                           "not starting with a digit, at most 200 bytes");
            }
            a->options.name = value;
        } else if (option == "-q" || option == "--quiet") {
            a->quiet = true;
        } else if (save && option == "--descending") {
            a->options.save.sourceViewCode = 2;
        } else if (save && option == "--invert") {
            a->options.save.colourByte = 0;
        } else {
            snprintf(problem, sizeof problem, "%s: unknown option %.60s", command, word.c_str());
            return usageError(command, problem);
        }
    }
    return 0;
}

bool convert(Direction direction, const XbmModule* module, const std::string& in,
             const std::string& out, const ConvertOptions& options, std::string* message,
             std::string* warnings) {
    // No picture, however large it claims to be, ends the program: a failed
    // allocation refuses that file alone, and its output is given up.
    try {
        return direction == Direction::Load
                   ? convertFromXbm(module, in, out, options, message)
                   : convertToXbm(module, in, out, options, message, warnings);
    } catch (const std::bad_alloc&) {
        *message = in + ": not enough memory to convert the file";
    } catch (const std::exception& e) {
        *message = in + ": cannot be converted (" + e.what() + ")";
    }
    return false;
}

double seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

bool isTerminal(FILE* f) {
#if defined(_WIN32)
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

struct Batch {
    Direction direction;
    const XbmModule* module;
    const ConvertOptions* options;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> messages; // empty: converted
    std::vector<std::string> warnings;
    std::vector<char> begun; // the conversion was begun (not skipped by a stop)
    HostLock lock;
    int32_t finished = 0;
    bool progress = false;
    double started = 0;
    double lastShown = 0;
};

// A batch shorter than this shows no progress line; a longer one redraws it
// this often.
constexpr double PROGRESS_AFTER = 0.5;
constexpr int32_t PROGRESS_EVERY_MS = 200;

void convertOne(void* context, int32_t index) {
    Batch* b = static_cast<Batch*>(context);
    const size_t i = static_cast<size_t>(index);
    std::string message, warnings;
    // Once a stop is asked for, no conversion starts.
    const bool skipped = interrupted();
    if (!skipped && b->messages[i].empty() &&
        !convert(b->direction, b->module, b->inputs[i], b->outputs[i], *b->options, &message,
                 &warnings)) {
        if (message.empty()) message = b->inputs[i] + ": refused";
    }
    b->lock.lock();
    if (!message.empty()) b->messages[i] = message;
    b->warnings[i] = warnings;
    b->begun[i] = !skipped;
    ++b->finished;
    b->lock.unlock();
}

// The progress line, redrawn while the batch runs: files count as they
// finish, whatever their order, and the line moves on a clock rather than on
// finished files, so that one long file does not freeze it.
void showProgress(void* context) {
    Batch* b = static_cast<Batch*>(context);
    const double now = seconds();
    if (now - b->started < PROGRESS_AFTER) return;
    b->lock.lock();
    fprintf(stderr, "\rxbmhost: %d of %zu files, %.0f s", b->finished, b->inputs.size(),
            now - b->started);
    fflush(stderr);
    b->lastShown = now;
    b->lock.unlock();
}

// false with errno set, or 0 when the name is taken by something else.
bool makeFolder(const char* folder) {
    struct stat st;
    if (stat(folder, &st) == 0) {
        errno = 0;
        return (st.st_mode & S_IFMT) == S_IFDIR;
    }
#if defined(_WIN32)
    return _mkdir(folder) == 0;
#else
    return mkdir(folder, 0777) == 0;
#endif
}

int runBatch(Direction direction, const XbmModule* module, const Arguments& a) {
    if (!makeFolder(a.outDir.c_str())) {
        fprintf(stderr, "%s: cannot make the output folder (%s)\n", a.outDir.c_str(),
                errno == 0 ? "it is not a folder" : strerror(errno));
        return EXIT_REFUSED;
    }
    const char* extension = ".xbm";
    if (direction == Direction::Load) {
        extension = formatExtension(a.options.format == ImageFormat::Png ? ImageFormat::Png
                                                                         : ImageFormat::Pbm);
    }
    const ConvertOptions options = a.options;
    Batch b;
    b.direction = direction;
    b.module = module;
    b.options = &options;
    b.inputs = a.files;
    const size_t n = b.inputs.size();
    b.outputs.resize(n);
    b.messages.resize(n);
    b.warnings.resize(n);
    b.begun.assign(n, 0);
    std::set<std::string> taken;
    for (size_t i = 0; i < n; ++i) {
        b.outputs[i] = outputNameIn(a.outDir, b.inputs[i], extension);
        // Two inputs of one base name would write one output: the first wins.
        if (!taken.insert(b.outputs[i]).second) {
            b.messages[i] = b.inputs[i] + ": " + b.outputs[i] +
                            " is the output of an earlier file in this batch";
        }
    }
    b.progress = isTerminal(stderr);
    b.started = seconds();
    const int32_t threads = a.threads > 0 ? a.threads : usableCores();
    runOnThreads(threads, static_cast<int32_t>(n), convertOne, &b,
                 b.progress ? showProgress : nullptr, PROGRESS_EVERY_MS);
    if (b.progress && b.lastShown > 0) fputs("\r\033[K", stderr);

    size_t refused = 0, notStarted = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!a.quiet) fputs(b.warnings[i].c_str(), stderr);
        if (!b.begun[i]) {
            ++notStarted;
        } else if (!b.messages[i].empty()) {
            ++refused;
        }
    }
    const size_t converted = n - refused - notStarted;
    if (interrupted()) {
        fprintf(stderr, "xbmhost: interrupted: %zu converted, %zu not converted\n", converted,
                n - converted);
        interruptsFinish();
    }
    fprintf(stderr, "xbmhost: %zu converted, %zu refused%s\n", converted, refused,
            refused > 0 ? ":" : "");
    for (size_t i = 0; i < n; ++i) {
        if (!b.messages[i].empty()) fprintf(stderr, "  %s\n", b.messages[i].c_str());
    }
    return refused > 0 ? EXIT_REFUSED : 0;
}

// Which way convert goes: to XBM when the output is one, from XBM when the
// input is; a batch from XBM when its inputs all are, to XBM when none is.
int chooseDirection(const Arguments& a, Direction* direction) {
    const auto isXbm = [](const std::string& name) {
        return formatOfName(name) == ImageFormat::Xbm;
    };
    if (a.batch) {
        size_t xbm = 0;
        for (const std::string& f : a.files)
            xbm += isXbm(f) ? 1 : 0;
        if (xbm != 0 && xbm != a.files.size())
            return usageError("convert", "a batch converts XBM files or other pictures, not both");
        *direction = xbm != 0 ? Direction::Load : Direction::Save;
    } else if (a.files.size() == 2 && isXbm(a.files[1])) {
        *direction = Direction::Save;
    } else if (a.files.size() == 2 && (isXbm(a.files[0]) || a.files[1] == "-")) {
        *direction = Direction::Load;
    } else if (a.files.size() == 2) {
        return usageError("convert", "one of the two files must be an .xbm file");
    } else {
        return usageError("convert", "convert needs an input and an output file");
    }
    if (*direction == Direction::Load && !a.picture.empty()) {
        return usageError("convert", (a.picture + " applies to pictures made into XBM").c_str());
    }
    if (*direction == Direction::Load && a.options.format == ImageFormat::Pnm)
        return usageError("convert", "--format is pbm or png for an XBM made into a picture");
    return 0;
}

int run(Direction direction, const XbmModule* module, int argc, char** argv) {
    const char* command = commandName(direction);
    Arguments a;
    if (int status = parse(direction, argc, argv, &a)) return status;
    if (direction == Direction::Convert) {
        if (int status = chooseDirection(a, &direction)) return status;
    }
    if (a.batch) {
        if (a.files.empty()) return usageError(command, "--out-dir needs at least one file");
        if (!a.options.name.empty() && a.files.size() > 1)
            return usageError(command, "--name names one output, and a batch writes many");
        return runBatch(direction, module, a);
    }
    if (a.files.size() != 2) {
        return usageError(command, direction == Direction::Load
                                       ? "load needs an XBM file and an output file"
                                       : "save needs one picture and one output XBM file");
    }
    std::string message, warnings;
    if (direction == Direction::Load &&
        !loadFormatWritable(loadOutputFormat(a.files[1], a.options), a.files[1], &message)) {
        return usageError(command, message.c_str());
    }
    const bool ok =
        convert(direction, module, a.files[0], a.files[1], a.options, &message, &warnings);
    if (!a.quiet) fputs(warnings.c_str(), stderr);
    if (ok) return 0;
    fprintf(stderr, "%s\n", message.c_str());
    if (interrupted()) interruptsFinish();
    return EXIT_REFUSED;
}

} // namespace

int commandLoad(const XbmModule* module, int argc, char** argv) {
    return run(Direction::Load, module, argc, argv);
}

int commandSave(const XbmModule* module, int argc, char** argv) {
    return run(Direction::Save, module, argc, argv);
}

int commandConvert(const XbmModule* module, int argc, char** argv) {
    return run(Direction::Convert, module, argc, argv);
}

#include "batch/batch.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "batch/workers.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace {

// A batch shorter than this shows no progress line; a longer one redraws it
// this often.
constexpr double PROGRESS_AFTER = 0.5;
constexpr int32_t PROGRESS_EVERY_MS = 200;

constexpr size_t NO_CLASH = static_cast<size_t>(-1);

double seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

struct InputFile {
    FileIdentity identity;
    size_t index;
};

bool operator<(const InputFile& a, const InputFile& b) {
    return a.identity < b.identity;
}

// The batch runs in two steps on the same workers: first every input is
// looked up, side by side as the conversions are (one after another the
// lookups would be a large share of a batch of small files); then each
// conversion looks its output up and, when it is there, compares it with
// every input, by the file it leads to (a link, a hard link or another
// spelling of the name leads to the same file), before anything is written.
// Indexes below the number of files are lookups, the others conversions; the
// workers take them in order, so every lookup is taken before the first
// conversion waits for them. Into an empty folder every output is new, and
// nothing is looked up.
struct Run {
    const Batch* batch;
    size_t n;
    bool outputsNew = false; // the folder was empty
    ConvertOptions options; // the batch's, its outputs checked against its inputs
    std::vector<std::string> outputs;
    // Written by the lookups, one element per file (no two threads share
    // one); once the gate is open, the first known of them sorted, and only
    // read.
    std::vector<InputFile> inputs;
    std::vector<char> inputFound;
    size_t known = 0;

    // Counted without the lock, so that the lookups do not queue for it; the
    // last one opens the gate under it.
    std::atomic<size_t> looked{0};
    std::atomic<bool> open{false};
    std::mutex gate;
    std::condition_variable opened;

    std::mutex lock; // over what the conversions report
    std::vector<std::string> results; // empty: converted
    std::vector<std::string> warnings;
    std::vector<char> begun; // the conversion was begun (not skipped by a stop)
    int32_t finished = 0;
};

// The last lookup sorts the inputs found, for the conversions to search.
// Allocates nothing: it runs on a worker.
void sortInputs(Run* r) {
    size_t found = 0;
    for (size_t i = 0; i < r->n; ++i) {
        if (r->inputFound[i]) r->inputs[found++] = r->inputs[i];
    }
    std::sort(r->inputs.begin(), r->inputs.begin() + static_cast<std::ptrdiff_t>(found));
    r->known = found;
}

void lookUp(Run* r, size_t i) {
    const std::string& input = r->batch->inputs[i];
    r->inputs[i].index = i;
    r->inputFound[i] = input != "-" && !failed(fileIdentity(input, &r->inputs[i].identity));
    if (r->looked.fetch_add(1) + 1 < r->n) return;
    sortInputs(r);
    std::lock_guard<std::mutex> hold(r->gate);
    r->open = true;
    r->opened.notify_all();
}

// The input that file i's output would replace, or NO_CLASH. A new output
// replaces nothing, and its conversion need not wait for the lookups: no
// other file of the batch can make it (outputs are named apart
// beforehand).
size_t inputReplaced(Run* r, size_t i) {
    InputFile key = {};
    if (failed(fileIdentity(r->outputs[i], &key.identity))) return NO_CLASH;
    if (!r->open) {
        std::unique_lock<std::mutex> hold(r->gate);
        r->opened.wait(hold, [r] { return r->open.load(); });
    }
    const auto first = r->inputs.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(r->known);
    const auto match = std::lower_bound(first, last, key);
    return match != last && !(key < *match) ? match->index : NO_CLASH;
}

std::string clashMessage(const Run& r, size_t i, size_t other) {
    const std::string& in = r.batch->inputs[i];
    const std::string& out = r.outputs[i];
    if (other == i) return out + ": is the input file; " + "name another output";
    return in + ": " + out + " is the input " + r.batch->inputs[other] + " of this batch";
}

void convertOne(Run* r, size_t i) {
    const Batch& batch = *r->batch;
    std::string message, warnings;
    const size_t replaced = !r->outputsNew ? inputReplaced(r, i) : NO_CLASH;
    // Once a stop is asked for, no conversion starts.
    const bool skipped = interrupted();
    if (!skipped) {
        const std::string& in = batch.inputs[i];
        if (replaced != NO_CLASH) {
            message = clashMessage(*r, i, replaced);
        } else {
            convertFile(batch.module, batch.toXbm ? Conversion::Save : Conversion::Load, in,
                        inputLabel(in), r->outputs[i], r->options, &message, &warnings);
        }
    }
    std::lock_guard<std::mutex> hold(r->lock);
    r->results[i] = message;
    r->warnings[i] = warnings;
    r->begun[i] = !skipped;
    ++r->finished;
}

// A name as a file system that ignores case sees it: "Icon.xbm" and
// "icon.xbm" are one file there, and the batch names them apart everywhere.
std::string folded(const std::string& name) {
    std::string f = name;
    for (char& c : f) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return f;
}

// Names every output after its input. Inputs of one base name, from different
// folders, are named apart in the order given: the first keeps NAME.EXT, the
// next NAME-2.EXT, then NAME-3.EXT, each the first number whose name no other
// output of the batch has.
void nameOutputs(Run* r) {
    const Batch& batch = *r->batch;
    const char* extension = ".xbm";
    if (!batch.toXbm) {
        extension = formatExtension(batch.options.format == ImageFormat::Png ? ImageFormat::Png
                                                                             : ImageFormat::Pbm);
    }
    // Hashed: a batch of thousands of names in one folder shares long
    // prefixes, which ordered comparisons would read again and again.
    std::unordered_set<std::string> plain, taken;
    plain.reserve(r->n);
    taken.reserve(r->n);
    for (size_t i = 0; i < r->n; ++i) {
        r->outputs[i] = outputNameIn(batch.outDir, batch.inputs[i], extension);
        plain.insert(folded(r->outputs[i]));
    }
    for (size_t i = 0; i < r->n; ++i) {
        std::string name = r->outputs[i];
        std::string key = folded(name);
        // At most 2n names are plain or taken, so the search ends by 2n + 2.
        for (size_t k = 2; taken.count(key) != 0 || (k > 2 && plain.count(key) != 0); ++k) {
            std::string numbered = std::to_string(k);
            numbered.insert(0, 1, '-');
            numbered += extension;
            name = outputNameIn(batch.outDir, batch.inputs[i], numbered.c_str());
            key = folded(name);
        }
        taken.insert(std::move(key));
        r->outputs[i] = std::move(name);
    }
}

} // namespace

int runBatch(const Batch& batch) {
    if (const SystemError e = makeFolder(batch.outDir); failed(e)) {
        const std::string reason = e.number == ENOTDIR ? "it is not a folder" : systemReason(e);
        fprintf(stderr, "%s: cannot make the output folder (%s)\n", batch.outDir.c_str(),
                reason.c_str());
        return 1;
    }
    Run r;
    r.batch = &batch;
    r.options = batch.options;
    r.options.outputsChecked = true;
    const size_t n = r.n = batch.inputs.size();
    r.outputs.resize(n);
    r.inputs.resize(n);
    r.inputFound.assign(n, 0);
    r.results.resize(n);
    r.warnings.resize(n);
    r.begun.assign(n, 0);
    // Only the batch's own conversions write into the folder from here on,
    // each under its own name.
    r.outputsNew = folderIsEmpty(batch.outDir);
    r.open = r.outputsNew || n == 0;
    nameOutputs(&r);

    // The progress line: files count as they finish, whatever their order,
    // and the line moves on a clock rather than on finished files, so that
    // one long file does not freeze it.
    const double started = seconds();
    double lastShown = 0;
    const auto showProgress = [&r, started, &lastShown, n]() {
        const double now = seconds();
        if (now - started < PROGRESS_AFTER) return;
        std::lock_guard<std::mutex> hold(r.lock);
        fprintf(stderr, "\rxbmhost: %d of %zu files, %.0f s", r.finished, n, now - started);
        fflush(stderr);
        lastShown = now;
    };
    const bool progress = isTerminal(stderr);
    const int32_t threads = batch.threads > 0 ? batch.threads : usableCores();
    const size_t lookups = r.outputsNew ? 0 : n;
    runOnWorkers(
        threads, static_cast<int32_t>(lookups + n),
        [&r, lookups](int32_t index) {
            const size_t i = static_cast<size_t>(index);
            if (i < lookups) {
                lookUp(&r, i);
            } else {
                convertOne(&r, i - lookups);
            }
        },
        progress ? std::function<void()>(showProgress) : nullptr, PROGRESS_EVERY_MS);
    if (progress && lastShown > 0) fputs("\r\033[K", stderr);

    size_t refused = 0, notStarted = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!batch.quiet) fputs(r.warnings[i].c_str(), stderr);
        if (!r.begun[i]) {
            ++notStarted;
        } else if (!r.results[i].empty()) {
            ++refused;
        }
    }
    const size_t converted = n - refused - notStarted;
    if (interrupted()) {
        fprintf(stderr, "xbmhost: interrupted: %zu converted, %zu not converted\n", converted,
                n - converted);
        return 1;
    }
    fprintf(stderr, "xbmhost: %zu converted, %zu refused%s\n", converted, refused,
            refused > 0 ? ":" : "");
    for (size_t i = 0; i < n; ++i) {
        if (!r.results[i].empty()) fprintf(stderr, "  %s\n", r.results[i].c_str());
    }
    return refused > 0 ? 1 : 0;
}

#include "batch/batch.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>

#include "batch/workers.h"
#include "platform/folders.h"
#include "platform/interrupts.h"
#include "platform/processors.h"
#include "platform/terminal.h"

namespace {

// A batch shorter than this shows no progress line; a longer one redraws it
// this often.
constexpr double PROGRESS_AFTER = 0.5;
constexpr int32_t PROGRESS_EVERY_MS = 200;

double seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

struct Files {
    std::vector<std::string> outputs;
    std::vector<std::string> messages; // empty: converted
    std::vector<std::string> warnings;
    std::vector<char> begun; // the conversion was begun (not skipped by a stop)
    std::mutex lock;         // over all of the above, and finished
    int32_t finished = 0;
};

// Names every output, and refuses beforehand each file whose output would
// replace one of the inputs (by the file it is, not by its name: a link or
// another spelling leads to the same file) or the output of an earlier file.
void nameOutputs(const Batch& batch, Files* files) {
    const char* extension = ".xbm";
    if (!batch.toXbm) {
        extension = formatExtension(batch.options.format == ImageFormat::Png ? ImageFormat::Png
                                                                             : ImageFormat::Pbm);
    }
    const size_t n = batch.inputs.size();
    std::map<FileIdentity, size_t> inputs;
    for (size_t i = 0; i < n; ++i) {
        FileIdentity id;
        if (batch.inputs[i] != "-" && fileIdentity(batch.inputs[i], &id)) inputs.emplace(id, i);
    }
    std::set<std::string> taken;
    for (size_t i = 0; i < n; ++i) {
        const std::string out = outputNameIn(batch.outDir, batch.inputs[i], extension);
        files->outputs[i] = out;
        FileIdentity id;
        if (fileIdentity(out, &id)) {
            const auto input = inputs.find(id);
            if (input != inputs.end()) {
                const std::string& other = batch.inputs[input->second];
                files->messages[i] = input->second == i
                                         ? out + ": is the input file; name another output"
                                         : batch.inputs[i] + ": " + out + " is the input " +
                                               other + " of this batch";
                continue;
            }
        }
        // Two inputs of one base name would write one output: the first wins.
        if (!taken.insert(out).second)
            files->messages[i] = batch.inputs[i] + ": " + out +
                                 " is the output of an earlier file in this batch";
    }
}

} // namespace

bool convertFile(const XbmModule* module, bool toXbm, const std::string& in,
                 const std::string& out, const ConvertOptions& options, std::string* message,
                 std::string* warnings) {
    try {
        return toXbm ? convertToXbm(module, in, out, options, message, warnings)
                     : convertFromXbm(module, in, out, options, message);
    } catch (const std::bad_alloc&) {
        *message = in + ": not enough memory to convert the file";
    } catch (const std::exception& e) {
        *message = in + ": cannot be converted (" + e.what() + ")";
    }
    return false;
}

int runBatch(const Batch& batch) {
    if (const int error = makeFolder(batch.outDir)) {
        fprintf(stderr, "%s: cannot make the output folder (%s)\n", batch.outDir.c_str(),
                error == ENOTDIR ? "it is not a folder" : strerror(error));
        return 1;
    }
    const size_t n = batch.inputs.size();
    Files files;
    files.outputs.resize(n);
    files.messages.resize(n);
    files.warnings.resize(n);
    files.begun.assign(n, 0);
    nameOutputs(batch, &files);

    const auto convertOne = [&batch, &files](int32_t index) {
        const size_t i = static_cast<size_t>(index);
        std::string message, warnings;
        // Once a stop is asked for, no conversion starts. The messages set
        // beforehand are read without the lock: no worker writes them.
        const bool skipped = interrupted();
        if (!skipped && files.messages[i].empty() &&
            !convertFile(batch.module, batch.toXbm, batch.inputs[i], files.outputs[i],
                         batch.options, &message, &warnings)) {
            if (message.empty()) message = batch.inputs[i] + ": refused";
        }
        std::lock_guard<std::mutex> hold(files.lock);
        if (!message.empty()) files.messages[i] = message;
        files.warnings[i] = warnings;
        files.begun[i] = !skipped;
        ++files.finished;
    };
    // The progress line: files count as they finish, whatever their order,
    // and the line moves on a clock rather than on finished files, so that
    // one long file does not freeze it.
    const double started = seconds();
    double lastShown = 0;
    const auto showProgress = [&files, started, &lastShown, n]() {
        const double now = seconds();
        if (now - started < PROGRESS_AFTER) return;
        std::lock_guard<std::mutex> hold(files.lock);
        fprintf(stderr, "\rxbmhost: %d of %zu files, %.0f s", files.finished, n, now - started);
        fflush(stderr);
        lastShown = now;
    };
    const bool progress = isTerminal(stderr);
    const int32_t threads = batch.threads > 0 ? batch.threads : usableCores();
    runOnWorkers(threads, static_cast<int32_t>(n), convertOne,
                 progress ? std::function<void()>(showProgress) : nullptr, PROGRESS_EVERY_MS);
    if (progress && lastShown > 0) fputs("\r\033[K", stderr);

    size_t refused = 0, notStarted = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!batch.quiet) fputs(files.warnings[i].c_str(), stderr);
        if (!files.begun[i]) {
            ++notStarted;
        } else if (!files.messages[i].empty()) {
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
        if (!files.messages[i].empty()) fprintf(stderr, "  %s\n", files.messages[i].c_str());
    }
    return refused > 0 ? 1 : 0;
}

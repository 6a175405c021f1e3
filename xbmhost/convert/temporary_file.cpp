/*
 * Creates and removes private temporary folders with one file in each, and copies an input into
 * such a file. The folder field marks ownership: temporaryFileBegin sets it on success, and
 * temporaryFileRemove, which the destructor also calls, clears it. stageInput undoes its own work
 * on failure, so its caller has nothing to clean up.
 */
#include "convert/temporary_file.h"

#include <errno.h>
#include <stdio.h>

#include "output/output_place.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/system_error.h"

TemporaryFile::~TemporaryFile() {
    temporaryFileRemove(this);
}

bool temporaryFileBegin(const std::string& fileName, const std::string& forName,
                        TemporaryFile* out, std::string* message) {
    std::string folder;
    const SystemError e =
        makeFreeNameBeside(temporaryFolder() + fileName, makePrivateFolder, &folder);
    if (failed(e)) {
        *message = cannotMessage(forName, "create the temporary folder " + folder, e);
        return false;
    }
    out->folder = folder;
    out->path = folder + "/" + fileName;
    return true;
}

void temporaryFileRemove(TemporaryFile* file) {
    // Makes a second removal, or one after a failed begin, do nothing.
    if (file->folder.empty()) return;
    // The file goes first, as a folder must be empty to be removed.
    removeFile(file->path);
    removeFolder(file->folder);
    file->folder.clear();
}

bool stageInput(const std::string& in, TemporaryFile* out, std::string* message) {
    const std::string label = inputLabel(in);
    FILE* from = stdin;
    if (in == "-") {
        binaryMode(stdin);
    } else {
        const SystemError e = openStream(in, "rb", &from);
        if (failed(e)) {
            *message = cannotMessage(label, "open the file", e);
            return false;
        }
    }
    FILE* copy = nullptr;
    SystemError e;
    if (temporaryFileBegin("staged-input", label, out, message)) {
        e = createExclusive(out->path, &copy);
        if (failed(e)) *message = cannotMessage(label, "create the temporary file " + out->path, e);
    }
    // A null copy covers both failures above, the folder's and the file's, each with its message
    // already set.
    if (copy == nullptr) {
        if (from != stdin) fclose(from);
        temporaryFileRemove(out);
        return false;
    }
    bool readFailed = false;
    e = copyStream(from, copy, true, &readFailed);
    if (from != stdin) fclose(from);
    // Closing flushes the last buffered bytes, so a full disk may show only here; an earlier error
    // is kept instead.
    if (fclose(copy) != 0 && !failed(e)) e = lastErrnoError();
    // Asked before the result is judged: a stop refuses even a copy that was completed.
    if (interrupted()) {
        *message = label + ": interrupted";
    } else if (failed(e)) {
        *message = readFailed ? cannotMessage(label, "read the file", e)
                              : cannotMessage(label, "write the temporary file " + out->path, e);
    } else {
        return true;
    }
    temporaryFileRemove(out);
    return false;
}

bool stageStandardInput(TemporaryFile* out, std::string* message) {
    return stageInput("-", out, message);
}

std::string inputLabel(const std::string& in) {
    return in == "-" ? std::string("standard input") : in;
}

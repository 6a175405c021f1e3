#include "output/staging_folder.h"

#include <errno.h>
#include <stdio.h>

#include "platform/files.h"
#include "platform/process.h"

namespace {

// The longest ending checked: the writer's last bytes are a few.
constexpr size_t ENDING_MOST = 16;

// Copies the finished file into an output that is written directly ("-":
// standard output). Opening a FIFO for writing waits for its reader.
bool copyInto(const std::string& from, const std::string& target, std::string* message) {
    FILE* in = nullptr;
    SystemError e = openStream(from, "rb", &in);
    if (failed(e)) {
        *message = cannotMessage(target, "write the file", e);
        return false;
    }
    const bool toStdout = target == "-";
    FILE* out = stdout;
    if (toStdout) {
        binaryMode(stdout);
    } else {
        e = openStream(target, "wb", &out);
    }
    if (failed(e)) {
        *message = cannotMessage(target, "create the file", e);
        fclose(in);
        return false;
    }
    e = copyStream(in, out, false, nullptr);
    if (!failed(e) && fflush(out) != 0) e = lastErrnoError();
    fclose(in);
    if (!toStdout && fclose(out) != 0 && !failed(e)) e = lastErrnoError();
    if (failed(e)) *message = cannotMessage(toStdout ? "standard output" : target, "write the file", e);
    return !failed(e);
}

// Checks, in one opening of the file, that it ends with ending, and with sync
// puts it on the disk.
SystemError finishedFile(const std::string& name, const std::string& ending, bool sync,
                         const SystemError& writerError) {
    char tail[ENDING_MOST] = {};
    const size_t n = ending.size() < sizeof tail ? ending.size() : sizeof tail;
    size_t got = 0;
    const SystemError e = readTail(name, n, sync, tail, &got);
    if (failed(e)) return e;
    if (got == n && ending.compare(ending.size() - n, n, tail, n) == 0) return SystemError();
    return failed(writerError) ? writerError : errnoError(EIO);
}

} // namespace

StagingFolder::~StagingFolder() {
    stagingFolderAbandon(this);
}

bool stagingFolderBegin(const std::string& target, const std::string& fileName,
                        StagingFolder* out, std::string* writerPath, std::string* message) {
    out->target = target;
    out->folder.clear();
    out->file.clear();
    if (!placeOutput(target, &out->place, message)) return false;
    // A direct output's folder may take no new names (/dev): its staging
    // folder is made where temporary files go.
    const bool beside = out->place.kind == OutputKind::Staged;
    const std::string besideOf = beside ? out->place.final : temporaryFolder() + fileName;
    std::string folder;
    const SystemError e = makeFreeNameBeside(besideOf, makePrivateFolder, &folder);
    if (failed(e)) {
        *message = beside ? cannotMessage(target, "create the file", e)
                          : cannotMessage(target, "create the staging folder " + folder, e);
        return false;
    }
    out->folder = folder;
    out->file = folder + "/" + fileName;
    *writerPath = out->file;
    return true;
}

std::string stagingFailure(const StagingFolder& out, const char* what, const SystemError& e) {
    if (out.place.kind == OutputKind::Staged) return cannotMessage(out.target, what, e);
    return cannotMessage(out.target, std::string(what) + " in the staging folder " + out.folder, e);
}

bool stagingFolderCommit(StagingFolder* out, const std::string& ending,
                         const SystemError& writerError, std::string* message) {
    if (out->folder.empty()) return true;
    const bool staged = out->place.kind == OutputKind::Staged;
    // A staged file goes to the disk in the same opening as its check.
    SystemError e = finishedFile(out->file, ending, staged, writerError);
    bool ok = !failed(e);
    if (!ok) {
        *message = stagingFailure(*out, "write the file", e);
    } else if (!staged) {
        ok = copyInto(out->file, out->target, message);
    } else {
        // A replaced file keeps its permissions, or is not replaced: a
        // private file must not come back readable by all.
        if (out->place.replaces) e = copyPermissions(out->place.final, out->file);
        if (failed(e)) {
            *message = cannotMessage(out->target, "give the new file the permissions of the old", e);
        } else {
            e = renameOver(out->file, out->place.final);
            if (failed(e)) *message = cannotMessage(out->target, "rename the new file into place", e);
        }
        ok = !failed(e);
    }
    if (!ok || !staged) removeFile(out->file);
    removeFolder(out->folder);
    out->folder.clear();
    return ok;
}

void stagingFolderAbandon(StagingFolder* out) {
    if (out->folder.empty()) return;
    removeFile(out->file);
    removeFolder(out->folder);
    out->folder.clear();
}

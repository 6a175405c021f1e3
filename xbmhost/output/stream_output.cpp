#include "output/stream_output.h"

#include <errno.h>

#include <new>

#include "platform/files.h"
#include "platform/process.h"

namespace {

// Rows of a large picture arrive by the thousand: they are written 64 KiB at a
// time rather than in the C library's few KiB.
constexpr size_t OUTPUT_BUFFER = 64 * 1024;

} // namespace

StreamOutput::~StreamOutput() {
    streamOutputAbandon(this);
}

bool streamOutputOpen(const std::string& target, StreamOutput* out, std::string* message) {
    out->target = target;
    out->temporary.clear();
    if (!placeOutput(target, &out->place, message)) return false;
    SystemError e;
    switch (out->place.kind) {
    case OutputKind::StandardOutput:
        binaryMode(stdout);
        out->file = stdout;
        return true;
    case OutputKind::Direct:
        e = openStream(target, "wb", &out->file);
        break;
    case OutputKind::Staged:
        e = makeFreeNameBeside(
            out->place.final,
            [out](const std::string& name) { return createExclusive(name, &out->file); },
            &out->temporary);
        if (failed(e)) out->temporary.clear();
        break;
    }
    if (failed(e)) {
        out->file = nullptr;
        *message = cannotMessage(target, "create the file", e);
        return false;
    }
    // Given as memory of our own: some C libraries take only the size they
    // choose when left to allocate the buffer themselves.
    out->buffer.reset(new (std::nothrow) char[OUTPUT_BUFFER]);
    if (out->buffer) setvbuf(out->file, out->buffer.get(), _IOFBF, OUTPUT_BUFFER);
    return true;
}

bool streamOutputCommit(StreamOutput* out, std::string* message) {
    FILE* f = out->file;
    out->file = nullptr;
    const OutputKind kind = out->place.kind;
    // Flushed and checked before closing: not every C runtime reports a failed
    // last write from fclose.
    errno = 0;
    SystemError e;
    if (fflush(f) != 0 || ferror(f) != 0) e = lastErrnoError();
    // A finished file's bytes reach the disk before its rename, so that after
    // a power cut the final name holds the old file or the whole new one.
    if (!failed(e) && kind == OutputKind::Staged) e = syncStream(f);
    if (kind == OutputKind::StandardOutput) {
        if (failed(e)) *message = cannotMessage("standard output", "write", e);
        return !failed(e);
    }
    if (fclose(f) != 0 && !failed(e)) e = lastErrnoError();
    if (failed(e)) {
        *message = cannotMessage(out->target, "write the file", e);
    } else if (kind == OutputKind::Staged) {
        // A replaced file keeps its permissions, or is not replaced: a
        // private file must not come back readable by all.
        if (out->place.replaces) e = copyPermissions(out->place.final, out->temporary);
        if (failed(e)) {
            *message = cannotMessage(out->target, "give the new file the permissions of the old", e);
        } else {
            e = renameOver(out->temporary, out->place.final);
            if (failed(e)) *message = cannotMessage(out->target, "rename the new file into place", e);
        }
    }
    if (failed(e) && kind == OutputKind::Staged) removeFile(out->temporary);
    return !failed(e);
}

void streamOutputAbandon(StreamOutput* out) {
    if (out->file == nullptr) return;
    if (out->place.kind == OutputKind::StandardOutput) {
        fflush(stdout);
    } else {
        fclose(out->file);
        if (out->place.kind == OutputKind::Staged) removeFile(out->temporary);
    }
    out->file = nullptr;
}

#include "output/output_place.h"

#include <errno.h>
#include <stdio.h>

#include "base/file_names.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Links followed from one output name before it is refused, as many as Linux
// follows in one path.
constexpr int LINKS_MOST = 40;

// A file name holds at most 255 bytes: the temporary keeps this much of the
// target's, so that a target with a name of any allowed length has one.
constexpr size_t TEMPORARY_BASE_MOST = 200;

bool isAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

} // namespace

std::string temporaryBeside(const std::string& final, int attempt) {
    char suffix[48];
    if (attempt == 0) {
        snprintf(suffix, sizeof suffix, ".xbmhost-tmp-%u", processId());
    } else {
        snprintf(suffix, sizeof suffix, ".xbmhost-tmp-%u-%d", processId(), attempt);
    }
    return folderOf(final) + "." + baseName(final).substr(0, TEMPORARY_BASE_MOST) + suffix;
}

bool placeOutput(const std::string& target, OutputPlace* place, std::string* message) {
    if (target == "-") {
        place->kind = OutputKind::StandardOutput;
        place->final = target;
        return true;
    }
    // Each link's text is read as the system reads it: a relative one from
    // the folder that holds the link. What the links lead to decides how the
    // output is written; a link to a regular file or to nothing yet is
    // followed to the name that is renamed over.
    std::string name = target;
    for (int links = 0;; ++links) {
        // The name itself first: only a link needs a second look, at what it
        // leads to.
        FileKind led = FileKind::Missing, itself = FileKind::Missing;
        SystemError e = fileKindOf(name, false, &itself);
        led = itself;
        if (!failed(e) && itself == FileKind::Link) e = fileKindOf(name, true, &led);
        if (failed(e)) {
            *message = cannotMessage(target, "create the file", e);
            return false;
        }
        if (led == FileKind::Folder) {
            *message = cannotMessage(target, "create the file", errnoError(EISDIR));
            return false;
        }
        if (led == FileKind::Other) {
            place->kind = OutputKind::Direct;
            place->final = target;
            return true;
        }
        if (itself != FileKind::Link) {
            place->kind = OutputKind::Staged;
            place->final = name;
            place->replaces = led == FileKind::Regular;
            return true;
        }
        std::string to;
        e = links == LINKS_MOST ? errnoError(ELOOP) : readLink(name, &to);
        if (failed(e)) {
            *message = cannotMessage(target, "create the file", e);
            return false;
        }
        name = isAbsolute(to) ? to : folderOf(name) + to;
    }
}

/*
 * Asks the system about a path with stat, lstat and readlink, each call standing alone. Two
 * functions answer with a SystemError, while fileIdentity only says false and copyPermissions
 * gives up silently.
 */
#include "platform/file_status.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

SystemError fileKindOf(const std::string& name, bool followLinks, FileKind* kind) {
    struct stat st;
    if ((followLinks ? stat(name.c_str(), &st) : lstat(name.c_str(), &st)) != 0) {
        // ENOENT is an answer, not a failure. A link whose target is gone also counts as Missing
        // when links are followed. After another error *kind is left unset.
        if (errno != ENOENT) return lastErrnoError();
        *kind = FileKind::Missing;
        return SystemError();
    }
    *kind = S_ISREG(st.st_mode)   ? FileKind::Regular
            : S_ISDIR(st.st_mode) ? FileKind::Folder
            : S_ISLNK(st.st_mode) ? FileKind::Link
                                  : FileKind::Other;
    return SystemError();
}

SystemError readLink(const std::string& name, std::string* target) {
    // A link's text is at most a path's length; st_size may be 0 (in /proc).
    std::vector<char> text(4096);
    const ssize_t n = readlink(name.c_str(), text.data(), text.size());
    if (n < 0) return lastErrnoError();
    // readlink cuts long text without saying so, so a full buffer may hold only part of it.
    if (static_cast<size_t>(n) == text.size()) return errnoError(ENAMETOOLONG);
    target->assign(text.data(), static_cast<size_t>(n));
    return SystemError();
}

bool fileIdentity(const std::string& path, FileIdentity* identity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->file = static_cast<uint64_t>(st.st_ino);
    return true;
}

void copyPermissions(const std::string& from, const std::string& replacement) {
    struct stat existing, made;
    if (stat(from.c_str(), &existing) != 0) return;
    // The mask keeps the set-user, set-group and sticky bits along with the nine permission bits.
    const mode_t wanted = existing.st_mode & 07777;
    if (stat(replacement.c_str(), &made) == 0 && (made.st_mode & 07777) == wanted) return;
    chmod(replacement.c_str(), wanted);
}

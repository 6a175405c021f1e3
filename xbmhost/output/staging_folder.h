// A folder the module writes into: for a writer that creates its file itself
// and takes names from its base name. The file is made in a new folder of its
// own beside target and renamed over target once it is whole (see
// output_place.h); for an output that is written into directly ("-" among
// them) the folder is in the system's folder for temporary files, and the
// finished file is copied into the output.
#pragma once

#include <string>

#include "output/output_place.h"
#include "platform/system_error.h"

struct StagingFolder {
    OutputPlace place;
    std::string target; // as the user named it
    std::string folder; // the staging folder; empty once done
    std::string file;   // the writer's file inside it

    StagingFolder() = default;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    // A folder left neither committed nor abandoned is abandoned.
    ~StagingFolder();
};

// Makes the folder; *writerPath is where the writer is to create fileName.
// false with *message when it cannot be made.
bool stagingFolderBegin(const std::string& target, const std::string& fileName,
                        StagingFolder* out, std::string* writerPath, std::string* message);
// The line for a writer that could not WHAT ("create the file", "write the
// file") in the folder: it names target, and the folder when that is not
// beside target.
std::string stagingFailure(const StagingFolder& out, const char* what, const SystemError& e);
// Moves the written file over target (or copies it into a direct output) and
// removes the folder. The file must end with ending, the writer's last bytes:
// without them it was not written whole, and then *message gives the system's
// reason, or writerError (what the writer's last failed call answered) when
// the check finds none.
bool stagingFolderCommit(StagingFolder* out, const std::string& ending,
                         const SystemError& writerError, std::string* message);
// Removes the file and the folder.
void stagingFolderAbandon(StagingFolder* out);

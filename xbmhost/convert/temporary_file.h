// A file of the host's own in a new private folder where temporary files go:
// standard input staged for the module, which reads only named files, and the
// XBM a picture is made into on its way to a PNG or PBM. The file and its
// folder are removed on every path, an interrupt's among them (the interrupt
// ends the process only after the command's records are gone).
#pragma once

#include <string>

struct TemporaryFile {
    std::string folder; // empty once removed
    std::string path;   // FOLDER/NAME

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
};

// Makes the folder; the file, named fileName, is the caller's to write.
// false with *message naming what stands for the file (for).
bool temporaryFileBegin(const std::string& fileName, const std::string& forName,
                        TemporaryFile* out, std::string* message);
// Makes the folder and copies in ("-": standard input; else a FIFO or a
// device, which can be read only once), to its end, into the file. false
// with *message; then nothing is left.
bool stageInput(const std::string& in, TemporaryFile* out, std::string* message);
bool stageStandardInput(TemporaryFile* out, std::string* message);
void temporaryFileRemove(TemporaryFile* file);

// What messages call an input: "standard input" for "-".
std::string inputLabel(const std::string& in);

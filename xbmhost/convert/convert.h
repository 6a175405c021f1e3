// One conversion of a file through the module, as the command line and each
// file of a batch make it: XBM to PBM or PNG (load), a picture to XBM
// (save), or a picture to PBM or PNG through the XBM a save would write.
// Outputs appear under their names only when complete (see
// output/stream_output.h and output/staging_folder.h).
#pragma once

#include <string>

#include "base/file_names.h"
#include "convert/convert_steps.h"
#include "convert/temporary_file.h"
#include "host_session.h"

enum class Conversion {
    Load,    // an XBM file into a PBM or a PNG
    Save,    // a picture into an XBM file
    Through, // a picture into a PBM or a PNG with the XBM's pixels
};

// in is the file read ("-" standard input), which messages call label; out
// "-" is standard output. true on success; on failure *message holds the line
// for the user, naming the file and the reason. *warnings gets lines to show
// even on success. No picture, however large it claims to be, ends the
// program: a failed allocation refuses this file alone.
bool convertFile(const XbmModule* module, Conversion conversion, const std::string& in,
                 const std::string& label, const std::string& out, const ConvertOptions& options,
                 std::string* message, std::string* warnings);

// The format a load writes to out: --format, else out's extension; "-" is PBM.
ImageFormat loadOutputFormat(const std::string& out, const ConvertOptions& options);
// True when a load can write that format to out; false with *message naming out.
bool loadFormatWritable(ImageFormat format, const std::string& out, std::string* message);

// An input as the module and the picture readers are handed it: a file, or
// standard input (a FIFO, a device) staged into a private temporary file.
struct OpenedInput {
    std::string path;  // the file read
    std::string label; // what messages call it
    bool xbm = false;  // named .xbm, or else read by the module as XBM
    TemporaryFile staged;
};
// in "-" is standard input, read to its end. false with *message.
bool inputFileOpen(const XbmModule* module, const std::string& in, OpenedInput* input,
                   std::string* message);

// A picture saved, with options, as an XBM in a private temporary file
// (*xbm), with the pixels a save would write.
bool pictureAsXbm(const XbmModule* module, const OpenedInput& in, const ConvertOptions& options,
                  TemporaryFile* xbm, std::string* message, std::string* warnings);

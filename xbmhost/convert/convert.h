// One conversion through the module, XBM to PBM or PNG (load) or back (save).
// Each answers true on success; on failure *message holds the line for the
// user, naming the file and the reason. Outputs appear under their names
// only when complete (see output/stream_output.h and output/staging_folder.h).
#pragma once

#include <string>

#include "base/file_names.h"
#include "convert/convert_steps.h"
#include "convert/temporary_file.h"
#include "host_session.h"
#include "picture/one_bit.h"
#include "formats/png_io.h"
#include "picture/transform.h"

// in "-" is standard input (staged first: the module reads only named
// files), out "-" standard output.
bool convertFromXbm(const XbmModule* module, const std::string& in, const std::string& out,
                    const ConvertOptions& options, std::string* message);

// in "-" is standard input, out "-" standard output. *warnings gets lines to
// show even on success.
bool convertToXbm(const XbmModule* module, const std::string& in, const std::string& out,
                  const ConvertOptions& options, std::string* message, std::string* warnings);

// The format a load writes to out: --format, else out's extension; "-" is PBM.
ImageFormat loadOutputFormat(const std::string& out, const ConvertOptions& options);
// True when a load can write that format to out; false with *message naming out.
bool loadFormatWritable(ImageFormat format, const std::string& out, std::string* message);
// False with *message when out's extension names a format other than the one
// written ("out.png" for an XBM); an extension that names no format we know
// (".h", none at all) is the user's choice.
bool extensionAgrees(const std::string& out, ImageFormat written, std::string* message);

// An input as the module and the picture readers are handed it: a file, or
// standard input staged into a private temporary file.
struct OpenedInput {
    std::string path;  // the file read
    std::string label; // what messages call it
    bool xbm = false;  // named .xbm, or else read by the module as XBM
    TemporaryFile staged;
};
// in "-" is standard input, read to its end. false with *message.
bool inputFileOpen(const XbmModule* module, const std::string& in, OpenedInput* input,
                   std::string* message);

// A load of an XBM input (see inputFileOpen).
bool loadInput(const XbmModule* module, const OpenedInput& in, const std::string& out,
               const ConvertOptions& options, std::string* message);

// A picture saved, with options, as an XBM in a private temporary file
// (*xbm), as convertToXbm would write it.
bool stageAsXbm(const XbmModule* module, const OpenedInput& in, const ConvertOptions& options,
                TemporaryFile* xbm, std::string* message, std::string* warnings);
// A picture made into a PNG or PBM (as out's extension says; "-" is PBM) with
// the XBM's steps and rule: saved as a staged XBM, then loaded from it, so
// that out holds exactly the pixels the XBM would.
bool convertThroughXbm(const XbmModule* module, const OpenedInput& in, const std::string& out,
                       const ConvertOptions& options, std::string* message,
                       std::string* warnings);

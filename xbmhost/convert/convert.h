// One conversion through the module, XBM to PBM or PNG (load) or back (save).
// Each answers true on success; on failure *message holds the line for the
// user, naming the file and the reason. Outputs appear under their names
// only when complete (see output/stream_output.h and output/staging_folder.h).
#pragma once

#include <string>

#include "base/file_names.h"
#include "host_session.h"
#include "picture/one_bit.h"
#include "formats/png_io.h"
#include "picture/transform.h"

struct ConvertOptions {
    ImageFormat format = ImageFormat::Unknown; // --format: the side that is not XBM
    PictureSteps steps; // save: turn, mirror, resize
    OneBitRule rule;    // save: how grey becomes black and white
    HostSaveOptions save;
    std::string name; // --name: the identifier to write; empty: from the output's name
};

// out "-" is standard output.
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

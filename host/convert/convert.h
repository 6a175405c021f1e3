// One conversion through the module, XBM to PBM or PNG (load) or back (save).
// Each answers true on success; on failure *message holds the line for the
// user, naming the file and the reason. Outputs appear under their names
// only when complete (see safe_output.h).
#pragma once

#include <string>

#include "file_names.h"
#include "host_session.h"
#include "one_bit.h"
#include "png_io.h"
#include "transform.h"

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
// True when a load can write that format; false with *message naming out.
bool loadFormatWritable(ImageFormat format, const std::string& out, std::string* message);

// "FILE: RES_NAME (meaning)"
std::string refusal(const std::string& file, int32_t code);

// The name to hand the module for path; false with *message (the same for
// every command) when the module cannot be handed it.
bool moduleName(const std::string& path, std::string* name, std::string* message);

// What the module says of the file named name (as moduleName gives it): info
// zeroed, then filled when the answer is RES_OK.
int32_t queryInfo(const XbmModule* module, const std::string& name, FltFileInfo* info);

// The parts of a conversion that touch no file of their own: reading a
// picture from a stream, making it 1-bit, the identifier a save writes, and
// an XBM's rows written out as a picture. The conversions in convert.h are
// made of them, and so is a host that has only the bytes (the converter
// compiled to WebAssembly), so that both give the same bytes.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "base/file_names.h"
#include "formats/netpbm.h"
#include "host_session.h"
#include "picture/one_bit.h"
#include "picture/transform.h"

struct ConvertOptions {
    ImageFormat format = ImageFormat::Unknown; // --format: the side that is not XBM
    PictureSteps steps; // save: the background, turn, mirror, resize and tone
    OneBitRule rule;    // save: how grey becomes black and white
    HostSaveOptions save;
    // --keep-orientation: the rows as stored, not turned as the file's EXIF
    // orientation says they are shown.
    bool keepOrientation = false;
    std::string name; // --name: the identifier to write; empty: from the output's name
    // A batch compared every output with every input before it began, so a
    // conversion need not look again.
    bool outputsChecked = false;
};

// Reads the picture f holds as the options ask: their format, the side the
// steps need (see pictureSideNeeded) and the background; turned upright as
// its EXIF orientation says unless they keep the stored orientation. in names the input,
// for the format its extension claims and for messages. false with *message
// ("IN: reason"); *warnings gets the lines a conversion shows.
bool pictureReadFor(FILE* f, const std::string& in, const ConvertOptions& options, Picture* picture,
                    std::string* message, std::string* warnings);

// The picture made 1-bit as a save writes it: the steps, then the rule. It
// takes the picture's pixels (keep a copy to make it again). false with *why.
bool pictureToBits(Picture* picture, const ConvertOptions& options, HostBitmap* image,
                   std::string* why);
// pictureToBits in two parts, for a host that keeps the shaped picture while
// only the tone or the rule changes: the steps that shape it (turn, mirror,
// new size), done in place, and then the tone and the rule.
bool pictureShape(Picture* picture, const ConvertOptions& options, std::string* why);
bool shapedToBits(Picture* shaped, const ConvertOptions& options, HostBitmap* image,
                  std::string* why);

// The identifier a save of in into out writes: --name, else out's, else in's.
std::string xbmIdentifier(const ConvertOptions& options, const std::string& in,
                          const std::string& out);

// The rows of the XBM the module is handed as name (info as queryInfo gave
// it) written to out as a PBM or a PNG. false with *message naming label (the
// module's refusal) or outName (a write that failed, an interrupt).
bool xbmWritePicture(const XbmModule* module, const std::string& name, const FltFileInfo& info,
                     ImageFormat format, FILE* out, const std::string& label,
                     const std::string& outName, std::string* message);

// "OUT: interrupted; the output was not written"
std::string interruptedMessage(const std::string& out);

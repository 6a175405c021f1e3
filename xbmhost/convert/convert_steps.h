// The parts of a conversion that touch no file of their own: the options,
// making a picture 1-bit, the identifier a save writes, and an XBM's rows
// written out as a picture. The conversions in convert.h are made of them
// (with picture_bits.h), and so is a host that has only the bytes (the
// converter compiled to WebAssembly), so that both give the same bytes. The
// reasons they give name no file: each caller names it as it prints it.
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
    std::string name; // --name: the identifier to write; empty: from the output's name
    // A batch compared every output with every input before it began, so a
    // conversion need not look again.
    bool outputsChecked = false;
};

// A picture made 1-bit as a save writes it, in two parts, so that a host
// may keep the shaped picture while only the tone or the rule changes: the
// steps that shape it (turn, mirror, new size), done in place, and then the
// tone and the rule, which take the shaped picture's pixels.
bool pictureShape(Picture* picture, const ConvertOptions& options, std::string* why);
bool shapedToBits(Picture* shaped, const ConvertOptions& options, HostBitmap* image,
                  std::string* why);

// The rows a save with these options writes of bits, as a load of the file
// gives them back: the last row first for a view other than ascending, every
// byte inverted for a colour byte below XBM_COLOUR_INFO_INVERT_BELOW (the
// module's contract, xbmfilter.h), the bits beyond the width clear. For a
// preview that draws the XBM from the rows at hand.
void xbmRowsWritten(HostBitmap* bits, const HostSaveOptions& save);

// The identifier a save of in into out writes: --name, else out's, else in's.
std::string xbmIdentifier(const ConvertOptions& options, const std::string& in,
                          const std::string& out);

// The rows of the XBM the module is handed as name (info as queryInfo gave
// it) written to out as a PBM or a PNG. false with *why; *ofOutput tells
// whether it is the output's (a write that failed, an interrupt) or the
// input's (the module's refusal).
bool xbmWritePicture(const XbmModule* module, const std::string& name, const FltFileInfo& info,
                     ImageFormat format, FILE* out, bool* ofOutput, std::string* why);

// What an output is told when a stop ended its conversion.
extern const char* const INTERRUPTED_REASON;
// "OUT: interrupted; the output was not written"
std::string interruptedMessage(const std::string& out);

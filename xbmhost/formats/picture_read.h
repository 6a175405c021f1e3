// Reading a picture of any kind the converter takes: the kind is told from
// the first bytes (the table of signatures in picture_kinds.h), never from
// the name.
#pragma once

#include <stdint.h>

#include <string>

#include "base/byte_source.h"
#include "base/file_names.h"
#include "formats/netpbm.h"
#include "picture/transform.h"

// The side a picture is needed at, at least, after the steps: 0 when no
// resize shrinks it (see jpegRead).
int32_t pictureSideNeeded(const PictureSteps& steps);

// What pictureRead answers when the first bytes cannot be read at all.
extern const char* const UNREADABLE_REASON;

// Reads the picture in holds, from its first byte. name is the input's name ("-" for standard
// input), for the format its extension claims. A format given (--format png,
// pbm or pnm) is read as that format whatever the bytes. Transparent pixels
// take the background level (0-255). Lines worth a warning (without
// the program's and file's names) are added to *notes, one per line. On
// failure returns false with the reason, to follow the file's name.
bool pictureRead(ByteSource* in, const std::string& name, ImageFormat given, int32_t sideNeeded,
                 uint8_t background, Picture* picture, std::string* notes, std::string* error);

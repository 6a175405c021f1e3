// The XBM text for flash memory. The module writes the array as
// "static unsigned char NAME_bits[] = { ", which a compiler for AVR places in
// RAM; Adafruit GFX's drawXBitmap and U8g2's drawXBMP read their bitmap from
// program memory, and need "static const unsigned char NAME_bits[] PROGMEM =
// { ". The module reads that form back as it reads its own, so the flavour is
// made here, from the module's own text, and nothing else of it changes.
#pragma once

#include <string>

#include "platform/system_error.h"

// text begins with the module's text (its two #define lines and the array's
// declaration at least): the declaration is made the flavour for flash. False
// when text does not begin so.
bool flashFlavour(std::string* text);

// The file at path, as the module wrote it, rewritten in the flavour for
// flash through a file beside it (path's folder must be the writer's own
// private folder). EINVAL when the file is not the module's text; EINTR when
// a stop was asked for on the way.
SystemError flashFlavourFile(const std::string& path);

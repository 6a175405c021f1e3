// File names as the user gives them, as the module is handed them, and the
// names the module makes of them.
#pragma once

#include <string>

// Pnm: PGM, PPM, PAM or PNM, read as netpbm files (and PBM with them).
enum class ImageFormat { Unknown, Pbm, Pnm, Png, Xbm };

// "pbm", "pgm", "ppm", "pam", "pnm", "png" or "xbm" as a format; Unknown for
// anything else.
ImageFormat formatNamed(const std::string& name);
// The format a file name's extension names (case-insensitive); Unknown if none.
ImageFormat formatOfName(const std::string& path);
const char* formatExtension(ImageFormat format);
// "PBM", "PNG", "XBM"; "a netpbm picture" for Pnm.
const char* formatTitle(ImageFormat format);

// The part after the last folder separator ('/', and '\' on Windows).
std::string baseName(const std::string& path);
// The folder part, with its final separator; empty when there is none.
std::string folderOf(const std::string& path);
// FOLDER/INPUT's base name with its extension replaced by extension (".pbm").
std::string outputNameIn(const std::string& folder, const std::string& input,
                         const char* extension);

// The longest identifier written: the module reads back the lines that hold
// it only while they fit its 255-byte lines (the array's head adds 33 bytes).
constexpr size_t IDENTIFIER_MOST = 200;

// The prefix of the names written for a file saved as path, as other tools
// name them: the base name without its extension, made a C identifier (every
// byte outside A-Z, a-z, 0-9 and _ becomes _, a leading digit gets a _ before
// it), without "short" (see withoutShort), at most IDENTIFIER_MOST bytes; the
// bytes are the name's in UTF-8 on every platform. "my_icon" for
// out/my-icon.xbm, "keyboard_shrtcuts" for keyboard-shortcuts.xbm.
std::string cIdentifierFor(const std::string& path);
// True when identifier is a C identifier of at most IDENTIFIER_MOST bytes.
bool isCIdentifier(const std::string& identifier);

// The module reads an array whose declaration line holds "short" (in small
// letters, anywhere on the line) as 16-bit values, and the line it writes is
// "static unsigned char NAME_bits[] = {": it holds "short" exactly when NAME
// does. True when identifier does.
bool holdsShort(const std::string& identifier);
// identifier with the "o" of every "short" taken out, until none is left:
// "keyboard_shortcuts" becomes "keyboard_shrtcuts". A C identifier stays one.
std::string withoutShort(const std::string& identifier);

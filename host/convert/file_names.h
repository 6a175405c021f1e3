// File names as the user gives them, as the module is handed them, and the
// names the module makes of them.
#pragma once

#include <string>

enum class ImageFormat { Unknown, Pbm, Png, Xbm };

// "pbm", "png" or "xbm" as a format; Unknown for anything else.
ImageFormat formatNamed(const std::string& name);
// The format a file name's extension names (case-insensitive); Unknown if none.
ImageFormat formatOfName(const std::string& path);
const char* formatExtension(ImageFormat format);

// The part after the last folder separator ('/', and '\' on Windows).
std::string baseName(const std::string& path);
// The folder part, with its final separator; empty when there is none.
std::string folderOf(const std::string& path);
// FOLDER/INPUT's base name with its extension replaced by extension (".pbm").
std::string outputNameIn(const std::string& folder, const std::string& input,
                         const char* extension);

// The name to hand the module: the module names the image after the text
// that follows the last backslash, so folders are separated by backslashes on
// every platform (the stand-in kernel reads them as folders on POSIX too).
// On POSIX a name holding a backslash of its own cannot be handed over: false.
bool moduleFileName(const std::string& path, std::string* name);

// The prefix of the names the module writes for a file saved as path
// ("icon_xbm" for out/icon.xbm).
std::string xbmIdentifierOf(const std::string& path);
// True when identifier starts a name C and other XBM readers accept.
bool isCIdentifier(const std::string& identifier);

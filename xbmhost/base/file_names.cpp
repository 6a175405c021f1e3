/*
 * Works out formats, output names and C identifiers from the text of a path. The path is split
 * after its last separator, and a dot starts an extension only when it is not the first character
 * of the base name. Letters are compared by their ASCII ranges, so the locale plays no part.
 */
#include "base/file_names.h"

#include <string.h>

#include "platform/files.h"

namespace {

// Gives the index just past the last separator, 4 for "out/a.xbm", or 0 without one. baseName and
// folderOf both cut there, so their two parts joined are the path again.
size_t afterLastSeparator(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (isFolderSeparator(path[i - 1])) return i;
    }
    return 0;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

ImageFormat formatNamed(const std::string& name) {
    std::string n;
    for (char c : name)
        n += lower(c);
    if (n == "pbm") return ImageFormat::Pbm;
    if (n == "pgm" || n == "ppm" || n == "pam" || n == "pnm") return ImageFormat::Pnm;
    if (n == "png") return ImageFormat::Png;
    if (n == "xbm") return ImageFormat::Xbm;
    return ImageFormat::Unknown;
}

ImageFormat formatOfName(const std::string& path) {
    const std::string base = baseName(path);
    const size_t dot = base.rfind('.');
    // A leading dot belongs to the name: ".png" is Unknown, while "a.b.png" is Png.
    if (dot == std::string::npos || dot == 0) return ImageFormat::Unknown;
    return formatNamed(base.substr(dot + 1));
}

const char* formatExtension(ImageFormat format) {
    switch (format) {
    case ImageFormat::Pbm:
        return ".pbm";
    case ImageFormat::Png:
        return ".png";
    case ImageFormat::Xbm:
        return ".xbm";
    default:
        return "";
    }
}

const char* formatTitle(ImageFormat format) {
    switch (format) {
    case ImageFormat::Pbm:
        return "PBM";
    case ImageFormat::Pnm:
        return "a netpbm picture";
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Xbm:
        return "XBM";
    default:
        return "an unknown format";
    }
}

std::string baseName(const std::string& path) {
    return path.substr(afterLastSeparator(path));
}

std::string folderOf(const std::string& path) {
    return path.substr(0, afterLastSeparator(path));
}

std::string outputNameIn(const std::string& folder, const std::string& input,
                         const char* extension) {
    std::string base = baseName(input);
    const size_t dot = base.rfind('.');
    // Only the last extension goes: "a.b.png" with ".pbm" becomes "a.b.pbm", and ".png" becomes
    // ".png.pbm".
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string out = folder;
    // An empty folder gets no '/', which would turn a relative name into one at the root.
    if (!out.empty() && !isFolderSeparator(out.back())) out += '/';
    return out + base + extension;
}

std::string cIdentifierFor(const std::string& path) {
    std::string base = nameAsUtf8(baseName(path));
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string id;
    for (const char c : base) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // id is empty only before the first byte, so "2x.xbm" gives "_2x".
        if (id.empty() && digit) id += '_';
        id += letter || digit ? c : '_';
    }
    if (id.empty()) id = "image";
    // The cut comes last: removing letters first lets more of the name fit, and a prefix of a text
    // without "short" cannot hold one.
    return withoutShort(id).substr(0, IDENTIFIER_MOST);
}

bool holdsShort(const std::string& identifier) {
    return identifier.find("short") != std::string::npos;
}

std::string withoutShort(const std::string& identifier) {
    std::string id = identifier;
    // What is left, "shrt", cannot be part of a new "short": no "short" holds "hr".
    for (size_t at = id.find("short"); at != std::string::npos; at = id.find("short"))
        id.erase(at + 2, 1);
    return id;
}

bool isCIdentifier(const std::string& identifier) {
    if (identifier.empty() || identifier.size() > IDENTIFIER_MOST) return false;
    for (size_t i = 0; i < identifier.size(); ++i) {
        const char c = identifier[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit is refused only in first place, where cIdentifierFor puts a _ before it.
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

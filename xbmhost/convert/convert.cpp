#include "convert/convert.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "base/module_calls.h"
#include "platform/interrupts.h"
#include "formats/netpbm.h"
#include "result_text.h"
#include "output/safe_output.h"

namespace {

// Rows go straight from the module to the output: the host keeps none.
struct RowSink {
    FILE* out;
    PngWriter* png; // null: PBM
    int32_t width;
    bool failed;
    int error; // errno of a failed write
    std::string why;
};

int32_t XBM_CALL writeRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                          int32_t, uint32_t) {
    RowSink* sink = reinterpret_cast<RowSink*>(static_cast<uintptr_t>(userData));
    if (interrupted()) return HOST_INTERRUPTED;
    errno = 0;
    const bool ok = sink->png != nullptr ? pngWriterRow(sink->png, row, &sink->why)
                                         : pbmWriteRow(sink->out, row, sink->width);
    if (!ok) {
        sink->failed = true;
        sink->error = errno;
        return RES_SHORT_WRITE;
    }
    return RES_OK;
}

std::string writingFailed(const std::string& out, const RowSink& sink) {
    if (!sink.why.empty()) return out + ": cannot write the file (" + sink.why + ")";
    return cannotMessage(out, "write the file", sink.error != 0 ? sink.error : EIO);
}

bool looksLikePng(FILE* in) {
    const int c = fgetc(in);
    if (c != EOF) ungetc(c, in);
    return c == 0x89;
}

// An output that is one of the inputs would be destroyed by its own conversion.
bool outputIsInput(const std::string& in, const std::string& out, std::string* message) {
    if (!sameFile(in, out)) return false;
    *message = out + ": is the input file; name another output";
    return true;
}

std::string interruptedMessage(const std::string& out) {
    return out + ": interrupted; the output was not written";
}

// The module's reasons, with the system's words where a file call failed.
std::string saveRefusal(const std::string& out, int32_t res, int error) {
    if (res == HOST_INTERRUPTED) return interruptedMessage(out);
    if (res == RES_OPEN_FAILED && error != 0) return cannotMessage(out, "create the file", error);
    if (res == RES_SHORT_WRITE && error != 0) return cannotMessage(out, "write the file", error);
    return refusal(out, res);
}

// The module's text ends with the array's closing "}; \n" once it has a row.
// A kernel that holds the last bytes for the file until the module closes it
// can only report their failure to krnClose, whose answer the module does not
// use; a file that lacks this ending was not written whole.
const char XBM_ENDING[] = "}; \n";

// The picture as the module saves it: a PBM as it is when nothing is to be
// done to it; everything else through grey levels, the steps and the rule.
bool makeOneBit(Picture* picture, const ConvertOptions& options, HostBitmap* image,
                std::string* why) {
    if (picture->oneBit && !options.steps.any()) {
        *image = std::move(picture->bits);
        return true;
    }
    if (picture->oneBit && !bitmapToGrey(picture->bits, &picture->grey, why)) return false;
    if (!applySteps(&picture->grey, options.steps, why)) return false;
    return greyToBitmap(picture->grey, options.rule, image, why);
}

} // namespace

ImageFormat loadOutputFormat(const std::string& out, const ConvertOptions& options) {
    if (options.format != ImageFormat::Unknown) return options.format;
    if (out == "-") return ImageFormat::Pbm;
    return formatOfName(out);
}

bool loadFormatWritable(ImageFormat format, const std::string& out, std::string* message) {
    if (format == ImageFormat::Pbm || format == ImageFormat::Png) return true;
    *message = out + ": the output must be .pbm or .png (or name the format with --format)";
    return false;
}

bool convertFromXbm(const XbmModule* module, const std::string& in, const std::string& out,
                    const ConvertOptions& options, std::string* message) {
    const ImageFormat format = loadOutputFormat(out, options);
    if (!loadFormatWritable(format, out, message)) return false;
    std::string name;
    if (!moduleName(in, &name, message)) return false;
    if (outputIsInput(in, out, message)) return false;
    FltFileInfo info;
    int32_t res = queryInfo(module, name, &info);
    if (res != RES_OK) {
        *message = refusal(in, res);
        return false;
    }
    if (interrupted()) {
        *message = interruptedMessage(out);
        return false;
    }
    SafeOutput output;
    if (!safeOutputOpen(out, &output, message)) return false;
#if defined(_WIN32)
    if (output.file == stdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
    RowSink sink = {output.file, nullptr, info.width, false, 0, std::string()};
    if (format == ImageFormat::Png) {
        sink.png = pngWriterStart(output.file, info.width, info.height, &sink.why);
        sink.failed = sink.png == nullptr;
    } else {
        errno = 0;
        sink.failed = !pbmWriteHeader(output.file, info.width, info.height);
        sink.error = errno;
    }
    res = sink.failed
              ? RES_SHORT_WRITE
              : hostLoadRows(module, name.c_str(), info.width, info.height, writeRow, &sink);
    if (sink.png != nullptr) {
        if (res == RES_OK) {
            sink.failed = !pngWriterFinish(sink.png, &sink.why);
        } else {
            pngWriterAbandon(sink.png);
        }
    }
    if (res == RES_OK && !sink.failed) return safeOutputCommit(&output, message);
    safeOutputAbandon(&output);
    if (res == HOST_INTERRUPTED) {
        *message = interruptedMessage(out);
    } else {
        *message = sink.failed ? writingFailed(out, sink) : refusal(in, res);
    }
    return false;
}

bool convertToXbm(const XbmModule* module, const std::string& in, const std::string& out,
                  const ConvertOptions& options, std::string* message, std::string* warnings) {
    // The module is handed a file in a folder beside the output: a name it
    // cannot be handed is refused before anything is read or made.
    std::string checked;
    if (out != "-" && !moduleName(out, &checked, message)) return false;
    if (outputIsInput(in, out, message)) return false;
    FILE* f = in == "-" ? stdin : fopen(in.c_str(), "rb");
    if (f == nullptr) {
        *message = cannotMessage(in, "open the file", errno);
        return false;
    }
#if defined(_WIN32)
    if (f == stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    ImageFormat format = options.format;
    if (format == ImageFormat::Unknown && in != "-") format = formatOfName(in);
    if (format != ImageFormat::Pbm && format != ImageFormat::Pnm && format != ImageFormat::Png)
        format = looksLikePng(f) ? ImageFormat::Png : ImageFormat::Pbm;
    Picture picture;
    std::string error;
    const bool read =
        format == ImageFormat::Png ? pngRead(f, &picture.grey, &error)
                                   : netpbmRead(f, &picture, &error);
    if (f != stdin) fclose(f);
    if (!read) {
        *message =
            in + ": " + (format == ImageFormat::Png ? "cannot read the PNG file: " : "") + error;
        return false;
    }
    HostBitmap image;
    if (!makeOneBit(&picture, options, &image, &error)) {
        *message = in + ": " + error;
        return false;
    }

    // The module takes the names it writes from the file it is handed: a
    // file named as the identifier itself, which holds no full stop.
    const std::string identifier =
        !options.name.empty() ? options.name
        : out != "-"          ? cIdentifierFor(out)
        : in != "-"           ? cIdentifierFor(in)
                              : std::string("image");
    // The module reads any declaration that holds "short" as 16-bit values, so
    // an identifier holding it would not load back as it was saved.
    if (identifier.find("short") != std::string::npos) {
        *warnings += "xbmhost: warning: " + out + ": the name " + identifier +
                     " holds \"short\", which makes readers take 16-bit values; choose "
                     "another with --name\n";
    }
    if (interrupted()) {
        *message = interruptedMessage(out);
        return false;
    }

    SafeOutput output;
    std::string writerPath, name;
    if (!safeStagingBegin(out, identifier, &output, &writerPath, message)) return false;
    if (!moduleName(writerPath, &name, message)) {
        safeStagingAbandon(&output);
        return false;
    }
    HostSaveOptions save = options.save;
    save.stop = interrupted;
    errno = 0;
    const int32_t res = hostSaveImage(module, name.c_str(), image, save);
    // The kernel's file calls leave errno as the system set it when they failed.
    const int fileError = errno;
    if (res != RES_OK) {
        safeStagingAbandon(&output);
        *message = saveRefusal(out, res, fileError);
        return false;
    }
    return safeStagingCommit(&output, XBM_ENDING, fileError, message);
}

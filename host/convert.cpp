/*
 * Converts one picture through the module, from XBM to PBM or PNG and back. A load asks the module
 * for the size, writes the header and lets the module push each row through writeRow straight into
 * the output. A save reads the whole picture first, then has the module write it to a staged
 * output. A failure after the output is opened and before its commit abandons it, and *message
 * says whether the input, the module or the writing was at fault.
 */
#include "convert.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "mapped_input.h"
#include "pbm.h"
#include "result_text.h"
#include "safe_output.h"

namespace {

// A mapped input outlives every return of the conversion that holds it.
struct InputMapping {
    MappedInput* map;
    // Runs for PNG input and failed reads too, so closing must also accept a map that was never
    // filled.
    ~InputMapping() { mappedInputClose(map); }
};

// Rows go straight from the module to the output: the host keeps none.
struct RowSink {
    FILE* out;
    PngWriter* png; // null: PBM
    int32_t width;
    // Set when the host's own writing fails, since the result code alone cannot tell that from a
    // refusal by the module.
    bool failed;
    std::string error;
};

int32_t XBM_CALL writeRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                          int32_t, uint32_t) {
    // The sink's address arrives as a 32-bit number, so the sink must lie where 32 bits can reach
    // it.
    RowSink* sink = reinterpret_cast<RowSink*>(static_cast<uintptr_t>(userData));
    const bool ok = sink->png != nullptr ? pngWriterRow(sink->png, row, &sink->error)
                                         : pbmWriteRow(sink->out, row, sink->width);
    if (!ok) {
        sink->failed = true;
        // The code ends the load; the actual reason waits in the sink for the message.
        return RES_SHORT_WRITE;
    }
    return RES_OK;
}

std::string writingFailed(const std::string& out, ImageFormat format, const std::string& why) {
    std::string line =
        out + ": writing the " + (format == ImageFormat::Png ? "PNG" : "PBM") + " file failed";
    if (!why.empty()) line += " (" + why + ")";
    return line;
}

const char BACKSLASH_NAME[] = ": a name holding a backslash cannot be handed to the module here";

bool looksLikePng(FILE* in) {
    const int c = fgetc(in);
    // Put back so that the reader chosen by this test still starts at the first byte, on a pipe as
    // well. An empty input is not taken for PNG.
    if (c != EOF) ungetc(c, in);
    return c == 0x89;
}

} // namespace

std::string refusal(const std::string& file, int32_t code) {
    return file + ": " + xbmResultName(code) + " (" + xbmResultMeaning(code) + ")";
}

ImageFormat loadOutputFormat(const std::string& out, const ConvertOptions& options) {
    if (options.format != ImageFormat::Unknown) return options.format;
    if (out == "-") return ImageFormat::Pbm;
    return formatOfName(out);
}

bool convertFromXbm(const XbmModule* module, const std::string& in, const std::string& out,
                    const ConvertOptions& options, std::string* message) {
    const ImageFormat format = loadOutputFormat(out, options);
    if (format != ImageFormat::Pbm && format != ImageFormat::Png) {
        *message = out + ": the output must be .pbm or .png (or name the format with --format)";
        return false;
    }
    std::string name;
    if (!moduleFileName(in, &name)) {
        *message = in + BACKSLASH_NAME;
        return false;
    }
    FltFileInfo info;
    memset(&info, 0, sizeof info);
    int32_t position = 0;
    // The size is needed for the header, and asking before the output is opened means a refused
    // file creates none.
    int32_t res = hostQueryInfo(module, name.c_str(), &info, &position);
    if (res != RES_OK) {
        *message = refusal(in, res);
        return false;
    }
    SafeOutput output;
    if (!safeOutputOpen(out, &output)) {
        *message = out + ": cannot create the file";
        return false;
    }
#if defined(_WIN32)
    // In text mode Windows would write each 0x0A byte of the picture as 0x0D 0x0A.
    if (output.file == stdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Widened before multiplying, as the product of two 32-bit values may not fit 32 bits. The
    // header is not counted.
    safeOutputExpect(&output, static_cast<int64_t>(hostRowLength(info.width)) * info.height);
    RowSink sink = {output.file, nullptr, info.width, false, std::string()};
    if (format == ImageFormat::Png) {
        sink.png = pngWriterStart(output.file, info.width, info.height, &sink.error);
        sink.failed = sink.png == nullptr;
    } else {
        sink.failed = !pbmWriteHeader(output.file, info.width, info.height);
    }
    // When the header could not be written the module is not asked for rows; the code stands for
    // the host's failure.
    res = sink.failed
              ? RES_SHORT_WRITE
              : hostLoadRows(module, name.c_str(), info.width, info.height, writeRow, &sink);
    // A writer that was started is ended one way or the other. Finishing can fail as well, which
    // is why failed is set again here.
    if (sink.png != nullptr) {
        if (res == RES_OK) {
            sink.failed = !pngWriterFinish(sink.png, &sink.error);
        } else {
            pngWriterAbandon(sink.png);
        }
    }
    // Both tests are needed: res stays RES_OK when only the end of the PNG could not be written.
    if (res == RES_OK && !sink.failed) {
        output.earlyWriteback = options.sideBySide;
        if (safeOutputCommit(&output)) return true;
        *message = writingFailed(out, format, "");
        return false;
    }
    // A failed write also comes back as a bad res, so failed is asked first; otherwise the message
    // would blame the input.
    safeOutputAbandon(&output);
    *message = sink.failed ? writingFailed(out, format, sink.error) : refusal(in, res);
    return false;
}

bool convertToXbm(const XbmModule* module, const std::string& in, const std::string& out,
                  const ConvertOptions& options, std::string* message, std::string* warnings) {
    if (out == "-") {
        *message = "xbmhost: the module writes XBM to a named file; '-' is not one";
        return false;
    }
    FILE* f = in == "-" ? stdin : fopen(in.c_str(), "rb");
    if (f == nullptr) {
        *message = in + ": cannot open the file";
        return false;
    }
#if defined(_WIN32)
    // Text mode would alter line ends and stop at a 0x1A byte within the picture.
    if (f == stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    ImageFormat format = options.format;
    if (format == ImageFormat::Unknown && in != "-") format = formatOfName(in);
    // Reached for a format that is unknown or names neither kind, including input from a pipe. A
    // name ending in .png is believed without looking at the first byte.
    if (format != ImageFormat::Pbm && format != ImageFormat::Png)
        format = looksLikePng(f) ? ImageFormat::Png : ImageFormat::Pbm;
    HostBitmap image;
    std::string error;
    MappedInput map;
    // Closes the mapping only when the function returns, after the module has been given the image
    // and the check for shrinking has run.
    const InputMapping unmapAtEnd = {&map};
    const bool read = format == ImageFormat::Png ? pngRead(f, options.threshold, &image, &error)
                                                 : pbmRead(f, &image, &error, &map);
    // Standard input belongs to the process and stays open.
    if (f != stdin) fclose(f);
    if (!read) {
        *message =
            in + ": " + (format == ImageFormat::Png ? "cannot read the PNG file: " : "") + error;
        return false;
    }

    // The module reads any declaration that holds "short" as 16-bit values, so
    // an identifier holding it would not load back as it was saved.
    const std::string identifier = xbmIdentifierOf(out);
    // A plain substring search, so shortcut.xbm, with the identifier shortcut_xbm, is warned about
    // too.
    if (identifier.find("short") != std::string::npos) {
        *warnings +=
            "xbmhost: warning: " + out + ": a name holding \"short\" loads back as 16-bit values\n";
    }
    if (!isCIdentifier(identifier)) {
        *warnings += "xbmhost: warning: " + out + ": the names written (" + identifier +
                     "_width, ...) are not C names; other XBM readers may refuse them\n";
    }

    SafeOutput output;
    // From here on, each early return ahead of the commit has to abandon the staging first.
    if (!safeStagingBegin(out, &output)) {
        *message = out + ": cannot create the file";
        return false;
    }
    std::string name;
    if (!moduleFileName(out, &name)) {
        safeStagingAbandon(&output);
        *message = out + BACKSLASH_NAME;
        return false;
    }
    // The module is handed the final name because it derives the identifiers from it, so the
    // staging has to know that name before the save begins.
    if (!safeStagingRedirect(&output, name)) {
        safeStagingAbandon(&output);
        *message = out + ": cannot create the file";
        return false;
    }
    const int32_t res = hostSaveImage(module, name.c_str(), image, options.save);
    if (res != RES_OK) {
        safeStagingAbandon(&output);
        *message = refusal(out, res);
        return false;
    }
    // Has to follow the save, since the input can shrink at any time until then, and precede the
    // commit, so that an existing output is not replaced by a damaged picture.
    if (!mappedInputIntact(&map)) {
        safeStagingAbandon(&output);
        *message = in + ": the file shrank while it was read; " + out + " is left as it was";
        return false;
    }
    output.earlyWriteback = options.sideBySide;
    if (!safeStagingCommit(&output)) {
        *message = out + ": cannot replace the file";
        return false;
    }
    return true;
}

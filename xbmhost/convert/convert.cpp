#include "convert/convert.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "base/module_calls.h"
#include "convert/temporary_file.h"
#include "formats/netpbm.h"
#include "formats/picture_read.h"
#include "output/flash_text.h"
#include "output/staging_folder.h"
#include "output/stream_output.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "result_text.h"

namespace {

// An output that is one of the inputs would be destroyed by its own conversion.
bool outputIsInput(const std::string& in, const std::string& out, std::string* message) {
    if (in == "-" || out == "-" || !sameFile(in, out)) return false;
    *message = out + ": is the input file; " + "name another output";
    return true;
}

// The module's reasons, with the system's words where a file call failed.
std::string saveRefusal(const StagingFolder& staging, int32_t res, const SystemError& error) {
    if (res == HOST_INTERRUPTED) return interruptedMessage(staging.target);
    if (res == RES_OPEN_FAILED && failed(error))
        return stagingFailure(staging, "create the file", error);
    if (res == RES_SHORT_WRITE && failed(error))
        return stagingFailure(staging, "write the file", error);
    return refusal(staging.target, res);
}

// The module's text ends with the array's closing "}; \n" once it has a row.
// A kernel that holds the last bytes for the file until the module closes it
// can only report their failure to krnClose, whose answer the module does not
// use; a file that lacks this ending was not written whole.
const char XBM_ENDING[] = "}; \n";

} // namespace

ImageFormat loadOutputFormat(const std::string& out, const ConvertOptions& options) {
    if (options.format != ImageFormat::Unknown) return options.format;
    if (out == "-") return ImageFormat::Pbm;
    return formatOfName(out);
}

bool loadFormatWritable(ImageFormat format, const std::string& out, std::string* message) {
    if (format != ImageFormat::Pbm && format != ImageFormat::Png) {
        *message = out + ": the output must be .pbm or .png (or name the format with --format)";
        return false;
    }
    return true;
}

bool extensionAgrees(const std::string& out, ImageFormat written, std::string* message) {
    const ImageFormat named = formatOfName(out);
    if (out == "-" || named == ImageFormat::Unknown || named == written) return true;
    const std::string extension = out.substr(out.rfind('.'));
    *message = out + ": " + extension + " is another format's extension, and this writes " +
               formatTitle(written) + " (give the output " + formatExtension(written) + ")";
    return false;
}

namespace {

// in is the file read, which messages call label.
bool fromXbmFile(const XbmModule* module, const std::string& in, const std::string& label,
                 const std::string& out, const ConvertOptions& options, std::string* message) {
    const ImageFormat format = loadOutputFormat(out, options);
    if (!loadFormatWritable(format, out, message)) return false;
    std::string name;
    if (!moduleName(in, &name, message)) return false;
    if (!options.outputsChecked && outputIsInput(in, out, message)) return false;
    FltFileInfo info;
    int32_t res = queryInfo(module, name, &info);
    if (res != RES_OK) {
        // The module says only that it could not open or read the file; the
        // system says why, asked after the fact so that a file that opens
        // costs no second opening.
        if ((res == RES_OPEN_FAILED || res == RES_READ_FAILED) && !interrupted() &&
            !xbmInputReadable(in, message))
            return false;
        *message = refusal(label, res);
        return false;
    }
    if (interrupted()) {
        *message = interruptedMessage(out);
        return false;
    }
    StreamOutput output;
    if (!streamOutputOpen(out, &output, message)) return false;
    if (xbmWritePicture(module, name, info, format, output.file, label, out, message))
        return streamOutputCommit(&output, message);
    streamOutputAbandon(&output);
    return false;
}

bool fromXbm(const XbmModule* module, const std::string& in, const std::string& out,
             const ConvertOptions& options, std::string* message) {
    if (in != "-") return fromXbmFile(module, in, in, out, options, message);
    // Refused before standard input is read.
    if (!loadFormatWritable(loadOutputFormat(out, options), out, message)) return false;
    TemporaryFile staged;
    if (!stageStandardInput(&staged, message)) return false;
    return fromXbmFile(module, staged.path, inputLabel(in), out, options, message);
}

bool toXbm(const XbmModule* module, const std::string& in, const std::string& out,
           const ConvertOptions& options, std::string* message, std::string* warnings) {
    // The module is handed a file in a folder beside the output: a name it
    // cannot be handed is refused before anything is read or made.
    std::string checked;
    if (out != "-" && !moduleName(out, &checked, message)) return false;
    if (!options.outputsChecked && outputIsInput(in, out, message)) return false;
    if (!extensionAgrees(out, ImageFormat::Xbm, message)) return false;
    FILE* f = stdin;
    if (in == "-") {
        binaryMode(stdin);
    } else {
        const SystemError e = openStream(in, "rb", &f);
        if (failed(e)) {
            *message = cannotMessage(in, "open the file", e);
            return false;
        }
    }
    Picture picture;
    const bool read = pictureReadFor(f, in, options, &picture, message, warnings);
    if (f != stdin) fclose(f);
    if (!read) return false;
    HostBitmap image;
    std::string error;
    if (!pictureToBits(&picture, options, &image, &error)) {
        *message = in + ": " + error;
        return false;
    }

    // The module takes the names it writes from the file it is handed: a
    // file named as the identifier itself, which holds no full stop.
    const std::string identifier = xbmIdentifier(options, in, out);
    if (interrupted()) {
        *message = interruptedMessage(out);
        return false;
    }

    StagingFolder staging;
    std::string writerPath, name;
    if (!stagingFolderBegin(out, identifier, &staging, &writerPath, message)) return false;
    if (!moduleName(writerPath, &name, message)) return false;
    HostSaveOptions save = options.save;
    save.stop = interrupted;
    errno = 0;
    const int32_t res = hostSaveImage(module, name.c_str(), image, save);
    // The kernel's file calls leave errno as the system set it when they
    // failed (velkor32.h): it is taken at once, the one place errno crosses
    // the module.
    const SystemError fileError = errno != 0 ? lastErrnoError() : SystemError();
    if (res != RES_OK) {
        *message = saveRefusal(staging, res, fileError);
        return false;
    }
    const SystemError flavourError =
        options.progmem ? flashFlavourFile(staging.file) : SystemError();
    if (failed(flavourError)) {
        *message = stagingFailure(staging, "write the file", flavourError);
        return false;
    }
    return stagingFolderCommit(&staging, XBM_ENDING, fileError, message);
}

} // namespace

// A conversion that failed while a stop was asked for was interrupted, however
// its last call failed (a read or write that the signal ended among them).
bool convertFromXbm(const XbmModule* module, const std::string& in, const std::string& out,
                    const ConvertOptions& options, std::string* message) {
    if (fromXbm(module, in, out, options, message)) return true;
    if (interrupted()) *message = interruptedMessage(out);
    return false;
}

bool convertToXbm(const XbmModule* module, const std::string& in, const std::string& out,
                  const ConvertOptions& options, std::string* message, std::string* warnings) {
    if (toXbm(module, in, out, options, message, warnings)) return true;
    if (interrupted()) *message = interruptedMessage(out);
    return false;
}

namespace {

// A message about a staged file names what it stands for.
std::string renamed(std::string message, const std::string& from, const std::string& to) {
    if (from == to) return message;
    for (size_t at = message.find(from); at != std::string::npos;
         at = message.find(from, at + to.size()))
        message.replace(at, from.size(), to);
    return message;
}

bool readsAsXbm(const XbmModule* module, const std::string& path) {
    std::string name, message;
    if (!moduleName(path, &name, &message) || failed(checkReadable(path))) return false;
    FltFileInfo info;
    return queryInfo(module, name, &info) == RES_OK;
}

} // namespace

bool inputFileOpen(const XbmModule* module, const std::string& in, OpenedInput* input,
                   std::string* message) {
    input->label = inputLabel(in);
    input->path = in;
    // What can be read only once is staged: the module's look at it, and then
    // a reader's, each read it from the start.
    FileKind kind = FileKind::Regular;
    if (in != "-" && formatOfName(in) != ImageFormat::Xbm) fileKindOf(in, true, &kind);
    if (in == "-" || kind == FileKind::Other) {
        if (!stageInput(in, &input->staged, message)) return false;
        input->path = input->staged.path;
    }
    input->xbm = formatOfName(in) == ImageFormat::Xbm || readsAsXbm(module, input->path);
    return true;
}

bool loadInput(const XbmModule* module, const OpenedInput& in, const std::string& out,
               const ConvertOptions& options, std::string* message) {
    if (fromXbmFile(module, in.path, in.label, out, options, message)) return true;
    if (interrupted()) *message = interruptedMessage(out);
    return false;
}

bool stageAsXbm(const XbmModule* module, const OpenedInput& in, const ConvertOptions& options,
                TemporaryFile* xbm, std::string* message, std::string* warnings) {
    if (!temporaryFileBegin("picture.xbm", in.label, xbm, message)) return false;
    if (toXbm(module, in.path, xbm->path, options, message, warnings)) return true;
    *message = interrupted() ? in.label + ": interrupted"
                             : renamed(renamed(*message, xbm->path, "the staged XBM"), in.path,
                                       in.label);
    temporaryFileRemove(xbm);
    return false;
}

bool convertThroughXbm(const XbmModule* module, const OpenedInput& in, const std::string& out,
                       const ConvertOptions& options, std::string* message,
                       std::string* warnings) {
    ConvertOptions load;
    load.format = out == "-" ? ImageFormat::Pbm : formatOfName(out);
    if (!loadFormatWritable(load.format, out, message)) return false;
    std::string checked;
    if (out != "-" && !moduleName(out, &checked, message)) return false;
    if (outputIsInput(in.path, out, message)) return false;
    TemporaryFile xbm;
    if (!stageAsXbm(module, in, options, &xbm, message, warnings)) {
        if (interrupted()) *message = interruptedMessage(out);
        return false;
    }
    if (fromXbmFile(module, xbm.path, in.label, out, load, message)) return true;
    if (interrupted()) *message = interruptedMessage(out);
    return false;
}

#include "convert/convert.h"

#include <errno.h>
#include <stdio.h>

#include <exception>
#include <new>

#include "base/module_calls.h"
#include "convert/picture_bits.h"
#include "formats/picture_read.h"
#include "formats/netpbm.h"
#include "output/staging_folder.h"
#include "output/stream_output.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace {

// An output that is one of the inputs would be destroyed by its own conversion.
bool outputIsInput(const std::string& in, const std::string& out, std::string* message) {
    if (in == "-" || out == "-" || !sameFile(in, out)) return false;
    *message = out + ": is the input file; " + "name another output";
    return true;
}

// False with *message when out's extension names a format other than the one
// written ("out.png" for an XBM); an extension that names no format we know
// (".h", none at all) is the user's choice.
bool extensionAgrees(const std::string& out, ImageFormat written, std::string* message) {
    const ImageFormat named = formatOfName(out);
    if (out == "-" || named == ImageFormat::Unknown || named == written) return true;
    const std::string extension = out.substr(out.rfind('.'));
    *message = out + ": " + extension + " is another format's extension, and this writes " +
               formatTitle(written) + " (give the output " + formatExtension(written) + ")";
    return false;
}

// The module's text ends with the array's closing "}; \n" once it has a row.
// A kernel that holds the last bytes for the file until the module closes it
// can only report their failure to krnClose, whose answer the module does not
// use; a file that lacks this ending was not written whole.
const char XBM_ENDING[] = "}; \n";

// Closes a stream the conversion opened, on every path.
struct StreamOwner {
    FILE* f;
    ~StreamOwner() {
        if (f != nullptr && f != stdin) fclose(f);
    }
};

// The rows of the XBM file path (a file, never "-") written to out as a
// picture.
bool loadXbm(const XbmModule* module, const std::string& path, const std::string& label,
             const std::string& out, const ConvertOptions& options, std::string* message) {
    const ImageFormat format = loadOutputFormat(out, options);
    if (!loadFormatWritable(format, out, message)) return false;
    std::string name;
    if (!moduleName(path, &name, message)) return false;
    if (!options.outputsChecked && outputIsInput(path, out, message)) return false;
    FltFileInfo info;
    const int32_t res = queryInfo(module, name, &info);
    if (res != RES_OK) {
        // The module says only that it could not open or read the file; the
        // system says why, asked after the fact so that a file that opens
        // costs no second opening.
        if ((res == RES_OPEN_FAILED || res == RES_READ_FAILED) && !interrupted() &&
            !xbmInputReadable(path, message))
            return false;
        *message = refusal(label, res);
        return false;
    }
    if (interrupted()) return false;
    StreamOutput output;
    if (!streamOutputOpen(out, &output, message)) return false;
    bool ofOutput = false;
    std::string why;
    if (xbmWritePicture(module, name, info, format, output.file, &ofOutput, &why))
        return streamOutputCommit(&output, message);
    streamOutputAbandon(&output);
    *message = (ofOutput ? out : label) + ": " + why;
    return false;
}

// The picture in holds ("-": standard input) made 1-bit with the options.
bool pictureBitsOf(const std::string& in, const std::string& label, const ConvertOptions& options,
                   HostBitmap* bits, std::string* message, std::string* warnings) {
    FILE* f = stdin;
    if (in == "-") {
        binaryMode(stdin);
    } else {
        const SystemError e = openStream(in, "rb", &f);
        if (failed(e)) {
            *message = cannotMessage(label, "open the file", e);
            return false;
        }
    }
    const StreamOwner owner{f};
    ByteSource source;
    sourceOfFile(&source, f);
    HeldPicture held;
    heldPictureOfStream(&held, &source, in);
    std::string why;
    const bool ok = heldPictureBits(&held, options, nullptr, bits, &why);
    const std::string& notes = held.notes;
    for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
        *warnings += "xbmhost: warning: " + label + ": " + notes.substr(at, end + 1 - at);
    if (ok) return true;
    // A folder opens, and then cannot be read: it says what it is.
    FileKind kind = FileKind::Other;
    if (sourceFailed(&source) && why == UNREADABLE_REASON && in != "-" &&
        !failed(fileKindOf(in, true, &kind)) && kind == FileKind::Folder)
        why = "is a folder, not a picture";
    *message = label + ": " + why;
    return false;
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

// The module's save of bits into the file the kernel knows as name. *error
// gets what the kernel's failed file call left in errno (velkor32.h), taken
// at once: the one place errno crosses the module.
int32_t saveBits(const XbmModule* module, const std::string& name, const HostBitmap& bits,
                 const ConvertOptions& options, SystemError* error) {
    HostSaveOptions save = options.save;
    save.stop = interrupted;
    errno = 0;
    const int32_t res = hostSaveImage(module, name.c_str(), bits, save);
    *error = errno != 0 ? lastErrnoError() : SystemError();
    return res;
}

bool pictureToXbm(const XbmModule* module, const std::string& in, const std::string& label,
                  const std::string& out, const ConvertOptions& options, std::string* message,
                  std::string* warnings) {
    // The module is handed a file in a folder beside the output: a name it
    // cannot be handed is refused before anything is read or made.
    std::string name;
    if (out != "-" && !moduleName(out, &name, message)) return false;
    if (!options.outputsChecked && outputIsInput(in, out, message)) return false;
    if (!extensionAgrees(out, ImageFormat::Xbm, message)) return false;
    HostBitmap bits;
    if (!pictureBitsOf(in, label, options, &bits, message, warnings)) return false;
    if (interrupted()) return false;
    // The module takes the names it writes from the file it is handed: a
    // file named as the identifier itself, which holds no full stop.
    StagingFolder staging;
    std::string writerPath;
    if (!stagingFolderBegin(out, xbmIdentifier(options, in, out), &staging, &writerPath, message))
        return false;
    if (!moduleName(writerPath, &name, message)) return false;
    SystemError fileError;
    const int32_t res = saveBits(module, name, bits, options, &fileError);
    if (res != RES_OK) {
        *message = saveRefusal(staging, res, fileError);
        return false;
    }
    return stagingFolderCommit(&staging, XBM_ENDING, fileError, message);
}

// What messages call the XBM a picture is made into on its way.
const char STAGED_XBM[] = "the staged XBM";

// The XBM is written straight into its private folder, where no one else
// looks: it is read back at once, by this process alone.
bool stageBits(const XbmModule* module, const HostBitmap& bits, const std::string& label,
               const ConvertOptions& options, TemporaryFile* xbm, std::string* message) {
    // Named as the identifier the module writes, with no full stop.
    if (!temporaryFileBegin("picture", label, xbm, message)) return false;
    std::string name;
    if (!moduleName(xbm->path, &name, message)) return false;
    SystemError fileError;
    const int32_t res = saveBits(module, name, bits, options, &fileError);
    char tail[sizeof XBM_ENDING] = {};
    size_t got = 0;
    if (res == RES_OK) {
        const SystemError e = readTail(xbm->path, sizeof XBM_ENDING - 1, false, tail, &got);
        if (!failed(e) && got == sizeof XBM_ENDING - 1 &&
            std::string(tail, got) == XBM_ENDING)
            return true;
        *message = cannotMessage(STAGED_XBM, "write the file",
                                 failed(e) ? e : failed(fileError) ? fileError : errnoError(EIO));
    } else if (res == HOST_INTERRUPTED) {
        *message = label + ": interrupted";
    } else if ((res == RES_OPEN_FAILED || res == RES_SHORT_WRITE) && failed(fileError)) {
        *message = cannotMessage(
            STAGED_XBM, res == RES_OPEN_FAILED ? "create the file" : "write the file", fileError);
    } else {
        *message = refusal(STAGED_XBM, res);
    }
    temporaryFileRemove(xbm);
    return false;
}

bool pictureThroughXbm(const XbmModule* module, const std::string& in, const std::string& label,
                       const std::string& out, const ConvertOptions& options, std::string* message,
                       std::string* warnings) {
    ConvertOptions load;
    load.format = out == "-" ? ImageFormat::Pbm : formatOfName(out);
    if (!loadFormatWritable(load.format, out, message)) return false;
    std::string checked;
    if (out != "-" && !moduleName(out, &checked, message)) return false;
    if (outputIsInput(in, out, message)) return false;
    HostBitmap bits;
    if (!pictureBitsOf(in, label, options, &bits, message, warnings)) return false;
    if (interrupted()) return false;
    TemporaryFile xbm;
    if (!stageBits(module, bits, label, options, &xbm, message)) return false;
    bits = HostBitmap();
    load.outputsChecked = true;
    return loadXbm(module, xbm.path, label, out, load, message);
}

bool convert(const XbmModule* module, Conversion conversion, const std::string& in,
             const std::string& label, const std::string& out, const ConvertOptions& options,
             std::string* message, std::string* warnings) {
    switch (conversion) {
    case Conversion::Save:
        return pictureToXbm(module, in, label, out, options, message, warnings);
    case Conversion::Through:
        return pictureThroughXbm(module, in, label, out, options, message, warnings);
    case Conversion::Load:
        break;
    }
    if (in != "-") return loadXbm(module, in, label, out, options, message);
    // The module reads only named files: standard input is staged, after
    // what can be refused without it.
    if (!loadFormatWritable(loadOutputFormat(out, options), out, message)) return false;
    TemporaryFile staged;
    if (!stageStandardInput(&staged, message)) return false;
    return loadXbm(module, staged.path, label, out, options, message);
}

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

// A conversion that failed while a stop was asked for was interrupted, however
// its last call failed (a read or write that the signal ended among them).
bool convertFile(const XbmModule* module, Conversion conversion, const std::string& in,
                 const std::string& label, const std::string& out, const ConvertOptions& options,
                 std::string* message, std::string* warnings) {
    try {
        if (convert(module, conversion, in, label, out, options, message, warnings)) return true;
        if (interrupted()) *message = interruptedMessage(out);
    } catch (const std::bad_alloc&) {
        *message = label + ": not enough memory to convert the file";
    } catch (const std::exception& e) {
        *message = label + ": cannot be converted (" + e.what() + ")";
    }
    if (message->empty()) *message = label + ": refused";
    return false;
}

namespace {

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

bool pictureAsXbm(const XbmModule* module, const OpenedInput& in, const ConvertOptions& options,
                  TemporaryFile* xbm, std::string* message, std::string* warnings) {
    HostBitmap bits;
    if (!pictureBitsOf(in.path, in.label, options, &bits, message, warnings)) return false;
    if (interrupted()) {
        *message = in.label + ": interrupted";
        return false;
    }
    return stageBits(module, bits, in.label, options, xbm, message);
}

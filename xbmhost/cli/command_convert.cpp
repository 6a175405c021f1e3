// load, save and convert: one file, or a batch into an output folder.
#include <stdio.h>

#include <string>
#include <vector>

#include "batch/batch.h"
#include "cli/commands.h"
#include "convert/convert.h"

namespace {

// Which way convert goes: to XBM when the output is one; otherwise the input
// decides once it is open (see convertToPicture). A batch goes from XBM when
// its inputs all are, to XBM when none is.
int chooseDirection(const CommandLine& line, bool* toXbm) {
    const auto isXbm = [](const std::string& name) {
        return formatOfName(name) == ImageFormat::Xbm;
    };
    const std::vector<std::string>& files = line.files;
    if (line.batch) {
        size_t xbm = 0;
        for (const std::string& f : files)
            xbm += isXbm(f) ? 1 : 0;
        if (xbm != 0 && xbm != files.size())
            return usageError("convert", "a batch converts XBM files or other pictures, not both");
        *toXbm = xbm == 0;
    } else if (files.size() == 2) {
        *toXbm = isXbm(files[1]);
        return 0;
    } else {
        return usageError("convert", "convert needs an input and an output file");
    }
    if (!*toXbm && !line.toXbmOnly.empty()) {
        return usageError("convert", (line.toXbmOnly + " applies when writing XBM, and " +
                                      "this converts from XBM").c_str());
    }
    if (!*toXbm && line.convert.format == ImageFormat::Pnm)
        return usageError("convert", "--format is pbm or png for an XBM made into a picture");
    return 0;
}

// convert IN OUT into a picture: an XBM input is loaded, any other picture
// is made into OUT through a staged XBM, with the steps and rule of a save.
int convertToPicture(const XbmModule* module, const CommandLine& line) {
    const std::string& out = line.files[1];
    std::string message, warnings;
    // Refused before standard input is read: without --format, the output's
    // extension names its format either way.
    if (line.convert.format == ImageFormat::Unknown &&
        !loadFormatWritable(loadOutputFormat(out, line.convert), out, &message))
        return usageError("convert", message.c_str());
    OpenedInput input;
    bool ok = inputFileOpen(module, line.files[0], &input, &message);
    if (ok && input.xbm) {
        if (!line.toXbmOnly.empty()) {
            return usageError("convert", (line.toXbmOnly + " applies when writing XBM, and " +
                                          input.label + " is an XBM file").c_str());
        }
        if (line.convert.format == ImageFormat::Pnm)
            return usageError("convert", "--format is pbm or png for an XBM made into a picture");
        if (!loadFormatWritable(loadOutputFormat(out, line.convert), out, &message))
            return usageError("convert", message.c_str());
    } else if (ok && !line.convert.name.empty()) {
        return usageError("convert", "--name names an XBM's arrays, and this writes a picture");
    }
    if (ok) {
        ok = convertFile(module, input.xbm ? Conversion::Load : Conversion::Through, input.path,
                         input.label, out, line.convert, &message, &warnings);
    }
    if (!line.quiet) fputs(warnings.c_str(), stderr);
    if (ok) return 0;
    fprintf(stderr, "%s\n", message.c_str());
    return EXIT_REFUSED;
}

} // namespace

int commandConvert(const XbmModule* module, const CommandLine& line) {
    const char* command = commandName(line.command);
    bool toXbm = line.command == Command::Save;
    if (line.command == Command::Convert) {
        if (int status = chooseDirection(line, &toXbm)) return status;
    }
    if (line.batch) {
        if (line.files.empty()) return usageError(command, "--out-dir needs at least one file");
        if (!line.convert.name.empty() && line.files.size() > 1)
            return usageError(command, "--name names one output, and a batch writes many");
        Batch batch;
        batch.module = module;
        batch.toXbm = toXbm;
        batch.options = line.convert;
        batch.outDir = line.outDir;
        batch.threads = line.threads;
        batch.quiet = line.quiet;
        batch.inputs = line.files;
        return runBatch(batch);
    }
    if (line.files.size() != 2) {
        return usageError(command, toXbm ? "save needs one picture and one output XBM file"
                                         : "load needs an XBM file and an output file");
    }
    if (line.threads > 0) return usageError(command, "-j applies to a batch (--out-dir)");
    if (line.command == Command::Convert && !toXbm) return convertToPicture(module, line);
    const std::string& in = line.files[0];
    const std::string& out = line.files[1];
    std::string message, warnings;
    if (!toXbm && !loadFormatWritable(loadOutputFormat(out, line.convert), out, &message))
        return usageError(command, message.c_str());
    const bool ok = convertFile(module, toXbm ? Conversion::Save : Conversion::Load, in,
                                inputLabel(in), out, line.convert, &message, &warnings);
    if (!line.quiet) fputs(warnings.c_str(), stderr);
    if (ok) return 0;
    fprintf(stderr, "%s\n", message.c_str());
    return EXIT_REFUSED;
}

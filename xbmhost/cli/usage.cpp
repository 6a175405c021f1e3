/*
 * Holds the help text as constant strings and writes it, along with the one-line complaint for a
 * wrong command line. Help goes to the stream the caller passes, picked by command name from a
 * table, with a shared passage on batches added for the commands that work on many files.
 * Complaints go to standard error and point the user back to that same help, so the two functions
 * rely on the same command names. Nothing here changes state, so either function can be called at
 * any point, before a module is loaded too.
 */
#include <stdio.h>
#include <string.h>

#include "cli/commands.h"

namespace {

// Printed when no command is named. The literals join into one string, so each line carries its
// own \n and a comma between them would not compile. Exit statuses and command names are typed out
// by hand here: changing an EXIT_ constant or adding a command does not change this text. On the
// module's path, openModule lets --module win over XBMFILTER_MODULE, and looks beside the program
// when the path is still empty.
const char OVERVIEW[] =
    "usage: xbmhost [--module PATH] COMMAND ARGS...\n"
    "       xbmhost --version         the versions of this program and of the module\n"
    "                                 it loads, and the module's path\n"
    "\n"
    "  convert IN OUT            a PNG, JPEG, GIF, BMP or netpbm picture into an XBM file\n"
    "                            (OUT.xbm), or an XBM file into a PNG or PBM picture,\n"
    "                            or a picture into the PNG or PBM its XBM would be\n"
    "  convert --out-dir DIR IN...\n"
    "                            many files into DIR at once\n"
    "  show FILE                 look at an XBM file, or a picture as it would be\n"
    "                            saved, in the terminal\n"
    "  info [--json] FILE...     the size of each XBM file, the kind and size of a\n"
    "                            picture, or why a file is refused\n"
    "  save IN OUT.xbm           convert, always into XBM (with --out-dir: many)\n"
    "  load FILE.xbm OUT         convert, always from XBM (with --out-dir: many)\n"
    "  help [COMMAND]            this text, or one command's usage and options\n"
    "\n"
    "Every command takes its options as --opt VALUE or --opt=VALUE, before or after\n"
    "the files; -- ends them. An option given twice is refused, and so is one the\n"
    "command does not take. -h or --help after a command prints its options; -q or\n"
    "--quiet after any command silences its warnings.\n"
    "\n"
    "An output appears under its name only when complete; until then it is\n"
    "written beside it as .NAME.xbmhost-tmp-PID. Ctrl-C stops cleanly (status 130).\n"
    "The module is libxbmfilter.so (xbmfilter.dll on Windows) beside this program\n"
    "or in the installed tree's module folder, or the path in --module or in the\n"
    "XBMFILTER_MODULE environment setting.\n"
    "Exit status: 0 success, 1 the module or the input refused a file, 2 usage,\n"
    "3 the module cannot be found or loaded.\n";

// Kept once and printed after the command's own text, so the wording on --out-dir and -j cannot
// drift apart between load, convert and save. It follows with no blank line between, as a
// continuation of the option list above it.
const char BATCH[] =
    "Options take their value as --opt VALUE or --opt=VALUE; -- ends the options.\n"
    "  --out-dir DIR       convert every file given into DIR (made if missing), each\n"
    "                      named after its input with the new extension; inputs of\n"
    "                      one base name from different folders become NAME,\n"
    "                      NAME-2, NAME-3, ... in the order given\n"
    "  -j N                N files at a time (default: the cores this process may use)\n"
    "A batch ends with a summary on standard error: how many files were converted,\n"
    "and each refused file with the reason; the exit status is 1 if any was refused.\n"
    "On a terminal a progress line shows while a batch runs longer than half a second.\n";

// One command's help.
struct CommandUsage {
    // Matched byte for byte, case included, against the name typed after help or the one
    // commandName gives, so it must be spelt exactly as there.
    const char* name;
    // The whole text, from its "usage:" line to a final newline. Without that newline the first
    // line of BATCH, or the shell's prompt, would run on from the last option.
    const char* text;
    // True for a command whose usage offers --out-dir DIR; BATCH is then printed too.
    bool batch;
};

// The order has no effect on lookup, which goes by name; of two entries with one name the first
// would win. A new command needs an entry here, a line in OVERVIEW, a Command value with its name,
// and a case in run(), whose default hands anything unlisted to commandConvert. Some texts send
// the reader to another entry ('xbmhost help save' from convert and show), so renaming one means
// changing those as well.
const CommandUsage COMMANDS[] = {
    {"info",
     "usage: xbmhost info [--json] FILE...\n"
     "\n"
     "Asks the module whether each file is an XBM image, and how large. A picture\n"
     "xbmhost reads is named with its kind and size (photo.jpg: a JPEG picture,\n"
     "4000 x 3000, not an XBM file); a kind it does not read is named as such.\n"
     "  --json              one JSON object per file, in an array: name, width,\n"
     "                      height, bitsPerPixel and imageSize, or result, code and\n"
     "                      meaning when the module refuses it; for a picture,\n"
     "                      name, kind, width and height\n"
     "  -q, --quiet         no warnings\n",
     false},
    {"load",
     "usage: xbmhost load [OPTIONS] FILE.xbm OUT\n"
     "       xbmhost load [OPTIONS] --out-dir DIR FILE.xbm...\n"
     "\n"
     "Decodes XBM files through the module to PBM (raw P4) or PNG (1-bit, black ink\n"
     "on white).\n"
     "  --format pbm|png    the output format; by default OUT's extension (.pbm or\n"
     "                      .png) says, and a batch writes PBM. FILE '-' is standard\n"
     "                      input, OUT '-' standard output, PBM unless --format says\n"
     "                      otherwise\n"
     "  -q, --quiet         no warnings\n",
     true},
    {"convert",
     "usage: xbmhost convert [OPTIONS] IN OUT\n"
     "       xbmhost convert [OPTIONS] --out-dir DIR IN...\n"
     "\n"
     "Converts as the files say: into XBM when OUT ends in .xbm, from XBM when\n"
     "IN is one (or, for IN '-', holds one). Any other picture into a PNG or PBM OUT\n"
     "is made through the module: saved as an XBM with save's options, then loaded,\n"
     "so OUT holds exactly the pixels the XBM would. A batch converts XBM files into\n"
     "PBM (or --format png), or other pictures into XBM (or with --format png or pbm\n"
     "into the pictures their XBMs would be). It takes the options of save and of\n"
     "load (see 'xbmhost help save' and 'xbmhost help load'), but for --format:\n"
     "  --format F          what OUT is, whatever its name: xbm an XBM file of a\n"
     "                      picture (convert --format xbm logo.png logo.h), pbm or\n"
     "                      png a picture (OUT '-': standard output)\n",
     true},
    {"save",
     "usage: xbmhost save [OPTIONS] IN OUT.xbm\n"
     "       xbmhost save [OPTIONS] --out-dir DIR IN...\n"
     "\n"
     "Makes an XBM file of a PNG, JPEG, GIF, BMP, PBM, PGM, PPM or PAM picture. The\n"
     "names in the file are C names made of OUT's base name: out/my-icon.xbm holds\n"
     "my_icon_width, my_icon_height and my_icon_bits; a name never holds \"short\",\n"
     "which readers take for 16-bit values: keyboard-shortcuts.xbm holds\n"
     "keyboard_shrtcuts_bits.\n"
     "  --name ID           the names are ID_width, ID_height and ID_bits\n"
     "  --format F          read IN as this format (png, pbm, pgm, ppm or pam); by\n"
     "                      default its first bytes say. IN '-' is standard\n"
     "                      input, OUT '-' standard output\n"
     "What is done to the picture, in this order:\n"
     "  --keep-orientation  leave a JPEG or PNG as stored; by default it is turned\n"
     "                      as its EXIF orientation says it is shown, as browsers do\n"
     "  --background COLOUR white (the default), black or #rrggbb: what transparent\n"
     "                      pixels become, and the bars --resize WxH leaves\n"
     "  --rotate 90|180|270 turn it clockwise\n"
     "  --flip h|v          mirror it left for right (h) or upside down (v)\n"
     "  --resize WxH        fit it inside W x H, keeping its shape, centred on bars\n"
     "                      of the background; WxH! exactly W x H; Wx or xH one side,\n"
     "                      the other in step; the picture's own size copies it\n"
     "  --gamma G           0.1 to 10: each grey level L becomes 255 (L/255)^(1/G);\n"
     "                      above 1 lightens the mid-greys, below 1 darkens them\n"
     "  --dither METHOD     floyd-steinberg, atkinson or ordered: shades of grey as\n"
     "                      patterns of black dots; none (the default): a threshold\n"
     "  --threshold N|auto  without dithering, pixels darker than N (0-255, default\n"
     "                      128) are black; auto picks N from the picture's own\n"
     "                      pixels, not the bars (Otsu)\n"
     "  --invert            swap black and white. A set bit is black on paper but\n"
     "                      lit on a display (drawXBM, drawXBitmap): for a display\n"
     "                      give --invert --background black\n"
     "A PBM is saved as it is unless turned, mirrored or resized.\n"
     "  --descending        write the rows from the bottom up: the picture upside\n"
     "                      down\n"
     "  --progmem           declare the array for flash: static const unsigned char\n"
     "                      NAME_bits[] PROGMEM, as AVR's drawXBitmap and drawXBMP\n"
     "                      read it\n"
     "  -q, --quiet         no warnings\n",
     true},
    {"show",
     "usage: xbmhost show [--ascii] [--columns N] [STEPS] FILE\n"
     "\n"
     "Previews an XBM file in the terminal with half-block characters; any other\n"
     "picture as save would make it, with save's steps and rule: --keep-orientation,\n"
     "--rotate, --flip, --resize, --dither, --threshold, --background, --gamma and\n"
     "--invert (see 'xbmhost help save').\n"
     "FILE '-' is standard input.\n"
     "  --ascii             plain ASCII characters instead\n"
     "  --columns N         at most N characters a line (default: the terminal's)\n"
     "  -q, --quiet         no warnings\n",
     false},
    {"help",
     "usage: xbmhost help [COMMAND]\n"
     "\n"
     "Prints the program's usage, or one command's usage and options.\n"
     "  -q, --quiet         taken, as by every command\n",
     false},
};

} // namespace

// A null command asks for the program's own usage; commandName gives null for Command::None, so a
// bare --help ends up here. The result says whether the name was known, not whether the text was
// written: main finds a failed write later, when answered() flushes standard output and checks it.
bool printUsage(FILE* out, const char* command) {
    if (command == nullptr) {
        // fputs writes the text as it stands, so a percent sign added to the help would need no
        // doubling, as it would with fprintf.
        fputs(OVERVIEW, out);
        return true;
    }
    for (const CommandUsage& c : COMMANDS) {
        if (strcmp(c.name, command) == 0) {
            fputs(c.text, out);
            // "xbmhost help save" prints save's text and then BATCH; "xbmhost help info" stops
            // after its own text, since info has no --out-dir.
            if (c.batch) fputs(BATCH, out);
            return true;
        }
    }
    // Nothing has been written at this point, so the caller can still report the name cleanly:
    // help() turns "help foo" into a usage error. For --help after a command it ignores this
    // result, so a command with no entry in the table would print nothing and exit with 0.
    return false;
}

// Takes the problem without the program's name or a newline, both added here. With a command
// named, the hint leads to that command's help; with null, as for "no command given" or an unknown
// name after help, it leads to the general usage, because there is no command to describe.
int usageError(const char* command, const char* problem) {
    if (command != nullptr) {
        // The problem is passed as an argument, not as the format: it can quote what the user
        // typed, and a % in it must print as a plain character.
        fprintf(stderr, "xbmhost: %s (see 'xbmhost help %s')\n", problem, command);
    } else {
        fprintf(stderr, "xbmhost: %s (see 'xbmhost --help')\n", problem);
    }
    // Returned rather than exiting, so callers can report and leave in one statement. When it
    // passes through answered(), a nonzero status is kept even if standard output fails too.
    return EXIT_USAGE;
}

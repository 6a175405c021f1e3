// The command line: one table of every option (which commands take it, its
// value and how that value is checked) and one parser for every command.
// The rules are the same everywhere: --opt VALUE or --opt=VALUE (-j N, -jN
// or -j=N), options before and after the files, -- ends the options, "-" is
// a file (standard input or output), an option given twice is refused, and
// -h or --help anywhere asks for the usage.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "convert/convert.h"

enum class Command { None, Info, Load, Save, Convert, Show, Help };

struct CommandLine {
    Command command = Command::None;
    bool help = false;    // -h or --help: the usage of the command (or the program's)
    bool version = false; // --version, without a command
    bool moduleGiven = false;
    std::string module; // --module
    // info and show
    bool json = false;
    bool ascii = false;
    int32_t columns = 0; // 0: the terminal's
    // load, save and convert
    ConvertOptions convert;
    bool batch = false; // --out-dir was given
    std::string outDir;
    int32_t threads = 0; // -j; 0: the cores this process may use
    bool quiet = false;   // -q: no warnings, for every command
    ImageFormat convertTo = ImageFormat::Unknown; // convert's --format: what it writes
    std::string toXbmOnly; // the first option given that only writing XBM (or showing a picture) takes
    std::vector<std::string> files; // and for help, the command to describe
};

// The command's name as typed ("info"); null for Command::None.
const char* commandName(Command command);

// Parses argv[1..argc-1]. On a usage problem answers false with *problem, the
// line to show (without "xbmhost: "), and *line->command the command it
// belongs to, if one was named.
bool parseCommandLine(int argc, char** argv, CommandLine* line, std::string* problem);

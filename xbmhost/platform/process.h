// The process: its id, where it keeps temporary files, its standard streams.
#pragma once

#include <stdio.h>

#include <string>

unsigned processId();
// The system's folder for temporary files (TMPDIR, else /tmp; on Windows
// GetTempPath), with its final separator.
std::string temporaryFolder();
// Bytes read and written through stream as they are, with no line-end
// translation (a no-op on POSIX).
void binaryMode(FILE* stream);

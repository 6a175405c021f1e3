// Folders: making one, and whether one is empty.
#pragma once

#include <string>

// Makes the folder unless it is there already. Answers 0, or the system's
// error number: ENOTDIR when the name is taken by something that is not a
// folder.
int makeFolder(const std::string& path);

// True when the folder holds nothing; false when it holds something or
// cannot be read.
bool folderIsEmpty(const std::string& path);

// The benchmarks' in-memory files.
#pragma once

#include <string>

void leanPut(const std::string& name, std::string bytes);
const std::string& leanGet(const std::string& name);

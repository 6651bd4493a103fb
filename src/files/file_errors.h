// The file system's refusals (errno) as the error numbers of the report.
#pragma once

#include <string>

namespace kestrel {

// For an open that failed: 53 missing file, 76 missing directory, 64 a name
// that cannot be a file name, 70 access refused, 75 a file that may not be
// opened this way (a directory, a socket), 53 for anything else.
int openErrorNumber(int error, const std::string& path);
// For a read or write that failed: 61 no room or over the size limit, 70
// refused, 57 any other device failure.
int transferErrorNumber(int error);
// 64 when the name cannot name a file at all (it holds a NUL byte), else 0.
int nameErrorNumber(const std::string& path);

}  // namespace kestrel

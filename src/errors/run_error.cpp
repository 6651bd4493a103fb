#include "errors/run_error.h"

#include <cstdio>

namespace kestrel {

std::string_view errorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIOError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadRecordNumber: return "Bad record number";
    case kBadFileName: return "Bad file name";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

RunError::RunError(int number, CallSite where, std::string message)
    : number_(number), where_(where), message_(std::move(message)) {
  if (message_.empty()) message_ = std::string(errorMessage(number));
}

void raiseError(int number, CallSite where) { throw RunError(number, where); }

void raiseError(int number, std::string message, CallSite where) {
  throw RunError(number, where, std::move(message));
}

std::string failureAddress(const CallSite& where) {
  // The file part is an FNV-1a tag of the source file's name, so the same call
  // site always reports the same address; the offset part is its line.
  std::string_view file = where.file;
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  unsigned tag = (hash ^ (hash >> 16)) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", tag, static_cast<unsigned>(where.line & 0xFFFFu));
  return text;
}

}  // namespace kestrel

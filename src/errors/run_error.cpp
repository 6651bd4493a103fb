/*
 * Gives error numbers their messages and reasons, and throws them as RunError. The constructor
 * sets number, call site and message and derives the reason from the number; in, because and
 * saying then change only place, reason and detail. So the report, which prints the message, and a
 * caller, who reads explanation() or description(), can be told different things. The raise
 * functions pass on the call site they were given, which failureAddress can turn into a short tag.
 */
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

ErrorReason reasonOf(int number) {
  switch (number) {
    case kFileNotFound:
    case kPathNotFound: return ErrorReason::kFileNotFound;
    case kPermissionDenied: return ErrorReason::kPermission;
    case kPathFileAccessError: return ErrorReason::kNotAFile;
    case kBadFileNameOrNumber:
    case kBadFileName: return ErrorReason::kBadName;
    case kFileAlreadyOpen: return ErrorReason::kFileInUse;
    case kTypeMismatch:
    case kInputPastEndOfFile:
    case kBadRecordNumber: return ErrorReason::kDamagedFile;
    case kDiskFull: return ErrorReason::kDiskFull;
    case kDeviceIOError: return ErrorReason::kDeviceFailure;
    case kInterrupted: return ErrorReason::kInterrupted;
    case kOverflow: return ErrorReason::kFormatLimit;
    case kOutOfMemory: return ErrorReason::kOutOfMemory;
    case kKeyboardInputEnded: return ErrorReason::kInputEnded;
    // Takes in kIllegalFunctionCall and every number not listed above, so a new number reads as
    // kOther until it gets a case.
    default: return ErrorReason::kOther;
  }
}

std::string_view reasonText(ErrorReason reason) {
  switch (reason) {
    case ErrorReason::kFileNotFound: return "file not found";
    case ErrorReason::kPermission: return "permission denied";
    case ErrorReason::kNotAFile: return "not a regular file (a folder, a FIFO, a device or a socket)";
    case ErrorReason::kBadName: return "not a file name";
    case ErrorReason::kFileInUse: return "already open in this run";
    case ErrorReason::kDamagedFile: return "damaged file";
    case ErrorReason::kDiskFull: return "disk full or file size limit reached";
    case ErrorReason::kDeviceFailure: return "input/output error";
    case ErrorReason::kInterrupted: return "interrupted";
    case ErrorReason::kFormatLimit: return "beyond what the format holds";
    case ErrorReason::kOutOfMemory: return "out of memory";
    case ErrorReason::kInputEnded: return "the input ended";
    case ErrorReason::kOther: break;
  }
  // Reached through kOther. With no default label, a compiler that checks enum switches can point
  // out a reason added without words.
  return "failed";
}

RunError::RunError(int number, CallSite where, std::string message)
    : number_(number), where_(where), message_(std::move(message)), reason_(reasonOf(number)) {
  // The number's own message is not copied to detail_, so explanation() does not say "Disk full"
  // again after the words of kDiskFull.
  if (message_.empty()) {
    message_ = std::string(errorMessage(number));
  } else {
    detail_ = message_;
  }
}

std::string RunError::explanation() const {
  // A detail under kOther stands alone; without one the text is "failed". Number 70 with the
  // detail "another run is writing it" gives "permission denied: another run is writing it".
  if (reason_ == ErrorReason::kOther && !detail_.empty()) return detail_;
  std::string text(reasonText(reason_));
  if (!detail_.empty()) text += ": " + detail_;
  return text;
}

std::string RunError::description() const {
  std::string text;
  if (!place_.file.empty()) text += place_.file + ": ";
  if (!place_.within.empty()) text += place_.within + ": ";
  return text + explanation();
}

RunError& RunError::in(ErrorPlace place) {
  place_ = std::move(place);
  return *this;
}

RunError& RunError::because(ErrorReason reason) {
  reason_ = reason;
  return *this;
}

RunError& RunError::saying(std::string detail) {
  detail_ = std::move(detail);
  return *this;
}

void raiseError(int number, CallSite where) { throw RunError(number, where); }

void raiseError(int number, std::string message, CallSite where) {
  throw RunError(number, where, std::move(message));
}

void raiseFileError(int number, ErrorPlace place, std::string detail, CallSite where) {
  // The setters return an lvalue reference to the temporary; std::move lets the thrown object take
  // over its strings instead of copying them.
  throw std::move(RunError(number, where).in(std::move(place)).saying(std::move(detail)));
}

void raiseFileError(int number, ErrorReason reason, ErrorPlace place, std::string detail, CallSite where) {
  throw std::move(RunError(number, where).in(std::move(place)).because(reason).saying(std::move(detail)));
}

void raiseDamage(int number, ErrorPlace place, std::string detail, CallSite where) {
  // Handing on `where` keeps the raiser's line; the default argument would name this line instead.
  raiseFileError(number, ErrorReason::kDamagedFile, std::move(place), std::move(detail), where);
}

std::string failureAddress(const CallSite& where) {
  // The file part is an FNV-1a tag of the source file's name, so the same call
  // site always reports the same address; the offset part is its line.
  std::string_view file = where.file;
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  // Folds the upper half into the lower: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C.
  unsigned tag = (hash ^ (hash >> 16)) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", tag, static_cast<unsigned>(where.line & 0xFFFFu));
  return text;
}

}  // namespace kestrel

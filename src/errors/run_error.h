// The one exception type that ends a run. It carries the error number of the
// fatal-error report and the call site that raised it; only the program's top
// level catches it (see shell/program.cpp).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kestrel {

// Where an error was raised: the source file and line of the call. Filled in
// by the compiler at the call site, as CallSite would be; this
// form also builds with compilers whose library lacks that class.
struct CallSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// Error numbers of the fatal-error report, with the messages of errorMessage().
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,  // memory could not be had, on any thread
  kTypeMismatch = 13,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIOError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  // Not errors of the report: the keyboard input of a scripted run has ended,
  // or the operator interrupted the run (Ctrl-C, SIGTERM).
  kKeyboardInputEnded = -1,
  kInterrupted = -2,
};

// The message printed for an error number; "Unprintable error" when it has none.
std::string_view errorMessage(int number);

class RunError : public std::exception {
 public:
  RunError(int number, CallSite where, std::string message = {});

  int number() const { return number_; }
  const CallSite& where() const { return where_; }
  // The message of the report: the one given when raised, else errorMessage().
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int number_;
  CallSite where_;
  std::string message_;
};

[[noreturn]] void raiseError(int number,
                             CallSite where = CallSite::current());
// For a failure that no numbered message describes well: the report prints `message`.
[[noreturn]] void raiseError(int number, std::string message,
                             CallSite where = CallSite::current());

// The place of a failure as the report shows it: two groups of four hex digits,
// a tag of the source file and the line, e.g. "3F2A:00B7".
std::string failureAddress(const CallSite& where);

}  // namespace kestrel

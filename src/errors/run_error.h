// The one exception type that ends a run. It carries the error number and
// the message of the menu's fatal-error report and the call site that raised
// it, and for callers of the libraries the reason, a group of numbers they
// can test, with the file and the place in it where one is known. It is
// caught where a run ends: the menu program's top level (shell/program.cpp),
// the command-line tools' entry and the GIS driver's error boundary, which
// report it; and by the few that take one error in place of another (a file
// closed after a failure, the node builder's Overflow that check reports).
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

// Why a run ended, for a caller that acts on it without the error numbers.
enum class ErrorReason : std::uint8_t {
  kFileNotFound,   // a file, or a folder of its path, does not exist (53, 76)
  kPermission,     // refused: access, a read-only file system, another run's lock (70)
  kNotAFile,       // a folder, a FIFO, a device or a socket where a file must be (75)
  kBadName,        // a name no file can have (52, 64)
  kFileInUse,      // a file this run holds open already (55)
  kDamagedFile,    // bytes that do not read as the file's format says (13, 62, 63)
  kDiskFull,       // no room on the disk, or the file size limit reached (61)
  kDeviceFailure,  // the disk failed to read or write (57)
  kInterrupted,    // Ctrl-C or SIGTERM (-2)
  kFormatLimit,    // a value, count or record number beyond what the format holds (6)
  kOutOfMemory,    // (7)
  kInputEnded,     // the keyboard input of a scripted run has ended (-1)
  kOther,          // anything else (5)
};
// The reason an error number stands for.
ErrorReason reasonOf(int number);
// In words, for a line of a tool or a driver: "file not found".
std::string_view reasonText(ErrorReason reason);

// The file an error is about, and where in it, when they are known.
struct ErrorPlace {
  std::string file;
  std::string within = {};  // "record 12", "line 3"; empty for the file as a whole
};

class RunError : public std::exception {
 public:
  RunError(int number, CallSite where, std::string message = {});

  int number() const { return number_; }
  const CallSite& where() const { return where_; }
  // The message of the report: the one given when raised, else errorMessage().
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // reasonOf(number()) unless the raiser said otherwise.
  ErrorReason reason() const { return reason_; }
  const ErrorPlace& place() const { return place_; }
  // Further words for a caller: those given, else the message given when raised.
  const std::string& detail() const { return detail_; }
  // The reason in words, then the detail ("damaged file: no such record").
  std::string explanation() const;
  // What a tool prints: the file and the place in it, then the explanation
  // ("HARBOUR.LSF: file not found").
  std::string description() const;

  RunError& in(ErrorPlace place);
  RunError& because(ErrorReason reason);
  RunError& saying(std::string detail);

 private:
  int number_;
  CallSite where_;
  std::string message_;
  ErrorReason reason_;
  ErrorPlace place_;
  std::string detail_;
};

[[noreturn]] void raiseError(int number,
                             CallSite where = CallSite::current());
// For a failure that no numbered message describes well: the report prints `message`.
[[noreturn]] void raiseError(int number, std::string message,
                             CallSite where = CallSite::current());
// A failure about a file: the report prints the number's message, a caller
// the place, the reason of the number and `detail`.
[[noreturn]] void raiseFileError(int number, ErrorPlace place, std::string detail = {},
                                 CallSite where = CallSite::current());
// The same with the reason given: a caller reads its words, then the detail
// (kOther: the detail alone).
[[noreturn]] void raiseFileError(int number, ErrorReason reason, ErrorPlace place, std::string detail,
                                 CallSite where = CallSite::current());
// Bytes of a file that its format cannot read, where the operation cannot
// go on: the report prints the number's message, a caller "damaged file".
[[noreturn]] void raiseDamage(int number, ErrorPlace place, std::string detail = {},
                              CallSite where = CallSite::current());

// The place of a failure as the report shows it: two groups of four hex digits,
// a tag of the source file and the line, e.g. "3F2A:00B7".
std::string failureAddress(const CallSite& where);

}  // namespace kestrel

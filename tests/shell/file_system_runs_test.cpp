// Whole runs of the built program at the edges of the file system: two runs
// writing one output, an output the run itself reads, a folder that may not
// be written, and names that are no regular files. Each run is refused with
// a message the menu already gives, at once, and nothing is mixed or lost.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "support/data_base_files.h"
#include "support/piped_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readBytes;

bool reportsFatalError(const std::string& transcript, const std::string& message) {
  return std::regex_search(transcript, std::regex("\n" + message + " in module KESTREL  at address "));
}

void writeInput() {
  test::TestDataBase db;
  db.title = "SHARED";
  db.entries = {{10, {{0, 0}, {5, 5}}}, {20, {{5, 5}, {9, 0}}}};
  test::writeDataBase("IN", db);
}

// A second run on `answers` while the first, given `firstKeys`, waits at
// `waiting` holding its output; the first then goes on with `rest` and ends
// as it would alone.
test::ScriptRun whileAnotherRunWrites(const std::string& firstKeys, const std::string& waiting,
                                      const std::string& answers, const std::string& rest) {
  test::PipedRun first;
  EXPECT_TRUE(first.send(firstKeys));
  EXPECT_TRUE(first.waitForTranscript(waiting));
  test::ScriptRun second = test::runScript(answers);
  EXPECT_TRUE(first.send(rest));
  EXPECT_EQ(first.exitWithin(std::chrono::seconds(20)), 0);
  return second;
}

// The first run holds OUT while it asks for codes: the second run's output
// prompt refuses OUT with error 70, and the first writes OUT alone. A text
// file being written is held too: an export to it from another run ends
// with Permission denied and leaves it as the first run writes it.
TEST(FileSystemRuns, ASecondRunIsRefusedAnOutputTheFirstIsWriting) {
  test::TempDir dir;
  writeInput();
  test::ScriptRun second =
      whileAnotherRunWrites("1\nIN\nOUT\n", "ENTER CODE TO BE SELECTED", "1\nIN\nOUT\nk\n8\n", "-1\n8\n");
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.transcript.find("AN ERROR       70            HAS OCCURRED (SEE BASICA MANUAL)\n"
                                   "HIT ANY KEY TO RETRY\n"),
            std::string::npos)
      << second.transcript;
  test::StoredDataBase out = test::readDataBase("OUT");
  EXPECT_EQ(out.header.entryCount, 2);
  EXPECT_EQ(std::filesystem::file_size("OUT.NDX"), 3u * 20u);

  second = whileAnotherRunWrites("7\nN\nT.TXT\n1\nFIRST\n", "ENTER OPTION", "2\nIN\nT.TXT\n-1\n8\n", "3\n8\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(reportsFatalError(second.transcript, "Permission denied")) << second.transcript;
  EXPECT_EQ(test::readText("T.TXT"), "   1,\"FIRST\"\r\n     \"EOT\"\r\n");
}

// An export written over a file of the data base it reads would empty what
// it is reading: File already open, and the data base stays whole.
TEST(FileSystemRuns, AnExportOverAFileOfItsInputIsFileAlreadyOpen) {
  test::TempDir dir;
  writeInput();
  std::vector<unsigned char> coordinates = readBytes("IN.LSF");
  test::ScriptRun run = test::runScript("2\nIN\nIN.LSF\n-1\n8\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(reportsFatalError(run.transcript, "File already open")) << run.transcript;
  EXPECT_EQ(readBytes("IN.LSF"), coordinates);
}

// A folder that may not be written: the output cannot be created for want
// of permission, whoever runs the program.
TEST(FileSystemRuns, AnOutputThatMayNotBeCreatedIsPermissionDenied) {
  if (!std::filesystem::is_directory("/sys")) GTEST_SKIP() << "no /sys, where nothing may be created";
  test::TempDir dir;
  writeInput();
  test::writeText("IN.TXT", "ASCII\n0 0\n1 0\n1 1\n0 1\n");
  for (const char* answers : {"1\nIN\n/sys/OUT\n-1\n8\n", "5\nIN.TXT\n/sys/OUT\n8\n"}) {
    test::ScriptRun run = test::runScript(answers);
    EXPECT_EQ(run.status, 1) << answers;
    EXPECT_TRUE(reportsFatalError(run.transcript, "Permission denied")) << run.transcript;
  }
}

// A name that is a FIFO, a device or a socket, where a file is read, is
// refused at once, as a folder is: an open of a FIFO would otherwise wait
// for a writer for ever, and a device read without end.
TEST(FileSystemRuns, NamesThatAreNoRegularFilesAreRefusedAtOnce) {
  test::TempDir dir;
  writeInput();
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  std::filesystem::create_symlink("/dev/zero", "DEVICE");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = (dir.path() / "SOCKET").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::copy_file("IN.NDX", "ODD.NDX");
  struct Case {
    std::string answers;
    std::string shown;  // in the transcript
    int status;
  };
  for (const char* odd : {"FIFO", "DEVICE", "SOCKET"}) {
    SCOPED_TRACE(odd);
    std::string name(odd);
    std::filesystem::remove("ODD.LSF");
    std::filesystem::create_symlink(name, "ODD.LSF");
    std::filesystem::remove("BAD.NDX");
    std::filesystem::create_symlink(name, "BAD.NDX");
    const Case cases[] = {
        {"1\nBAD\nk\n\n8\n", "AN ERROR HAS OCCURRED OPENING DATA BASE BAD", 0},  // the input prompt
        {"1\nODD\nOUT\n", "\nPath/File access error in module KESTREL", 1},          // the input's coordinates
        {"5\n" + name + "\n", "\nPath/File access error in module KESTREL", 1},       // the ASCII file
        {"3\nIN\nOUT\nBAD\n", "\nPath/File access error in module KESTREL", 1},      // the border
        {"7\nY\n" + name + "\n", "\nPath/File access error in module KESTREL", 1},   // the text file appended to
    };
    for (const Case& c : cases) {
      for (const char* output : {"OUT.NDX", "OUT.LSF"}) std::filesystem::remove(output);
      test::ScriptRun run = test::runScript(c.answers, "timeout 20");
      EXPECT_EQ(run.status, c.status) << c.answers;
      EXPECT_NE(run.transcript.find(c.shown), std::string::npos) << c.answers << run.transcript;
    }
  }
  ::close(sock);
}

}  // namespace
}  // namespace kestrel

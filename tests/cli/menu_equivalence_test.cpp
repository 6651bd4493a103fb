// Each command writes what its menu choice writes with the same answers,
// byte for byte: a table of cases, each run as a command and as the menu's
// script form on copies of the same inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_fixtures.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::cli::test {
namespace {

namespace fs = std::filesystem;
using kestrel::test::readText;
using kestrel::test::writeText;

struct SameAsMenu {
  const char* command;  // the arguments of kestrel
  const char* answers;  // the menu's, from the main menu to choice 8
  // Files the menu writes, each with the name the command gives it.
  std::vector<std::pair<std::string, std::string>> files;
};

// A data base's three files, named by the menu's base name and, in lower
// case extensions, the command's where that is given.
std::vector<std::pair<std::string, std::string>> dataBase(const std::string& menuName,
                                                          const std::string& commandName = "") {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
    std::string lower = extension;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    files.emplace_back(menuName + extension, commandName.empty() ? menuName + extension : commandName + lower);
  }
  return files;
}

// The inputs every case starts from: the sample map, the border, the map
// turned half round (whose export needs the "%" form), a made-up data base
// of 400 entries and its export, and a text file of two records.
class CommandsAsMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new kestrel::test::TempDir;
    makeSampleMap();
    writeMadeUpDataBase("MADE", 400, 7);
    kestrel::test::ScriptRun run = kestrel::test::runScript(
        "4\nHARBOUR\nTURNED\n180\n2\nMADE\nmade.txt\n-1\n7\nN\nlabels.txt\n1\nGULLPORT\n2\nOLD\nLIGHTHOUSE\n\n3\n8\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    writeText("texts-tour", "1 GULLPORT\n2 OLD\n+ LIGHTHOUSE\n");
    writeText("texts-skips", "# numbers skipped, blanks kept, an empty text\n2 \"  A  \"\n5\n7 X\n+ \" \"\n+ Y\n");
    writeText("texts-more", "3 MORE\n");
  }
  static void TearDownTestSuite() { delete inputs_; }

  // Runs the case in two copies of the inputs; the files must be equal.
  static void check(const SameAsMenu& sameAs) {
    fs::path root = inputs_->path().parent_path() / (inputs_->path().filename().string() + "-case");
    fs::remove_all(root);
    for (const char* side : {"menu", "command"}) {
      fs::create_directories(root / side);
      for (const auto& entry : fs::directory_iterator(inputs_->path())) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), root / side / entry.path().filename());
      }
    }
    fs::current_path(root / "menu");
    kestrel::test::ScriptRun menu = kestrel::test::runScript(sameAs.answers);
    fs::current_path(root / "command");
    ProgramRun command = runProgram(sameAs.command);
    fs::current_path(inputs_->path());
    EXPECT_EQ(menu.status, 0) << sameAs.command << "\n" << menu.errors;
    EXPECT_EQ(command.status, 0) << sameAs.command << "\n" << command.err;
    for (const auto& [menuFile, commandFile] : sameAs.files) {
      std::string written = readText((root / "menu" / menuFile).string());
      EXPECT_FALSE(written.empty()) << menuFile;
      EXPECT_TRUE(written == readText((root / "command" / commandFile).string()))
          << sameAs.command << ": " << commandFile << " differs from the menu's " << menuFile;
    }
    EXPECT_TRUE(hiddenFilesIn((root / "command").string()).empty()) << sameAs.command;
    fs::remove_all(root);
  }

  static kestrel::test::TempDir* inputs_;
};
kestrel::test::TempDir* CommandsAsMenu::inputs_ = nullptr;

TEST_F(CommandsAsMenu, Select) {
  const SameAsMenu cases[] = {
      {"select HARBOUR OUT --codes 10,20", "1\nHARBOUR\nOUT\n10\n20\n0\n8\n", dataBase("OUT")},
      {"select HARBOUR OUT --all", "1\nHARBOUR\nOUT\n-1\n8\n", dataBase("OUT")},
      {"select MADE OUT --codes 20,10,20", "1\nMADE\nOUT\n20\n10\n20\n0\n8\n", dataBase("OUT")},
      {"select MADE out.ndx --codes 1E1,\" 3.1D1 \",12.5", "1\nMADE\nOUT\n10\n31\n12.5\n0\n8\n",
       dataBase("OUT", "out")},
      {"select MADE.NDX OUT --codes 700,150", "1\nMADE\nOUT\n700\n150\n0\n8\n", dataBase("OUT")},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Export) {
  const SameAsMenu cases[] = {
      {"export HARBOUR h.txt --all", "2\nHARBOUR\nh.txt\n-1\n8\n", {{"h.txt", "h.txt"}}},
      {"export MADE m.txt --codes 410,10", "2\nMADE\nm.txt\n410\n10\n0\n8\n", {{"m.txt", "m.txt"}}},
      {"export TURNED t.txt --all", "2\nTURNED\nt.txt\n-1\n8\n", {{"t.txt", "t.txt"}}},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Import) {
  const SameAsMenu cases[] = {
      {"import harbour.txt OUT", "5\nharbour.txt\nOUT\n8\n", dataBase("OUT")},
      {"import made.txt OUT", "5\nmade.txt\nOUT\n8\n", dataBase("OUT")},
      {"import border.txt b.ndx", "5\nborder.txt\nb\n8\n", dataBase("b", "b")},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Trim) {
  const SameAsMenu cases[] = {
      {"trim HARBOUR OUT --border BORDER", "3\nHARBOUR\nOUT\nBORDER\n8\n", dataBase("OUT")},
      {"trim MADE OUT --border BORDER", "3\nMADE\nOUT\nBORDER\n8\n", dataBase("OUT")},
      {"trim HARBOUR OUT --border HARBOUR", "3\nHARBOUR\nOUT\nHARBOUR\n8\n", dataBase("OUT")},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Rotate) {
  const SameAsMenu cases[] = {
      {"rotate HARBOUR OUT --degrees 90", "4\nHARBOUR\nOUT\n90\n8\n", dataBase("OUT")},
      {"rotate HARBOUR OUT --degrees -33.3", "4\nHARBOUR\nOUT\n-33.3\n8\n", dataBase("OUT")},
      {"rotate MADE OUT --degrees=1E38", "4\nMADE\nOUT\n1E38\n8\n", dataBase("OUT")},
      {"rotate MADE OUT --degrees 0", "4\nMADE\nOUT\n0\n8\n", dataBase("OUT")},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Fragment) {
  const SameAsMenu cases[] = {
      {"fragment HARBOUR OUT", "6\nHARBOUR\nOUT\n8\n", dataBase("OUT")},
      {"fragment MADE OUT", "6\nMADE\nOUT\n8\n", dataBase("OUT")},
      {"fragment TURNED OUT", "6\nTURNED\nOUT\n8\n", dataBase("OUT")},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

TEST_F(CommandsAsMenu, Text) {
  const SameAsMenu cases[] = {
      {"text new.txt --from texts-tour", "7\nN\nnew.txt\n1\nGULLPORT\n2\nOLD\nLIGHTHOUSE\n\n3\n8\n",
       {{"new.txt", "new.txt"}}},
      // Numbers are skipped in the menu by invalid options, which use up a number each.
      {"text new.txt --from texts-skips", "7\nN\nnew.txt\n4\n1\n  A  \n9\n0\n1\n\n4\n2\nX\n \nY\n\n3\n8\n",
       {{"new.txt", "new.txt"}}},
      {"text labels.txt --from texts-more --append", "7\nY\nlabels.txt\n1\nMORE\n3\n8\n",
       {{"labels.txt", "labels.txt"}}},
  };
  for (const SameAsMenu& sameAs : cases) check(sameAs);
}

}  // namespace
}  // namespace kestrel::cli::test

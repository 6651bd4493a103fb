// The export's lines formatted in runs, and the text file's writes of whole
// lines, against the format-string printing and the line-by-line writes they
// stand in for.
#include "interchange/export_lines.h"
#include "numbered_files/numbered_opens.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <csignal>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "database/data_base_files.h"
#include "database/record_routines.h"
#include "files/random_file.h"
#include "numbered_files/file_table.h"
#include "support/data_base_files.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "text/format_strings.h"
#include "text/text_file.h"

namespace kestrel {
namespace {

using test::raisedError;
using test::readBytes;
using test::TempDir;

// Gathers what is printed in memory. Columns count from 1 and start again at a line end, which is
// stored as CR LF like in the export file.
class Collector : public PrintTarget {
 public:
  void put(std::string_view text) override {
    text_.append(text);
    column_ += static_cast<int>(text.size());
  }
  void lineEnd() override {
    text_.append("\r\n");
    column_ = 1;
  }
  int column() const override { return column_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int column_ = 1;
};

// The printing closes its line, so the last two characters are CR LF and are cut off to leave the
// field alone.
std::string printed(std::string_view format, float value) {
  Collector target;
  printFormatted(target, format, {value});
  std::string text = target.text();
  return text.substr(0, text.size() - 2);
}

TEST(ExportLines, PlainFieldsAreWhatTheFormatStringPrints) {
  std::mt19937 random(17);
  // Values at the edges of the two fields: 999.9994 still fits ###.### while 999.9996 rounds up to
  // 1000.000, and 999999.4 and 999999.6 do the same for ######. From 8388608, which is 2 to the
  // 23rd, a single has no fraction left.
  std::vector<float> values = {0.0f, -0.0f, 0.0005f, -0.0004f, -0.0005f, 999.9994f, 999.9996f, -99.9994f, -99.9996f,
                               -100.0f, 12.25f, 0.5f, -0.5f, 2.5f, 999999.4f, 999999.6f, -99999.4f, -99999.6f,
                               8388607.0f, 8388608.0f, 1e-40f, -1e-40f, 3e38f, -3e38f};
  // Three kinds in turn: any bit pattern, infinities and NaN included; thousandths moved by half a
  // thousandth, near the ties of the position field; and multiples of 0.5, the ties of the
  // whole-number field.
  for (int i = 0; i < 200000; ++i) {
    switch (i % 3) {
      case 0: values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random()))); break;
      case 1: values.push_back(float(int(random() % 2000000) - 1000000) / 1000.0f + 0.0005f); break;
      default: values.push_back(float(int(random() % 4000000) - 2000000) * 0.5f); break;
    }
  }
  // Counts the texts really compared. An empty text means the value is left to the printing, so a
  // routine that always returned one would otherwise pass.
  int quick = 0;
  for (float value : values) {
    if (std::isnan(value)) continue;
    for (bool position : {true, false}) {
      std::string text = plainFieldTextForTest(value, position);
      if (text.empty()) continue;
      ++quick;
      ASSERT_EQ(text, printed(position ? "###.###" : "######", value)) << value;
    }
  }
  EXPECT_GT(quick, 200000);  // the usual values take the quick path
  EXPECT_EQ(plainFieldTextForTest(12.25f, true), " 12.250");
  EXPECT_EQ(plainFieldTextForTest(-100.0f, true), "");  // "%-100.000": left to the printing
}

// The lines that exporting entries `begin` to `end` - 1 with `code` writes,
// entry by entry through the record routines.
std::string exportedByRecords(const DataBaseFiles& in, std::uint32_t begin, std::uint32_t end, float code) {
  // The slow reference: it reads one record at a time and prints through the format strings, so it
  // shares no formatting with the runs it is compared with.
  const ExportFormats& formats = exportFormats();
  Collector target;
  for (std::uint32_t k = begin; k < end; ++k) {
    EntryRecord entry = readEntry(in, float(k));
    // The export's own choice: a first record above 0 and, unless the code is negative, an equal
    // code.
    if (!(entry.firstRecord > 0 && (code < 0 || entry.code == code))) continue;
    std::int16_t count = positionCount(entry);
    printFormatted(target, formats.entry, {float(k), count, entry.code, entry.valueA, entry.valueB});
    for (int j = 1; j <= count; ++j) {
      Position p = readPosition(in, entry.firstRecord + float(j) - 1.0f);
      printFormatted(target, formats.position, {p.x, p.y});
    }
  }
  return target.text();
}

TEST(ExportLines, RunsAreTheLinesOfTheRecordRoutinesUpToWhatOnlyTheyCanTake) {
  TempDir dir;
  test::TestDataBase db;
  std::mt19937 random(4);
  // Codes are 5, 105, 205 or 305, with 0 to 8 positions. Some values and coordinates are too wide
  // for their fields, such as 1400000 or -400, so the runs must also match lines with the percent
  // mark.
  for (int k = 0; k < 3000; ++k) {
    test::TestEntry entry;
    entry.code = float(random() % 4) * 100 + 5;
    entry.valueA = float(int(random() % 3000000) - 1000000) * 0.7f;
    for (int j = 0, n = int(random() % 9); j < n; ++j) {
      entry.positions.push_back({float(int(random() % 300000) - 100000) / 250.0f, float(random() % 1000) * 1.5f});
    }
    db.entries.push_back(entry);
  }
  // Entries count from 1, so this is entry 701, inside the first range below. It must not stop the
  // run.
  db.entries[700].explicitRecords = true;  // positions past the end of the file
  db.entries[700].firstRecord = 900000;
  db.entries[700].lastRecord = 900003;
  db.entries[1500].explicitRecords = true;  // a record number that is no whole number
  db.entries[1500].firstRecord = 10.5f;
  db.entries[1500].lastRecord = 12.5f;
  test::writeDataBase("IN", db);
  SharedBlockFiles shared;
  DataBase data(shared, "IN");
  DataBaseFiles in = data.files();
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  // Everything, one of the four codes in use, and a code that no entry has.
  for (float code : {-1.0f, 105.0f, 7.0f}) {
    ExportLines whole = formatExportLines(entries, positions, 1, 1400, code, 1 << 30);
    EXPECT_EQ(whole.end, 1400u);
    EXPECT_EQ(whole.text, exportedByRecords(in, 1, 1400, code)) << code;
    // One length is kept for each line, as putLines needs them.
    EXPECT_EQ(whole.textLengths.size(), std::size_t(std::count(whole.text.begin(), whole.text.end(), '\n')));
    ExportLines odd = formatExportLines(entries, positions, 1400, 3001, code, 1 << 30);
    // Entry 1501 starts at record 10.5, which only the record routines can take. The run stops
    // before it if the code selects it; otherwise it reaches the end.
    std::uint32_t expectedEnd = db.entries[1500].code == code || code < 0 ? 1501u : 3001u;
    EXPECT_EQ(odd.end, expectedEnd) << code;
    EXPECT_EQ(odd.text, exportedByRecords(in, 1400, odd.end, code)) << code;
    // A limit of 1000 characters stops the run early. Where it stops is left open, but the text
    // must hold exactly the entries before that end.
    ExportLines limited = formatExportLines(entries, positions, 1, 3001, code, 1000);
    EXPECT_EQ(limited.text, exportedByRecords(in, 1, limited.end, code)) << code;
    if (code != 7.0f) {
      EXPECT_LT(limited.end, 1400u);  // the text grew past the limit
    }
  }
  data.close();
}

// Lines of `count` random lengths, written line by line or whole, with the
// file written behind or not, under a file size limit (0: none).
struct Written {
  // 0 if nothing was raised.
  int error = 0;
  // What the file holds afterwards, also when the writing failed.
  std::vector<unsigned char> bytes;
};

// The ways: 0 writes line by line, 1 writes whole lines, 2 does so with the file written behind.
// The fixed seed gives the same text each time, so the results can be compared.
Written writeLines(int way, rlim_t limit) {
  std::mt19937 random(8);
  std::string text;
  std::vector<std::uint16_t> lengths;
  for (int i = 0; i < 40000; ++i) {
    std::size_t length = random() % 7 == 0 ? 0 : 1 + random() % 90;
    text.append(length, static_cast<char>('a' + i % 26));
    text.append("\r\n");
    lengths.push_back(static_cast<std::uint16_t>(length));
  }
  // Passing the file size limit raises this signal, which would end the test program. Ignored, it
  // lets the write fail with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  FileTable files;
  Written written;
  TextFile& file = openTextFile(files, 3, "OUT.TXT", TextMode::kOutput);
  file.put("head");  // a buffer that does not start empty
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered, so the old one can be set again without special rights.
  rlimit limited = old;
  if (limit != 0) limited.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &limited);
  written.error = raisedError([&] {
    if (way == 2) file.startWritingBehind();
    if (way == 0) {
      std::size_t at = 0;
      for (std::uint16_t length : lengths) {
        file.put(std::string_view(text).substr(at, length));
        file.lineEnd();
        at += length + 2;
      }
    } else {
      file.putLines(std::string_view(text).substr(0, text.size() / 2 - 1), {});  // no lines: nothing
      // Two calls, so that the second one starts where the first left the buffer.
      std::size_t half = lengths.size() / 2, at = 0;
      // The two characters are the CR LF after each line, which the lengths leave out.
      for (std::size_t i = 0; i < half; ++i) at += lengths[i] + 2u;
      file.putLines(std::string_view(text).substr(0, at), std::span(lengths).first(half));
      file.putLines(std::string_view(text).substr(at), std::span(lengths).subspan(half));
    }
    file.put("tail");
    // Closing belongs to the part watched for errors, since text still in the buffer may fail only
    // here.
    files.close(3);
  });
  // After an error the file may still be open. It is closed while the limit holds, or leftover
  // text could still get past it; a second error is dropped to keep the first.
  raisedError([&] { files.closeAll(); });
  setrlimit(RLIMIT_FSIZE, &old);
  written.bytes = readBytes("OUT.TXT");
  return written;
}

// The text is about 1.6 million bytes long, so the limit of 1900000 is never reached and the
// smaller ones cut the writing off at different places. The ways must then agree on the error and
// on the bytes that got through.
TEST(TextFile, WholeLinesAndWritingBehindWriteTheBytesOfLineByLineWrites) {
  TempDir dir;
  for (rlim_t limit : {rlim_t{0}, rlim_t{65536}, rlim_t{100000}, rlim_t{1000000}, rlim_t{1900000}}) {
    Written lineByLine = writeLines(0, limit);
    for (int way : {1, 2}) {
      Written other = writeLines(way, limit);
      EXPECT_EQ(other.error, lineByLine.error) << way << " " << limit;
      EXPECT_EQ(other.bytes, lineByLine.bytes) << way << " " << limit;
    }
    EXPECT_EQ(lineByLine.error, limit == 0 || limit == 1900000 ? 0 : int(kDiskFull)) << limit;
  }
}

}  // namespace
}  // namespace kestrel

/*
 * Parses the input as numbered texts, checks what the parser accepted and writes it out again. A
 * refusal with the expected prefix is a good outcome, and only texts without a fault reach
 * OUT.TXT.
 */
#include "texts_runs.h"

#include <fcntl.h>

#include "cli/texts_file.h"
#include "errors/run_error.h"
#include "text/text_file.h"

namespace kestrel::fuzz {

namespace {

std::string faultOf(const cli::NumberedTexts& texts) {
  int previous = 0;
  for (const cli::NumberedText& text : texts) {
    // Starting from 0 also rules out a first number of 0 or less; after a 3, another 3 fails and 4
    // passes.
    if (text.number <= previous) return "text numbers do not increase";
    previous = text.number;
    if (!text.lines.empty() && text.lines.front().empty()) return "an empty first line kept";
    for (const std::string& line : text.lines) {
      if (line.size() > 255) return "a text longer than 255 characters";
      // Taken as unsigned so that bytes from 128 up pass; where char is signed they would be
      // negative and count as below 32.
      for (unsigned char c : line) {
        if (c < 32 || c == 127) return "a control character kept";
      }
    }
  }
  return "";
}

}  // namespace

std::string runTexts(std::span<const std::uint8_t> input) {
  std::string_view content(reinterpret_cast<const char*>(input.data()), input.size());
  cli::NumberedTexts texts;
  try {
    texts = cli::parseNumberedTexts(content, "TEXTS");
  } catch (const RunError& refused) {
    return refused.message().starts_with("TEXTS:") ? "" : "a refusal naming no line: " + refused.message();
  }
  if (std::string fault = faultOf(texts); !fault.empty()) return fault;
  int fd = ::open("OUT.TXT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  TextFile file(fd, TextMode::kOutput);
  cli::writeNumberedTexts(file, texts);
  file.close();
  return "";
}

}  // namespace kestrel::fuzz

#include "tool_runs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/tool_entry.h"

namespace kestrel::fuzz {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes takeBytes(std::span<const std::uint8_t>& input, std::size_t count) {
  Bytes part(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
  input = input.subspan(count);
  return part;
}

std::size_t takeLength(std::span<const std::uint8_t>& input) {
  if (input.size() < 2) return 0;
  std::size_t length = input[0] | std::size_t{input[1]} << 8;
  input = input.subspan(2);
  return length % (input.size() + 1);
}

Bytes readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int run(const std::vector<std::string>& arguments, std::string* out = nullptr) {
  std::ostringstream output, errors;
  int status = tools::runTool(arguments, output, errors, false);
  if (out) *out = output.str();
  return status;
}

}  // namespace

bool ToolRunOutcome::sound() const {
  return info == 0 && jsonParses && (check == 0 || check == 1) && (draw == 0 || draw == 2) && changedInputs.empty();
}

ToolRunOutcome runToolsOnDataBase(std::span<const std::uint8_t> input) {
  const std::string names[] = {"IN.NDX", "IN.LSF", "IN.NOD"};
  Bytes parts[3];
  parts[0] = takeBytes(input, takeLength(input));
  parts[1] = takeBytes(input, takeLength(input));
  parts[2] = takeBytes(input, input.size());
  for (int i = 0; i < 3; ++i) writeFile(names[i], parts[i]);
  std::filesystem::remove("OUT.png");

  ToolRunOutcome outcome;
  std::string json;
  outcome.info = run({"kestrel", "info", "IN", "--json"}, &json);
  outcome.jsonParses = nlohmann::json::accept(json);
  outcome.check = run({"kestrel", "check", "IN"});
  outcome.draw = run({"kestrel", "draw", "IN", "OUT.png", "--width", "64"});
  for (int i = 0; i < 3; ++i) {
    if (readFile(names[i]) != parts[i]) outcome.changedInputs.push_back(names[i]);
  }
  return outcome;
}

}  // namespace kestrel::fuzz

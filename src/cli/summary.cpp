#include "cli/summary.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "errors/message_number.h"

namespace kestrel::cli {

namespace {

// Counts are singles: whole ones as digits, any other as a short float.
std::string plural(const std::string& count, const char* one, const char* many) {
  return count + " " + (count == "1" ? one : many);
}

std::string arrow(const JobResult& result) {
  if (result.job.input.empty()) return result.job.output;
  return result.job.input + " -> " + result.job.output;
}

nlohmann::json numberOrNull(const std::optional<float>& value) {
  if (!value) return nullptr;
  if (!std::isfinite(*value)) return messageNumber(*value);
  return double(*value);
}

nlohmann::json resultJson(const JobResult& result) {
  nlohmann::json object;
  object["input"] = result.job.input.empty() ? nlohmann::json(nullptr) : nlohmann::json(result.job.input);
  object["output"] = result.job.output;
  object["status"] = result.status;
  object["entriesRead"] = numberOrNull(result.entriesRead);
  object["entriesWritten"] = numberOrNull(result.entriesWritten);
  object["positions"] = numberOrNull(result.positions);
  object["nodes"] = result.nodes ? nlohmann::json(*result.nodes) : nlohmann::json(nullptr);
  if (result.texts) object["texts"] = *result.texts;
  object["warnings"] = nlohmann::json::object();
  for (const auto& [kind, count] : result.warnings) object["warnings"][kind] = count;
  object["seconds"] = std::round(result.seconds * 1e6) / 1e6;
  if (result.status != kExitDone) {
    nlohmann::json error{{"message", result.message}, {"number", result.errorNumber}};
    error["entry"] = numberOrNull(result.entry);
    object["error"] = error;
  }
  return object;
}

}  // namespace

std::string countsLine(Verb verb, const JobResult& result) {
  std::string line = arrow(result) + ": ";
  if (verb == Verb::kText) return line + plural(std::to_string(result.texts.value_or(0)), "text", "texts");
  line += plural(messageNumber(result.entriesWritten.value_or(0)), "entry", "entries");
  if (verb != Verb::kImport && result.entriesRead) line += " of " + messageNumber(*result.entriesRead);
  line += ", " + plural(messageNumber(result.positions.value_or(0)), "position", "positions");
  if (result.nodes) line += ", " + plural(std::to_string(*result.nodes), "node", "nodes");
  return line;
}

std::string problemLine(Verb verb, const JobResult& result) {
  std::string line = std::string("kestrel ") + verbName(verb) + ": ";
  if (result.status == kExitRefused) return line + result.message;
  line += arrow(result) + ": ";
  if (result.status == kExitInterrupted) return line + "interrupted; " + result.job.output + " not written";
  line += result.message + " (error " + std::to_string(result.errorNumber) + ")";
  if (result.entry) line += ", in input entry " + messageNumber(*result.entry);
  if (result.placed) return line + "; " + result.job.output + " written without its spatial reference";
  return line + "; " + result.job.output + " not written";
}

std::string jsonSummary(Verb verb, const std::vector<JobResult>& results, bool single, int status) {
  nlohmann::json summary;
  if (single) {
    summary = resultJson(results.front());
    summary["command"] = verbName(verb);
  } else {
    summary["command"] = verbName(verb);
    summary["status"] = status;
    summary["results"] = nlohmann::json::array();
    for (const JobResult& result : results) summary["results"].push_back(resultJson(result));
  }
  return summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestrel::cli

/*
 * Turns the string matches of one command level into typed record fields. A missing required value
 * is noted in error_ instead of stopping the build, and a placeholder takes its place. For that
 * reason status() must be asked before the finished record is used.
 */
#include "cli/args/extractor.hpp"

#include "cli/fault.hpp"

namespace vell::cli::args {

// The last value wins when several are stored, and defaults filled in by the parser count as
// values here.
const std::string* Extractor::single(std::string_view id) {
  const auto& values = matches_.values(id);
  return values.empty() ? nullptr : &values.back();
}

std::string Extractor::text(std::string_view id) {
  if (const std::string* value = single(id)) return *value;
  // Only the first missing id is kept; later ones leave the message alone.
  if (!error_) error_ = "the following required argument was not provided: " + std::string(id);
  return {};
}

std::optional<std::string> Extractor::optional_text(std::string_view id) {
  if (const std::string* value = single(id)) return *value;
  return std::nullopt;
}

std::filesystem::path Extractor::path(std::string_view id) { return text(id); }

std::optional<std::filesystem::path> Extractor::optional_path(std::string_view id) {
  if (const std::string* value = single(id)) return std::filesystem::path(*value);
  return std::nullopt;
}

// Counts occurrences, not values, so a default never turns it on.
bool Extractor::flag(std::string_view id) { return matches_.occurrences(id) > 0; }

std::vector<std::string> Extractor::list(std::string_view id) { return matches_.values(id); }

std::vector<std::filesystem::path> Extractor::path_list(std::string_view id) {
  std::vector<std::filesystem::path> paths;
  for (const std::string& value : matches_.values(id)) paths.emplace_back(value);
  return paths;
}

std::optional<std::vector<std::string>> Extractor::optional_list(std::string_view id) {
  // A defaulted argument has values but zero occurrences, so it gives nullopt here while list()
  // returns the defaults.
  if (matches_.occurrences(id) == 0) return std::nullopt;
  return matches_.values(id);
}

util::Expected<void, std::string> Extractor::status() const {
  if (error_) return util::unexpected(*error_);
  return {};
}

void Extractor::mismatch(std::string_view id, std::string_view value) {
  // The parser accepts only member names, so this means the table and the record disagree.
  raise_fault(Fault{"Mismatch between definition and access of `" + std::string(id) +
                    "`. Could not downcast to the value set, got `" + std::string(value) + "`"});
}

}  // namespace vell::cli::args

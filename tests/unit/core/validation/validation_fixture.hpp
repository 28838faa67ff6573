#pragma once
// A small repository on disk for validation tests: a configuration built from a few knobs,
// item files written from a template whose line numbers stay put, and the findings of
// validating it in a one-line text form.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "core/validation/validate.hpp"
#include "unit/core/repository/repo_test_support.hpp"

namespace vell::validation::testing {

using repository::testing::ScratchDir;

/// The configuration: categories SYS (root) and SUB, one value in every vocabulary, the id
/// pattern '^REQ-\d+$', `validation` as the body of `[validation]` (every switch off by
/// default), and `extra` appended as further tables.
inline std::string config_text(std::string_view validation = "", std::string_view extra = "") {
  std::string text =
      "schema_version = 1\n\n"
      "[project]\nname = \"demo\"\nversion = \"1.0.0\"\n\n"
      "[identification]\nid_pattern = '^REQ-\\d+$'\n\n"
      "[categories.SYS]\nname = \"System\"\nlevel = 1\nis_root = true\n\n"
      "[categories.SUB]\nname = \"Subsystem\"\nlevel = 2\n\n"
      "[types]\nallowed = [\"Functional\"]\n\n"
      "[verification]\nmethods = [\"Test\"]\nlevels = [\"System\"]\nphases = [\"Development\"]\n\n"
      "[lifecycle]\nstates = [\"Draft\"]\ndefault_state = \"Draft\"\n\n"
      "[priority]\nlevels = [\"Medium\"]\n\n"
      "[criticality]\nlevels = [\"Low\"]\n\n";
  // Every switch must be written; a line of `validation` replaces the default of its key.
  std::vector<std::string> switches = {"require_rationale", "require_verification_method",
                                       "forbid_orphans",    "forbid_circular_traces",
                                       "allow_tbd",         "allow_tbr"};
  text += "[validation]\n";
  for (const std::string& key : switches) {
    if (validation.find(key + " = ") == std::string_view::npos) text += key + " = false\n";
  }
  text += validation;
  text += "\n";
  text += extra;
  return text;
}

/// A requirement file that passes every rule of config_text(). Its lines:
///   1 id, 2 title, 3 category, 4 type, 5 state, 6 priority, 7 statement,
///   then the `top` lines, a blank line, `[verification]` with method, level and phase,
///   then the `tail` lines.
/// `values` replaces the value of a template key in place ("category" -> "\"SUB\"").
struct Req {
  std::string id = "REQ-1";
  std::map<std::string, std::string> values = {};
  std::string top = {};
  std::string tail = {};
};

inline std::string requirement_text(const Req& req) {
  const std::vector<std::pair<std::string, std::string>> head = {
      {"id", "\"" + req.id + "\""},
      {"title", "\"Start\""},
      {"category", "\"SYS\""},
      {"type", "\"Functional\""},
      {"state", "\"Draft\""},
      {"priority", "\"Medium\""},
      {"statement", "\"The system shall start.\""},
  };
  const std::vector<std::pair<std::string, std::string>> verification = {
      {"method", "\"Test\""}, {"level", "\"System\""}, {"phase", "\"Development\""}};
  auto value = [&](const std::string& key, const std::string& fallback) {
    const auto found = req.values.find(key);
    return found == req.values.end() ? fallback : found->second;
  };
  std::string text;
  for (const auto& [key, fallback] : head) text += key + " = " + value(key, fallback) + "\n";
  text += req.top;
  text += "\n[verification]\n";
  for (const auto& [key, fallback] : verification) {
    text += key + " = " + value("verification." + key, fallback) + "\n";
  }
  text += req.tail;
  return text;
}

/// A scratch repository with a configuration and item files.
class Repo {
 public:
  explicit Repo(std::string_view config = config_text()) {
    dir_.write(".vell/config.toml", config);
    std::filesystem::create_directories(dir_.path() / ".vell/requirements");
  }

  void requirement(const Req& req) {
    dir_.write(".vell/requirements/" + req.id + ".toml", requirement_text(req));
  }
  void file(std::string_view relative, std::string_view text) { dir_.write(relative, text); }
  const std::filesystem::path& root() const { return dir_.path(); }

  /// Loads the repository; a failing load fails the test.
  repository::RequirementSet<> load(repository::LoadOptions options = {}) const {
    auto set = repository::RequirementSet<>::load_from_repo_root(dir_.path(), std::move(options));
    EXPECT_TRUE(set.has_value()) << set.error().message();
    return std::move(set).value();
  }

  /// The findings of validating the repository loaded with `options`, one line each (see
  /// describe()), with the
  /// shown part of each item's freshly computed hash written as "<hash:ID>".
  std::vector<std::string> findings(repository::LoadOptions options = {}) const {
    repository::RequirementSet<> set = load(std::move(options));
    std::vector<std::pair<std::string, std::string>> hashes;
    for (const auto& [id, item] : set.requirements)
      hashes.emplace_back(item.compute_content_hash().substr(0, 11), "<hash:" + id.str() + ">");
    for (const auto& [id, item] : set.needs)
      hashes.emplace_back(item.compute_content_hash().substr(0, 11), "<hash:" + id.str() + ">");
    std::vector<std::string> lines = describe_all(validate(std::move(set))->diagnostics);
    for (std::string& line : lines) {
      for (const auto& [shown, name] : hashes) {
        const std::size_t at = line.find("computed " + shown);
        if (at != std::string::npos) line.replace(at + 9, shown.size(), name);
      }
    }
    return lines;
  }

  std::vector<std::string> describe_all(const std::vector<model::Diagnostic>& diagnostics) const {
    std::vector<std::string> lines;
    for (const auto& d : diagnostics) lines.push_back(repository::testing::describe(d, root()));
    return lines;
  }

 private:
  ScratchDir dir_;
};

}  // namespace vell::validation::testing

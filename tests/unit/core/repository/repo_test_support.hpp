#pragma once
// Helpers of the repository tests: scratch directories, fixture trees copied into them, and a
// one-line text form of load diagnostics for comparing against golden lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/diagnostic.hpp"
#include "support/config_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace vell::repository::testing {

/// The repository golden folder.
inline std::filesystem::path golden_dir() {
  return std::filesystem::path(VELL_TEST_DATA) / "golden/repository";
}

using test_support::read_text;
using test_support::write_text;

/// A scratch directory that can also receive a golden tree.
class ScratchDir : public test_support::ScratchDir {
 public:
  ScratchDir() : test_support::ScratchDir("vell-repo-") {}
  /// Copies a golden tree (hidden entries included) into the directory.
  void copy_golden(std::string_view name) const {
    std::filesystem::copy(golden_dir() / name, path(), std::filesystem::copy_options::recursive);
  }
};

/// The shared configuration fixture with one category `SYS`; `identification` lines go under
/// `[identification]`, and a non-empty `repository` becomes the body of a `[repository]` table.
inline std::string minimal_config(std::string_view identification = "",
                                  std::string_view repository = "") {
  std::string tail;
  if (!repository.empty()) tail = "\n[repository]\n" + std::string(repository) + "\n";
  return test_support::config_document(
      {{"identification", "[identification]\n" + std::string(identification) + "\n\n"},
       {"categories", "[categories.SYS]\nname = \"System\"\nlevel = 1\n\n"}},
      tail);
}

/// "CODE severity | path[:line:col] | subject | field | message", with `root` shown as <root>.
inline std::string describe(const model::Diagnostic& d, const std::filesystem::path& root) {
  const std::string root_text = root.string();
  auto shown = [&](std::string text) {
    for (std::size_t at = text.find(root_text); at != std::string::npos;
         at = text.find(root_text, at)) {
      text.replace(at, root_text.size(), "<root>");
    }
    return text;
  };
  std::string out = std::string(d.code()) + " " + std::string(model::severity_name(d.severity()));
  out += " | ";
  if (d.location()) {
    out += shown(d.location()->path.string());
    if (d.location()->line) {
      out += ":" + std::to_string(*d.location()->line) + ":" +
             std::to_string(d.location()->column.value_or(0));
    }
  } else {
    out += "-";
  }
  out += " | " + (d.subject() ? d.subject()->id() : std::string("-"));
  out += " | " + (d.field() ? std::string(*d.field()) : std::string("-"));
  out += " | " + shown(d.message());
  return out;
}

}  // namespace vell::repository::testing

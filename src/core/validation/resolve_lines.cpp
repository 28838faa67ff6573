#include "core/validation/resolve_lines.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "toml/editor.hpp"
#include "util/parallel_for.hpp"
#include "util/read_file.hpp"

namespace vell::validation {
namespace {

// Files to a thread: below this, starting a thread costs more than parsing its share.
constexpr std::size_t kFilesPerThread = 64;
// Findings to a thread when their places are only looked up.
constexpr std::size_t kFindingsPerThread = 1024;

// The findings that wait for a line in one file.
struct FileFindings {
  std::filesystem::path path;
  std::vector<std::size_t> findings;  // indexes into the list, in list order
};

// The format-preserving parse keeps where each key was written; the record parse does not.
std::optional<toml::EditDocument> parse_file(const std::filesystem::path& path) {
  auto text = util::read_text_file(path);
  if (!text) return std::nullopt;
  auto document = toml::EditDocument::parse(std::move(*text));
  if (!document) return std::nullopt;
  return std::move(*document);
}

bool needs_line(const model::Diagnostic& diagnostic) {
  return diagnostic.field() && diagnostic.location() && !diagnostic.location()->line;
}

// Each file is parsed by one thread, which places only that file's findings and drops the
// parse when done, so no two threads touch one finding and no more than a few parses are
// held at a time.
void resolve_file(const FileFindings& file, std::vector<model::Diagnostic>& diagnostics) {
  const std::optional<toml::EditDocument> document = parse_file(file.path);
  if (!document) return;
  for (const std::size_t index : file.findings) {
    model::Diagnostic& diagnostic = diagnostics[index];
    const std::optional<toml::Span> key = document->key_span(*diagnostic.field());
    if (!key) continue;
    const model::LineCol at = model::diagnostic::line_col(document->text(), key->begin);
    diagnostic.at(file.path, at.line, at.column);
  }
}

// Only a finding at the file its item was loaded from can take that file's places: a
// duplicate id names the file that lost, which was never kept. True when settled: placed, or
// kept as naming no key of the file, which reading the file again would not find either.
bool place_from_load(model::Diagnostic& diagnostic, const repository::RequirementSetData& set) {
  if (!diagnostic.subject()) return false;
  const model::EntityRef& item = *diagnostic.subject();
  const std::string* loaded_from = set.stored_path_of(item);
  const std::filesystem::path& path = diagnostic.location()->path;
  if (loaded_from == nullptr || *loaded_from != path.native()) return false;
  const repository::KeyLookup found = set.key_places.find(loaded_from, *diagnostic.field());
  if (!found.kept) return false;
  if (found.at) diagnostic.at(path, found.at->line, found.at->column);
  return true;
}

void resolve(std::vector<model::Diagnostic>& diagnostics, const repository::RequirementSetData* set,
             std::size_t threads) {
  // 1 where the finding still needs its file read; written by one thread per finding.
  std::vector<char> unsettled(diagnostics.size(), 0);
  const bool kept = set != nullptr && !set->key_places.paths().empty();
  const std::size_t look_up_threads =
      threads == 0 ? util::thread_count_for(diagnostics.size(), kFindingsPerThread) : threads;
  util::parallel_for(diagnostics.size(), kept ? look_up_threads : 1, [&](std::size_t i) {
    model::Diagnostic& diagnostic = diagnostics[i];
    if (!needs_line(diagnostic)) return;
    unsettled[i] = kept && place_from_load(diagnostic, *set) ? 0 : 1;
  });

  std::vector<FileFindings> files;
  std::unordered_map<std::string, std::size_t> file_of_path;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (!unsettled[i]) continue;
    const std::filesystem::path& path = diagnostics[i].location()->path;
    // The work tree's file is not the version the set read from the index: its lines would
    // point elsewhere, so such a finding keeps its file alone.
    if (set != nullptr && set->read_from_index.contains(path.native())) continue;
    const auto [known, added] = file_of_path.try_emplace(path.native(), files.size());
    if (added) files.push_back(FileFindings{path, {}});
    files[known->second].findings.push_back(i);
  }
  if (threads == 0) threads = util::thread_count_for(files.size(), kFilesPerThread);
  util::parallel_for(files.size(), threads,
                     [&](std::size_t i) { resolve_file(files[i], diagnostics); });
}

}  // namespace

void resolve_lines(std::vector<model::Diagnostic>& diagnostics, std::size_t threads) {
  resolve(diagnostics, nullptr, threads);
}

void resolve_lines(std::vector<model::Diagnostic>& diagnostics,
                   const repository::RequirementSetData& set, std::size_t threads) {
  resolve(diagnostics, &set, threads);
}

}  // namespace vell::validation

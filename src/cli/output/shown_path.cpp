/*
 * Rewrites findings in place, in two ways that do not depend on each other. Locations go through
 * show_paths, which cuts the root off each located path; message texts go through
 * show_root_in_messages, which swaps one spelling of the root for another. The message side is a
 * plain byte search whose hits count only at path boundaries, run for the root's raw bytes and
 * again for its displayed form where the two differ.
 */
#include "cli/output/shown_path.hpp"

#include <utility>

#include "util/parallel_for.hpp"
#include "util/path.hpp"

namespace vell::cli {

std::filesystem::path shown_path(const std::filesystem::path& path,
                                 const std::filesystem::path& repo_root) {
  return util::relative_to_root(path, repo_root);
}

namespace {

// Whether a byte next to a path in a message may belong to it: messages set paths off with
// spaces, quotes, backticks or the colon before the reason.
bool may_continue_path(char c) {
  constexpr std::string_view kBounds = " \t\n`'\":;,()[]{}<>";
  return kBounds.find(c) == std::string_view::npos;
}

void replace_root(std::string& text, std::string_view root, std::string_view given) {
  if (root.empty() || root == given) return;
  std::string result;
  std::size_t copied = 0;
  // The search resumes one byte on, so a rejected hit cannot hide a good one that begins inside
  // it.
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 1)) {
    const std::size_t end = at + root.size();
    const bool starts = at == 0 || !may_continue_path(text[at - 1]);
    // With root "/w/repo" and given ".", "/w/repo/a.txt" becomes "./a.txt", while "/w/repo2/a.txt"
    // stays because "2" may continue the name. A root ending in "/" is already at a boundary.
    const bool ends = root.back() == '/' || end == text.size() || text[end] == '/' ||
                      !may_continue_path(text[end]);
    // A hit before `copied` overlaps a root that was already replaced.
    if (!starts || !ends || at < copied) continue;
    result.append(text, copied, at - copied);
    result.append(given);
    copied = end;
  }
  if (copied == 0) return;
  result.append(text, copied);
  text = std::move(result);
}

}  // namespace

std::string with_root_as_given(std::string_view text, std::string_view root,
                               std::string_view given) {
  std::string shown(text);
  replace_root(shown, root, given);
  // Messages show a path's bytes as UTF-8, invalid ones replaced.
  const std::string displayed = util::path_display(std::filesystem::path(root));
  // A second pass over the same bytes could hit the text just put in: with root "/w" and given
  // "/w/../w" it would replace the new "/w" again.
  if (displayed != root)
    replace_root(shown, displayed, util::path_display(std::filesystem::path(given)));
  return shown;
}

void show_root_in_messages(std::span<model::Diagnostic> diagnostics,
                           const std::filesystem::path& root, const std::filesystem::path& given) {
  if (root == given) return;
  const std::string displayed = util::path_display(root);
  for (model::Diagnostic& diagnostic : diagnostics) {
    const std::string& message = diagnostic.message();
    // A cheap test without boundaries: it may let a finding through that then keeps its text, but
    // it spares the others being made again.
    if (message.find(root.native()) == std::string::npos &&
        message.find(displayed) == std::string::npos) {
      continue;
    }
    // A finding's text is fixed once made: the same finding is made again around the new text.
    auto shown = model::Diagnostic::make(
        diagnostic.code(), with_root_as_given(message, root.native(), given.native()));
    if (!shown) continue;
    if (const auto& subject = diagnostic.subject()) shown->subject(*subject);
    if (const auto& location = diagnostic.location()) {
      if (location->line && location->column) {
        shown->at(location->path, *location->line, *location->column);
      } else {
        shown->file(location->path);
      }
    }
    if (const auto& field = diagnostic.field()) shown->field(*field);
    // This comes last because the steps above still read the old finding.
    diagnostic = std::move(*shown);
  }
}

void show_paths(std::span<model::Diagnostic> diagnostics, const std::filesystem::path& repo_root) {
  // Each finding is its own; a large lint has one per requirement.
  constexpr std::size_t kFindingsPerThread = 2048;
  util::parallel_for(diagnostics.size(),
                     util::thread_count_for(diagnostics.size(), kFindingsPerThread),
                     [&](std::size_t i) {
                       model::Diagnostic& diagnostic = diagnostics[i];
                       const auto& location = diagnostic.location();
                       if (!location) return;
                       std::filesystem::path shown = shown_path(location->path, repo_root);
                       if (location->line && location->column) {
                         // Both numbers are copied out first, as `location` may refer into the
                         // finding that at() changes.
                         const std::size_t line = *location->line;
                         const std::size_t column = *location->column;
                         diagnostic.at(shown, line, column);
                       } else {
                         diagnostic.file(shown);
                       }
                     });
}

}  // namespace vell::cli

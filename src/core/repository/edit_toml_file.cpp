#include "core/repository/edit_toml_file.hpp"

#include <string>
#include <utility>

#include "util/atomic_file.hpp"
#include "util/read_file.hpp"

namespace vell::repository {

model::Result<std::optional<std::string>> edited_text(const std::filesystem::path& path,
                                                      const DocumentEdit& edit) {
  auto text = util::read_text_file(path);
  if (!text) {
    return util::unexpected(model::io_error(path, text.error()));
  }
  auto document = toml::EditDocument::parse(*text);
  if (!document) {
    return util::unexpected(model::VellError(
        model::errors::TomlEdit{path, model::Cause{document.error().message, {}}}));
  }
  if (auto edited = edit(*document); !edited) {
    return util::unexpected(
        model::VellError(model::errors::TomlEdit{path, model::Cause{edited.error().message, {}}}));
  }
  if (document->text() == *text) return std::optional<std::string>();
  return std::optional<std::string>(document->text());
}

model::Result<bool> edit_toml_file(const std::filesystem::path& path, const DocumentEdit& edit) {
  auto text = edited_text(path, edit);
  if (!text) return util::unexpected(std::move(text).error());
  if (!*text) return false;
  if (auto written = util::replace_file_atomically(path, **text); !written) {
    return util::unexpected(model::io_error(path, written.error()));
  }
  return true;
}

model::Result<std::vector<std::filesystem::path>> edit_toml_files(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits) {
  util::ReplaceBatch batch;
  std::vector<std::filesystem::path> changed;
  for (const auto& [path, edit] : edits) {
    auto text = edited_text(path, edit);
    if (!text) return util::unexpected(std::move(text).error());
    if (!*text) continue;
    if (auto added = batch.add(path, **text); !added) {
      return util::unexpected(model::io_error(path, added.error()));
    }
    changed.push_back(path);
  }
  if (auto committed = batch.commit(); !committed) {
    return util::unexpected(model::io_error(committed.error().path, committed.error()));
  }
  return changed;
}

DocumentEdit content_hash_edit(std::string hash) {
  return [value = toml::FreeValue{std::move(hash)}](toml::EditDocument& document) {
    return document.set("content_hash", value);
  };
}

model::Result<bool> write_content_hash(const std::filesystem::path& path, std::string_view hash) {
  return edit_toml_file(path, content_hash_edit(std::string(hash)));
}

}  // namespace vell::repository

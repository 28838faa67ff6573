#include "core/repository/edit_toml_file.hpp"

#include <string>
#include <utility>

#include "util/atomic_file.hpp"
#include "util/read_file.hpp"

namespace vell::repository {

model::Result<bool> edit_toml_file(const std::filesystem::path& path, const DocumentEdit& edit) {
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
  if (document->text() == *text) return false;
  if (auto written = util::replace_file_atomically(path, document->text()); !written) {
    return util::unexpected(model::io_error(path, written.error()));
  }
  return true;
}

model::Result<bool> write_content_hash(const std::filesystem::path& path, std::string_view hash) {
  const toml::FreeValue value{std::string(hash)};
  return edit_toml_file(
      path, [&value](toml::EditDocument& document) { return document.set("content_hash", value); });
}

}  // namespace vell::repository

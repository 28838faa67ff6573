/*
 * Binds the [repository] keys to RepositoryLayout and gives the same record as JSON.
 */
#include "core/config/repository_layout.hpp"

#include "toml/json_form.hpp"

namespace vell::config {

const toml::RecordDescription<RepositoryLayout>& describe(toml::Tag<RepositoryLayout>) {
  // No key is required: an omitted directory keeps its member initialiser, such as .vell/needs for
  // needs_dir, and an omitted list stays empty.
  static const auto description =
      toml::RecordBuilder<RepositoryLayout>("RepositoryLayout")
          .defaulted("requirements_dir", &RepositoryLayout::requirements_dir, toml::text())
          .defaulted("stakeholders_dir", &RepositoryLayout::stakeholders_dir, toml::text())
          .defaulted("needs_dir", &RepositoryLayout::needs_dir, toml::text())
          .defaulted("required_files", &RepositoryLayout::required_files, toml::list(toml::text()))
          .defaulted("required_dirs", &RepositoryLayout::required_dirs, toml::list(toml::text()))
          .build();
  return description;
}

util::JsonValue serialize(const RepositoryLayout& value) { return toml::to_json_value(value); }

}  // namespace vell::config

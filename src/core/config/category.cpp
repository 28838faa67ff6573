/*
 * Binds the keys of a category table to the members of Category, with name and level required and
 * the others free to be left out of a table.
 */
#include "core/config/category.hpp"

namespace vell::config {

const toml::RecordDescription<Category>& describe(toml::Tag<Category>) {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const auto description =
      toml::RecordBuilder<Category>("Category")
          .required("name", &Category::name, toml::text())
          .required("level", &Category::level, toml::u8())
          // Optional rather than defaulted: a positional category must still give it.
          .optional("description", &Category::description, toml::text())
          .defaulted("is_root", &Category::is_root, toml::boolean(),
                     {.doc = "Marks this category as a traceability root. At least one category "
                             "should set this\nto `true` for orphan detection to work."})
          .build();
  return description;
}

}  // namespace vell::config

/*
 * Binds the keys of a standards entry to the fields of `Standard`.
 */
#include "core/config/standard.hpp"

namespace vell::config {

const toml::RecordDescription<Standard>& describe(toml::Tag<Standard>) {
  // Built on the first call only; later calls return the same object, which lives until program
  // exit.
  static const auto description = toml::RecordBuilder<Standard>("Standard")
                                      .required("id", &Standard::id, toml::text())
                                      .required("title", &Standard::title, toml::text())
                                      .optional("revision", &Standard::revision, toml::text())
                                      .build();
  return description;
}

}  // namespace vell::config

/*
 * Ties the TOML keys of an Allocation to its members, each a list of texts, in one description
 * that is built once and shared by all callers.
 */
#include "core/model/allocation.hpp"

namespace vell::model {

// The unnamed tag carries no data; its type alone picks this overload among those for other
// records.
const toml::RecordDescription<Allocation>& describe(toml::Tag<Allocation>) {
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  // Static, so the returned reference stays valid after the call.
  static const auto description = toml::RecordBuilder<Allocation>("Allocation")
                                      .defaulted("subsystems", &Allocation::subsystems,
                                                 toml::list(toml::text()), {.written = kNotEmpty})
                                      .defaulted("components", &Allocation::components,
                                                 toml::list(toml::text()), {.written = kNotEmpty})
                                      .defaulted("software_modules", &Allocation::software_modules,
                                                 toml::list(toml::text()), {.written = kNotEmpty})
                                      .defaulted("source_files", &Allocation::source_files,
                                                 toml::list(toml::text()), {.written = kNotEmpty})
                                      .build();
  return description;
}

}  // namespace vell::model

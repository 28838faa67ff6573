#include "core/model/allocation.hpp"

namespace vell::model {

const toml::RecordDescription<Allocation>& describe(toml::Tag<Allocation>) {
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  static const auto description =
      toml::RecordBuilder<Allocation>("Allocation", {.doc = "Where a requirement is allocated."})
          .defaulted("subsystems", &Allocation::subsystems, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Subsystems."})
          .defaulted("components", &Allocation::components, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Components."})
          .defaulted("software_modules", &Allocation::software_modules, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Software modules."})
          .defaulted("source_files", &Allocation::source_files, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Source files."})
          .build();
  return description;
}

}  // namespace vell::model

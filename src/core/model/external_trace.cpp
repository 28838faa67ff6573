#include "core/model/external_trace.hpp"

namespace vell::model {

const toml::RecordDescription<ExternalTrace>& describe(toml::Tag<ExternalTrace>) {
  static const auto description =
      toml::RecordBuilder<ExternalTrace>("ExternalTrace",
                                         {.doc = "A link to an item outside the repository."})
          .required("type", &ExternalTrace::type, toml::text(), {.doc = "Kind of the item."})
          .required("ref", &ExternalTrace::ref, toml::text(), {.doc = "Reference to the item."})
          .build();
  return description;
}

}  // namespace vell::model

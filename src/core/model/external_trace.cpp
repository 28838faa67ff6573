/*
 * Describes an external trace as a TOML record with two text keys, both required; the description
 * is built once and then shared.
 */
#include "core/model/external_trace.hpp"

namespace vell::model {

const toml::RecordDescription<ExternalTrace>& describe(toml::Tag<ExternalTrace>) {
  static const auto description = toml::RecordBuilder<ExternalTrace>("ExternalTrace")
                                      .required("type", &ExternalTrace::type, toml::text())
                                      .required("ref", &ExternalTrace::ref, toml::text())
                                      .build();
  return description;
}

}  // namespace vell::model

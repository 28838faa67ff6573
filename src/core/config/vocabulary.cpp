/*
 * Holds the descriptions of five small policy tables, each a set of required keys filled with text
 * lists or plain text. The `Tag` argument carries no data and only selects the overload for a
 * record type. Each description is a function-local static, built on first use and then shared, so
 * callers may keep the returned reference.
 */
#include "core/config/vocabulary.hpp"

namespace vell::config {

const toml::RecordDescription<TypePolicy>& describe(toml::Tag<TypePolicy>) {
  static const auto description =
      toml::RecordBuilder<TypePolicy>("TypePolicy")
          .required("allowed", &TypePolicy::allowed, toml::list(toml::text()))
          .build();
  return description;
}

const toml::RecordDescription<VerificationPolicy>& describe(toml::Tag<VerificationPolicy>) {
  // `levels` is a key of the priority and criticality tables too; each description binds it to its
  // own struct, so the lists stay independent.
  static const auto description =
      toml::RecordBuilder<VerificationPolicy>("VerificationPolicy")
          .required("methods", &VerificationPolicy::methods, toml::list(toml::text()))
          .required("levels", &VerificationPolicy::levels, toml::list(toml::text()))
          .required("phases", &VerificationPolicy::phases, toml::list(toml::text()))
          .build();
  return description;
}

const toml::RecordDescription<LifecyclePolicy>& describe(toml::Tag<LifecyclePolicy>) {
  // The keys are described separately: `default_state` is read as plain text, without reference to
  // the entries of `states`.
  static const auto description =
      toml::RecordBuilder<LifecyclePolicy>("LifecyclePolicy")
          .required("states", &LifecyclePolicy::states, toml::list(toml::text()))
          .required("default_state", &LifecyclePolicy::default_state, toml::text())
          .build();
  return description;
}

const toml::RecordDescription<PriorityPolicy>& describe(toml::Tag<PriorityPolicy>) {
  static const auto description =
      toml::RecordBuilder<PriorityPolicy>("PriorityPolicy")
          .required("levels", &PriorityPolicy::levels, toml::list(toml::text()))
          .build();
  return description;
}

const toml::RecordDescription<CriticalityPolicy>& describe(toml::Tag<CriticalityPolicy>) {
  static const auto description =
      toml::RecordBuilder<CriticalityPolicy>("CriticalityPolicy")
          .required("levels", &CriticalityPolicy::levels, toml::list(toml::text()))
          .build();
  return description;
}

}  // namespace vell::config

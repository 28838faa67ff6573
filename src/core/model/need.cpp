#include "core/model/need.hpp"

namespace vell::model {

const toml::RecordDescription<Acceptance>& describe(toml::Tag<Acceptance>) {
  static const auto description =
      toml::RecordBuilder<Acceptance>("Acceptance", {.doc = "How a need is judged met."})
          .optional("criteria", &Acceptance::criteria, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Acceptance criteria."})
          .optional("validated_by", &Acceptance::validated_by, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Who validated the need."})
          .defaulted("validated_at", &Acceptance::validated_at, toml::date(),
                     {.written = toml::Written::kPresent, .doc = "Day it was validated."})
          .build();
  return description;
}

const toml::RecordDescription<Need>& describe(toml::Tag<Need>) {
  static const auto description =
      toml::RecordBuilder<Need>("Need", {.doc = "A stakeholder need."})
          .required("id", &Need::id, toml::identifier<NeedId>("NeedId"),
                    {.doc = "Unique identifier, also the file name."})
          .required("title", &Need::title, toml::text(), {.doc = "Short title."})
          .required("state", &Need::state, toml::text(), {.doc = "Lifecycle state."})
          .optional("priority", &Need::priority, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Priority."})
          .defaulted("stakeholders", &Need::stakeholders,
                     toml::list(toml::identifier<StakeholderId>("StakeholderId")),
                     {.written = toml::Written::kNotEmpty, .doc = "Who raised the need."})
          .defaulted("keywords", &Need::keywords, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Keywords."})
          .required("statement", &Need::statement, toml::text(), {.doc = "The need itself."})
          .optional("rationale", &Need::rationale, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Why it is needed."})
          .optional("content_hash", &Need::content_hash, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Stored content hash."})
          .optional("acceptance", &Need::acceptance, toml::record<Acceptance>(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Acceptance group."})
          .build();
  return description;
}

}  // namespace vell::model

/*
 * Maps a need and its nested acceptance group to TOML keys. Each description is built on first use
 * and then shared, and the need's description refers to the acceptance record for its last key.
 */
#include "core/model/need.hpp"

#include "core/model/common_texts.hpp"

namespace vell::model {

// None of the three keys is required, so a group without values can still be read as present,
// which differs from having no group at all.
const toml::RecordDescription<Acceptance>& describe(toml::Tag<Acceptance>) {
  static const auto description =
      toml::RecordBuilder<Acceptance>("Acceptance")
          .optional("criteria", &Acceptance::criteria, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .optional("validated_by", &Acceptance::validated_by, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("validated_at", &Acceptance::validated_at, toml::date(),
                     {.written = toml::Written::kPresent})
          .build();
  return description;
}

// `stored_hash_check` has no key here, so it is not part of the file, yet the defaulted comparison
// of needs does include it. `content_hash` is handled as plain text; nothing in this description
// computes it or compares it with `compute_content_hash`.
const toml::RecordDescription<Need>& describe(toml::Tag<Need>) {
  static const auto description =
      toml::RecordBuilder<Need>("Need")
          .required("id", &Need::id, toml::identifier<NeedId>("NeedId"))
          .required("title", &Need::title, toml::text())
          .required("state", &Need::state, toml::text(common_states()))
          .optional("priority", &Need::priority, toml::text(common_priorities()),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("stakeholders", &Need::stakeholders,
                     toml::list(toml::identifier<StakeholderId>("StakeholderId")),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("keywords", &Need::keywords, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .required("statement", &Need::statement, toml::text())
          .optional("rationale", &Need::rationale, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .optional("content_hash", &Need::content_hash, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .optional("acceptance", &Need::acceptance, toml::record<Acceptance>(),
                    {.written = toml::Written::kPresentOrNull})
          .build();
  return description;
}

}  // namespace vell::model

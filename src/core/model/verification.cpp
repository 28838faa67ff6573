#include "core/model/verification.hpp"

#include "toml/json_form.hpp"
#include "toml/writer.hpp"

namespace vell::model {

const toml::RecordDescription<VerificationActivity>& describe(toml::Tag<VerificationActivity>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  static const auto description =
      toml::RecordBuilder<VerificationActivity>(
          "VerificationActivity", {.doc = "One planned verification activity of a requirement."})
          .required("id", &VerificationActivity::id, toml::text(),
                    {.doc = "Key under which evidence is recorded."})
          .required("name", &VerificationActivity::name, toml::text(), {.doc = "Short name."})
          .optional("procedure", &VerificationActivity::procedure, toml::text(),
                    {.written = kPresentOrNull, .doc = "How the activity is carried out."})
          .optional("expected_result", &VerificationActivity::expected_result, toml::text(),
                    {.written = kPresentOrNull, .doc = "What a pass looks like."})
          .optional("status", &VerificationActivity::status, toml::text(),
                    {.written = kPresentOrNull, .doc = "Hand-written result."})
          .defaulted("executed_at", &VerificationActivity::executed_at, toml::date(),
                     {.written = toml::Written::kPresent, .doc = "Day it was carried out."})
          .defaulted(
              "evidence", &VerificationActivity::evidence, toml::list(toml::text()),
              {.written = toml::Written::kNotEmpty, .doc = "Paths or URLs of manual evidence."})
          .build();
  return description;
}

const toml::RecordDescription<Verification>& describe(toml::Tag<Verification>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  static const auto description =
      toml::RecordBuilder<Verification>("Verification", {.doc = "How a requirement is verified."})
          .required("method", &Verification::method, toml::text(), {.doc = "Verification method."})
          .required("level", &Verification::level, toml::text(), {.doc = "Verification level."})
          .required("phase", &Verification::phase, toml::text(), {.doc = "Verification phase."})
          .optional("owner", &Verification::owner, toml::text(),
                    {.written = kPresentOrNull, .doc = "Who answers for the verification."})
          .optional("success_criteria", &Verification::success_criteria, toml::text(),
                    {.written = kPresentOrNull, .doc = "What counts as success."})
          .defaulted("activities", &Verification::activities,
                     toml::list(toml::record<VerificationActivity>()),
                     {.written = toml::Written::kNotEmpty, .doc = "Planned activities."})
          .build();
  return description;
}

std::string write_activity_toml(const VerificationActivity& activity, toml::Mode mode) {
  return toml::write_document(activity, mode);
}

void write_json(util::JsonWriter& out, const VerificationActivity& activity) {
  toml::write_json(activity, out);
}

}  // namespace vell::model

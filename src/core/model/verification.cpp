/*
 * Describes the verification plan and its activities to the record codec, and writes a single
 * activity as TOML or JSON. Each description is a function-local static, built on first use and
 * returned by reference. The plan's description nests the activity's as a list element, and both
 * writers hand the activity to the general codec, so key names and writing rules are set in one
 * place.
 */
#include "core/model/verification.hpp"

#include "core/model/common_texts.hpp"
#include "toml/json_form.hpp"
#include "toml/writer.hpp"

namespace vell::model {

const toml::RecordDescription<VerificationActivity>& describe(toml::Tag<VerificationActivity>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  // `executed_at` is a `std::optional` too, but it is registered as defaulted and with `kPresent`,
  // unlike the optional texts with `kPresentOrNull`. Check which rule a new field needs before
  // copying a neighbour.
  static const auto description =
      toml::RecordBuilder<VerificationActivity>("VerificationActivity")
          .required("id", &VerificationActivity::id, toml::text())
          .required("name", &VerificationActivity::name, toml::text())
          .optional("procedure", &VerificationActivity::procedure, toml::text(),
                    {.written = kPresentOrNull})
          .optional("expected_result", &VerificationActivity::expected_result, toml::text(),
                    {.written = kPresentOrNull})
          .optional("status", &VerificationActivity::status, toml::text(),
                    {.written = kPresentOrNull})
          .defaulted("executed_at", &VerificationActivity::executed_at, toml::date(),
                     {.written = toml::Written::kPresent})
          .defaulted("evidence", &VerificationActivity::evidence, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

const toml::RecordDescription<Verification>& describe(toml::Tag<Verification>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  // Method, level and phase are required and get their common texts passed to `text()`; the owner
  // and the success criteria are optional plain texts.
  static const auto description =
      toml::RecordBuilder<Verification>("Verification")
          .required("method", &Verification::method, toml::text(common_methods()))
          .required("level", &Verification::level, toml::text(common_levels()))
          .required("phase", &Verification::phase, toml::text(common_phases()))
          .optional("owner", &Verification::owner, toml::text(), {.written = kPresentOrNull})
          .optional("success_criteria", &Verification::success_criteria, toml::text(),
                    {.written = kPresentOrNull})
          .defaulted("activities", &Verification::activities,
                     toml::list(toml::record<VerificationActivity>()),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

std::string write_activity_toml(const VerificationActivity& activity, toml::Mode mode) {
  return toml::write_document(activity, mode);
}

// Takes the writer first, whereas the codec function it calls takes the record first.
void write_json(util::JsonWriter& out, const VerificationActivity& activity) {
  toml::write_json(activity, out);
}

}  // namespace vell::model

#include "core/model/approval.hpp"

namespace vell::model {

const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>) {
  static const auto description =
      toml::RecordBuilder<Approval>("Approval", {.doc = "Approval and baseline of a requirement."})
          .defaulted(
              "baselined_at", &Approval::baselined_at, toml::date(),
              {.written = toml::Written::kPresent, .doc = "Day the requirement was baselined."})
          .optional("baselined_by", &Approval::baselined_by, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Who baselined it."})
          .defaulted("approved_by", &Approval::approved_by, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Who approved it."})
          .defaulted("ecr_ids", &Approval::ecr_ids, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Change-request identifiers."})
          .build();
  return description;
}

}  // namespace vell::model

/*
 * Maps the approval group to its four TOML keys. The tag argument only picks this overload, and
 * the finished description is shared by everyone who asks for it.
 */
#include "core/model/approval.hpp"

namespace vell::model {

const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>) {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const auto description =
      toml::RecordBuilder<Approval>("Approval")
          .defaulted("baselined_at", &Approval::baselined_at, toml::date(),
                     {.written = toml::Written::kPresent})
          .optional("baselined_by", &Approval::baselined_by, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("approved_by", &Approval::approved_by, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("ecr_ids", &Approval::ecr_ids, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

}  // namespace vell::model

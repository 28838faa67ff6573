/*
 * Ties the root table's keys to the members of Config and derives the regular expression for
 * requirement ids from the loaded values. The two parts meet in the identification and categories
 * members, which the description fills and id_pattern reads.
 */
#include "core/config/config.hpp"

#include "util/regex.hpp"

namespace vell::config {

const toml::RecordDescription<Config>& describe(toml::Tag<Config>) {
  using C = Config;
  // Any u32 passes as schema_version here; load_config compares it with the supported version
  // before it reads the whole document.
  static const auto description =
      toml::RecordBuilder<C>("Config")
          .required("schema_version", &C::schema_version, toml::u32(),
                    {.doc = "File format version; must equal the version supported by this "
                            "build of vell."})
          .defaulted("repository", &C::repository, toml::record<RepositoryLayout>())
          .required("project", &C::project, toml::record<ProjectMeta>())
          .required("identification", &C::identification, toml::record<IdentificationScheme>())
          .required("categories", &C::categories, toml::map(toml::record<Category>()))
          .required("types", &C::types, toml::record<TypePolicy>())
          .required("verification", &C::verification, toml::record<VerificationPolicy>())
          .required("lifecycle", &C::lifecycle, toml::record<LifecyclePolicy>())
          .required("priority", &C::priority, toml::record<PriorityPolicy>())
          .required("criticality", &C::criticality, toml::record<CriticalityPolicy>())
          .defaulted("standards", &C::standards, toml::list(toml::record<Standard>()))
          .required("validation", &C::validation, toml::record<ValidationRules>())
          .defaulted("scan", &C::scan, toml::record<ScanConfig>())
          .build();
  return description;
}

std::string Config::id_pattern() const {
  if (identification.id_pattern) {
    // A given pattern is returned as written, uncompiled, and prefix, separator, categories and
    // padding then have no say.
    return *identification.id_pattern;
  }
  std::string keys;
  bool first = true;
  for (const auto& entry : categories) {
    if (!first) {
      keys += '|';
    }
    first = false;
    keys += util::regex_escape(entry.first);
  }
  const std::string separator = util::regex_escape(identification.id_separator);
  // Prefix REQ, separator -, keys FUN and PERF and padding 4 give ^REQ-(FUN|PERF)-\d{4,}$, apart
  // from any escape of the separator; 0042 and 12345 both fit the number part.
  return "^" + util::regex_escape(identification.prefix) + separator + "(" + keys + ")" +
         separator + "\\d{" + std::to_string(identification.zero_padding) + ",}$";
}

}  // namespace vell::config

/*
 * Gives the codec tests a set of small records, each with a `describe` overload that binds TOML
 * keys to members and says when a field is written. A test names a record type, and the codec
 * picks the overload through `toml::Tag`. `Top` is the root of a document and nests the other
 * records, except `Probe`, which is read on its own. Each description is a local static, built on
 * the first call and shared by reference afterwards. The order of the builder calls is part of the
 * contract: it fixes the positional form of a record, the key list in messages and which missing
 * key is named first, so a reordering changes texts the tests compare exactly.
 */
#pragma once
// Test-only records that exercise every kind of field the descriptions offer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toml/codec.hpp"

namespace fixture {

namespace toml = vell::toml;
using vell::util::Date;

// Four fields, all absent-able, one of them a date.
struct Approval {
  std::optional<Date> baselined_at;
  std::optional<std::string> baselined_by;
  std::vector<std::string> approved_by;
  std::vector<std::string> ecr_ids;
  bool operator==(const Approval&) const = default;
};

// `defaulted` and `optional` both let a key be absent, but they differ in the positional form. A
// defaulted field may run out of elements, an optional one may not: `approval = []` fills in
// `baselined_at`, then stops at `baselined_by` with "invalid length 1".
inline const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>) {
  static const auto d =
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
  return d;
}

// A free value and an optional float.
struct Parameter {
  std::string name;
  // The key is `operator`, which C++ reserves, so the member has to be named differently.
  std::string op;
  toml::FreeValue value;
  std::optional<std::string> unit;
  std::optional<double> tolerance;
  bool operator==(const Parameter&) const = default;
};

// A positional parameter lists name, operator, value, unit and tolerance in this order. The last
// two may be absent as keys but not as elements: `["n", "<", 1, "mm"]` fails with "invalid length
// 4".
inline const toml::RecordDescription<Parameter>& describe(toml::Tag<Parameter>) {
  static const auto d = toml::RecordBuilder<Parameter>("Parameter")
                            .required("name", &Parameter::name, toml::text())
                            .required("operator", &Parameter::op, toml::text())
                            .required("value", &Parameter::value, toml::any_value())
                            .optional("unit", &Parameter::unit, toml::text(),
                                      {.written = toml::Written::kPresentOrNull})
                            .optional("tolerance", &Parameter::tolerance, toml::f64(),
                                      {.written = toml::Written::kPresentOrNull})
                            .build();
  return d;
}

// Integer widths, and a default that is not the type's zero.
struct Sizes {
  std::uint8_t level = 0;
  std::uint32_t count = 0;
  // An absent key leaves this initialiser in place, while a written `padding = 0` stays 0. A
  // default of 4 lets a test tell the two apart, which a default of 0 could not.
  std::size_t padding = 4;
  bool operator==(const Sizes&) const = default;
};

// `level` accepts 0 to 255 and `count` 0 to 4294967295. One above either limit is reported as an
// invalid value, not as a wrong type.
inline const toml::RecordDescription<Sizes>& describe(toml::Tag<Sizes>) {
  static const auto d = toml::RecordBuilder<Sizes>("Sizes")
                            .required("level", &Sizes::level, toml::u8())
                            .required("count", &Sizes::count, toml::u32())
                            .defaulted("padding", &Sizes::padding, toml::usize())
                            .build();
  return d;
}

// An older key name that still reads.
struct Rules {
  bool strict = false;
  std::vector<std::string> parents;
  bool operator==(const Rules&) const = default;
};

// `parents` is the main name and `parent_levels` an alias for the same member. Both appear in the
// list of expected keys, and a table holding both fails as a duplicate of `parents`.
inline const toml::RecordDescription<Rules>& describe(toml::Tag<Rules>) {
  static const auto d = toml::RecordBuilder<Rules>("Rules")
                            .required("strict", &Rules::strict, toml::boolean())
                            .defaulted("parents", &Rules::parents, toml::list(toml::text()),
                                       {.aliases = {"parent_levels"}})
                            .build();
  return d;
}

// Skips keys it does not know.
struct Probe {
  std::uint32_t schema_version = 0;
  bool operator==(const Probe&) const = default;
};

// `ignore_unknown` only skips foreign keys. `schema_version` stays required, so a document full of
// other keys still fails without it.
inline const toml::RecordDescription<Probe>& describe(toml::Tag<Probe>) {
  static const auto d = toml::RecordBuilder<Probe>("Probe", {.ignore_unknown = true})
                            .required("schema_version", &Probe::schema_version, toml::u32())
                            .build();
  return d;
}

// One field: "1 element" and a one-name key list.
struct Single {
  std::vector<std::string> allowed;
  bool operator==(const Single&) const = default;
};

inline const toml::RecordDescription<Single>& describe(toml::Tag<Single>) {
  static const auto d = toml::RecordBuilder<Single>("Single")
                            .required("allowed", &Single::allowed, toml::list(toml::text()))
                            .build();
  return d;
}

// Two fields: a two-name key list.
struct Link {
  std::string type;
  std::string ref;
  bool operator==(const Link&) const = default;
};

// A positional link needs both elements, and any further ones are dropped: `["url", "x",
// "surplus"]` reads as type `url` and ref `x`.
inline const toml::RecordDescription<Link>& describe(toml::Tag<Link>) {
  static const auto d = toml::RecordBuilder<Link>("Link")
                            .required("type", &Link::type, toml::text())
                            .required("ref", &Link::ref, toml::text())
                            .build();
  return d;
}

// A version-like text parsed by a callback: "major.minor".
struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  bool operator==(const Version&) const = default;
};

// The error text returned here becomes the whole message of the read error, so the tests compare
// it word for word. The empty text is tested first to get its own message instead of the one about
// the dot. For "2.5" the dot is at index 1, which gives major 2 and minor 5.
inline vell::util::Expected<Version, std::string> parse_version(std::string_view text) {
  if (text.empty()) return vell::util::unexpected(std::string("empty string, expected a version"));
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) {
    return vell::util::unexpected(std::string("expected a dot in the version"));
  }
  return Version{static_cast<unsigned>(std::stoul(std::string(text.substr(0, dot)))),
                 static_cast<unsigned>(std::stoul(std::string(text.substr(dot + 1))))};
}

// Turns the two numbers back into the form `parse_version` accepts. The original spelling is not
// kept: "02.5" is written as "2.5".
inline std::string format_version(const Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

// The root of a document: nested records, lists of records, maps and free tables.
struct Top {
  std::uint32_t schema_version = 0;
  std::string title;
  std::optional<Version> version;
  std::optional<Approval> approval;
  std::vector<Parameter> parameters;
  // The map sorts by name, so groups are visited alphabetically whatever their order in the
  // document.
  std::map<std::string, Sizes> groups;
  std::optional<Single> single;
  std::vector<Link> links;
  std::optional<Rules> rules;
  toml::FreeTable custom;
  bool draft = false;
  bool operator==(const Top&) const = default;
};

// The unknown-key message lists these keys in builder order, and `TOP_KEYS` in the reader test
// repeats that list by hand. Adding, renaming or moving a field here means changing the macro as
// well.
inline const toml::RecordDescription<Top>& describe(toml::Tag<Top>) {
  static const auto d =
      toml::RecordBuilder<Top>("Top")
          .required("schema_version", &Top::schema_version, toml::u32())
          .required("title", &Top::title, toml::text())
          .optional("version", &Top::version,
                    toml::parsed<Version>("version", "a version", &parse_version, &format_version),
                    {.written = toml::Written::kPresent})
          .optional("approval", &Top::approval, toml::record<Approval>(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("parameters", &Top::parameters, toml::list(toml::record<Parameter>()),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("groups", &Top::groups, toml::map(toml::record<Sizes>()),
                     {.written = toml::Written::kNotEmpty})
          .optional("single", &Top::single, toml::record<Single>(),
                    {.written = toml::Written::kPresent})
          .defaulted("links", &Top::links, toml::list(toml::record<Link>()))
          .optional("rules", &Top::rules, toml::record<Rules>(),
                    {.written = toml::Written::kPresent})
          .defaulted("custom", &Top::custom, toml::free_table(),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("draft", &Top::draft, toml::boolean(), {.written = toml::Written::kTrue})
          .build();
  return d;
}

}  // namespace fixture

#pragma once
// The fixed table of lint rules. Every finding names one of these codes and takes its
// severity from here.

#include <span>
#include <string_view>

#include "core/model/diagnostic.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

/// One row of the rule table; all texts have static storage.
struct Rule {
  std::string_view code;
  Severity severity;
  std::string_view summary;
  std::string_view fix;
};

namespace rules {

/// The 34 rules in table order: VL001 to VL031, then VL100 to VL102.
std::span<const Rule> all();

/// The rule with exactly this code (byte for byte, case-sensitive, untrimmed), or nullptr.
const Rule* rule(std::string_view code);

}  // namespace rules

/// Writes a rule as {code, severity, summary, fix}.
void write_json(util::JsonWriter& out, const Rule& rule);

/// Writes rules as a JSON array in the order given.
void write_json(util::JsonWriter& out, std::span<const Rule> rules);
}  // namespace vell::model

/*
 * Keeps one constant for each longer vocabulary word and hands the words out grouped by the field
 * they belong to. Each function builds an array of texts referring to these constants on its first
 * call, then returns a view of that same array every time. Record descriptions such as the one for
 * `Need` pass these views to their text fields.
 */
#include "core/model/common_texts.hpp"

#include <array>

namespace vell::model {
namespace {

using toml::CompactText;
using toml::SharedText;

// Words of seven characters or fewer fit in a text's own word and need no sharing.
constexpr SharedText kFunctional("Functional");
constexpr SharedText kPerformance("Performance");
constexpr SharedText kInterface("Interface");
constexpr SharedText kConstraint("Constraint");
constexpr SharedText kApproved("Approved");
constexpr SharedText kImplemented("Implemented");
constexpr SharedText kVerified("Verified");
constexpr SharedText kDeprecated("Deprecated");
// Eight characters, just one more than a text can hold in its own word, so this is about the
// shortest word worth listing here.
constexpr SharedText kCritical("Critical");
constexpr SharedText kSafetyCritical("Safety-Critical");
constexpr SharedText kMissionCritical("Mission-Critical");
constexpr SharedText kNonCritical("Non-Critical");
constexpr SharedText kAnalysis("Analysis");
constexpr SharedText kInspection("Inspection");
constexpr SharedText kDemonstration("Demonstration");
constexpr SharedText kIntegration("Integration");
constexpr SharedText kAcceptance("Acceptance");
constexpr SharedText kDevelopment("Development");
constexpr SharedText kPreRelease("Pre-release");

}  // namespace

// The constants are constexpr and so exist before any code runs, which makes this callable even
// while another file's statics are being set up.
std::span<const CompactText> common_types() {
  // The array must be static: a span owns nothing, and a view of a local array would dangle on
  // return. Its length is deduced from the list, so adding a word takes a new constant above and
  // an entry here, with no count to update.
  static const std::array kTexts = {
      CompactText::refer_to(kFunctional), CompactText::refer_to(kPerformance),
      CompactText::refer_to(kInterface), CompactText::refer_to(kConstraint)};
  return kTexts;
}

std::span<const CompactText> common_states() {
  static const std::array kTexts = {
      CompactText::refer_to(kApproved), CompactText::refer_to(kImplemented),
      CompactText::refer_to(kVerified), CompactText::refer_to(kDeprecated)};
  return kTexts;
}

std::span<const CompactText> common_priorities() {
  // The deduced type is an array of one text, so the caller still gets a span, here of length 1.
  static const std::array kTexts = {CompactText::refer_to(kCritical)};
  return kTexts;
}

std::span<const CompactText> common_criticalities() {
  static const std::array kTexts = {CompactText::refer_to(kSafetyCritical),
                                    CompactText::refer_to(kMissionCritical),
                                    CompactText::refer_to(kNonCritical)};
  return kTexts;
}

std::span<const CompactText> common_methods() {
  static const std::array kTexts = {CompactText::refer_to(kAnalysis),
                                    CompactText::refer_to(kInspection),
                                    CompactText::refer_to(kDemonstration)};
  return kTexts;
}

std::span<const CompactText> common_levels() {
  static const std::array kTexts = {CompactText::refer_to(kIntegration),
                                    CompactText::refer_to(kAcceptance)};
  return kTexts;
}

std::span<const CompactText> common_phases() {
  static const std::array kTexts = {CompactText::refer_to(kDevelopment),
                                    CompactText::refer_to(kPreRelease)};
  return kTexts;
}

}  // namespace vell::model

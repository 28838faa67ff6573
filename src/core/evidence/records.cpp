/*
 * Defines how evidence records map to their file and JSON forms. Each record type has one
 * description that ties a key to a struct member, a value kind and a rule for when the field is
 * written. The file description nests the descriptions of activity records and reviews in its
 * lists, and the JSON functions at the end hand the records to the toml library, which works from
 * the same descriptions.
 */
#include "core/evidence/records.hpp"

#include "toml/json_form.hpp"

namespace vell::evidence {

// Anything but kPassed gives "failed", so a new enumerator would be reported as a failure until it
// is handled here. The words are repeated in outcome_kind and have to stay equal to those.
std::string outcome_text(Outcome outcome) {
  return outcome == Outcome::kPassed ? "passed" : "failed";
}

namespace {

toml::EnumKind<Outcome> outcome_kind() {
  return toml::enumeration<Outcome>("Outcome",
                                    {{Outcome::kPassed, "passed"}, {Outcome::kFailed, "failed"}});
}

}  // namespace

// The documentation texts are those the published JSON Schema of the file shows.
const toml::RecordDescription<ActivityEvidence>& describe(toml::Tag<ActivityEvidence>) {
  using A = ActivityEvidence;
  // Built on the first call and shared from then on; C++ makes the initialization of a local
  // static safe when threads arrive together. The quoted keys are the file format, while the
  // member pointers may be renamed freely. Because unknown fields are ignored, renaming an
  // optional key would make existing files lose that value without an error. Fields that the
  // writer may leave out have to be declared optional or defaulted, not required, or a file
  // written here could not be read back.
  static const auto description =
      toml::RecordBuilder<A>(
          "ActivityEvidence",
          {.ignore_unknown = true,
           .doc = "The latest recorded result for one verification activity.\n\nUnknown fields "
                  "are ignored so that files written by a later vell still load."})
          .required("id", &A::id, toml::text(), {.doc = "Verification activity ID."})
          .required("requirement", &A::requirement,
                    toml::identifier<model::RequirementId>("RequirementId"),
                    {.doc = "Requirement that owned the activity when the evidence was recorded."})
          .required("requirement_hash", &A::requirement_hash, toml::text(),
                    {.doc = "The requirement's content hash when the evidence was recorded. If the "
                            "requirement's\ncurrent hash differs, the evidence is stale and the "
                            "activity is Suspect."})
          .required("outcome", &A::outcome, outcome_kind())
          .required("tests", &A::tests, toml::list(toml::text()),
                    {.doc = "Test cases that produced the outcome, as `path::name`: the linked "
                            "test's source file\nand the name the runner gave the case."})
          .optional("commit", &A::commit, toml::text(),
                    {.written = toml::Written::kPresentOrNull,
                     .doc = "Commit checked out when the evidence was recorded."})
          .optional("tests_hash", &A::tests_hash, toml::text(),
                    {.written = toml::Written::kPresent,
                     .doc = "Hash of the linked tests' source when they last ran."})
          .defaulted("unchanged_tests", &A::unchanged_tests, toml::boolean(),
                     {.written = toml::Written::kTrue,
                      .doc = "The requirement was re-verified after it changed, by the same tests "
                             "that passed for\nits earlier wording. It stays Suspect until someone "
                             "runs `vell review`."})
          .defaulted("upstream", &A::upstream, toml::map(toml::text()),
                     {.written = toml::Written::kNotEmpty,
                      .doc = "Content hashes of the requirement's ancestors and of the needs they "
                             "satisfy, when this\nversion of the requirement was first verified. A "
                             "later change to any of them makes\nthe requirement Suspect until it "
                             "is reviewed."})
          .build();
  return description;
}

// A review has no identifier of its own: the requirement serves as its key, and Evidence::review
// replaces an earlier review of the same requirement. The date is described as plain text, so its
// format is not checked at this point.
const toml::RecordDescription<Review>& describe(toml::Tag<Review>) {
  static const auto description =
      toml::RecordBuilder<Review>(
          "Review",
          {.ignore_unknown = true,
           .doc = "A person's or agent's confirmation that a requirement still holds after "
                  "something it\ndepends on changed, recorded with `vell review`."})
          .required("requirement", &Review::requirement,
                    toml::identifier<model::RequirementId>("RequirementId"))
          .required("requirement_hash", &Review::requirement_hash, toml::text(),
                    {.doc = "The requirement's content hash when it was reviewed; a later change "
                            "voids the review."})
          .defaulted("upstream", &Review::upstream, toml::map(toml::text()),
                     {.written = toml::Written::kNotEmpty,
                      .doc = "Content hashes of its ancestors and their needs when it was "
                             "reviewed."})
          .required("date", &Review::date, toml::text(),
                    {.doc = "Date of the review, `YYYY-MM-DD`."})
          .optional("commit", &Review::commit, toml::text(),
                    {.written = toml::Written::kPresentOrNull,
                     .doc = "Commit checked out when the review was recorded."})
          .optional("note", &Review::note, toml::text(), {.written = toml::Written::kPresent})
          .build();
  return description;
}

// Both lists are defaulted, so a file without any reviews can leave that key out. The schema
// version is only typed as an unsigned 32-bit number here; no value of it is compared or refused.
const toml::RecordDescription<EvidenceFile>& describe(toml::Tag<EvidenceFile>) {
  static const auto description =
      toml::RecordBuilder<EvidenceFile>("EvidenceFile", {.ignore_unknown = true})
          .required("schema_version", &EvidenceFile::schema_version, toml::u32())
          .optional("written_by", &EvidenceFile::written_by, toml::text(),
                    {.written = toml::Written::kPresent,
                     .doc = "Version of vell that last wrote the file."})
          .defaulted("activity", &EvidenceFile::activity,
                     toml::list(toml::record<ActivityEvidence>()))
          .defaulted("review", &EvidenceFile::review, toml::list(toml::record<Review>()),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

// The argument order is the reverse of the library's, and the toml qualifier is needed because the
// overloads of this namespace take the writer first. A passed record with no commit, no tests
// hash, unchanged_tests false and an empty upstream comes out with id, requirement,
// requirement_hash, outcome, tests and a null commit.
void write_json(util::JsonWriter& out, const ActivityEvidence& record) {
  toml::write_json(record, out);
}

void write_json(util::JsonWriter& out, const Review& review) { toml::write_json(review, out); }

// Without the qualifier the call would pick this same function and recurse without end.
util::JsonValue to_json_value(const ActivityEvidence& record) {
  return toml::to_json_value(record);
}

}  // namespace vell::evidence

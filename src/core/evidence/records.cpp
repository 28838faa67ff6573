#include "core/evidence/records.hpp"

#include "toml/json_form.hpp"

namespace vell::evidence {
namespace {

util::Expected<Outcome, std::string> parse_outcome(std::string_view text) {
  if (text == "passed") return Outcome::kPassed;
  if (text == "failed") return Outcome::kFailed;
  return util::unexpected("unknown variant `" + std::string(text) +
                          "`, expected `passed` or `failed`");
}

std::string format_outcome(const Outcome& outcome) { return outcome_text(outcome); }

}  // namespace

std::string outcome_text(Outcome outcome) {
  return outcome == Outcome::kPassed ? "passed" : "failed";
}

const toml::RecordDescription<ActivityEvidence>& describe(toml::Tag<ActivityEvidence>) {
  using A = ActivityEvidence;
  static const auto description =
      toml::RecordBuilder<A>("ActivityEvidence",
                             {.ignore_unknown = true,
                              .doc = "The latest recorded result of one verification activity."})
          .required("id", &A::id, toml::text(), {.doc = "Verification activity identifier."})
          .required("requirement", &A::requirement,
                    toml::identifier<model::RequirementId>("RequirementId"),
                    {.doc = "Requirement that owned the activity when the result was recorded."})
          .required("requirement_hash", &A::requirement_hash, toml::text(),
                    {.doc = "That requirement's content hash when the result was recorded."})
          .required("outcome", &A::outcome,
                    toml::parsed<Outcome>("Outcome", "enum Outcome", &parse_outcome,
                                          &format_outcome),
                    {.doc = "passed or failed."})
          .required("tests", &A::tests, toml::list(toml::text()),
                    {.doc = "Test cases that produced the outcome, as path::name."})
          .optional("commit", &A::commit, toml::text(),
                    {.written = toml::Written::kPresentOrNull,
                     .doc = "HEAD commit when the result was recorded."})
          .optional("tests_hash", &A::tests_hash, toml::text(),
                    {.written = toml::Written::kPresent,
                     .doc = "Combined source hash of the linked tests when they last ran."})
          .defaulted("unchanged_tests", &A::unchanged_tests, toml::boolean(),
                     {.written = toml::Written::kTrue,
                      .doc = "Verified again after a change by the same, unchanged tests."})
          .defaulted("upstream", &A::upstream, toml::map(toml::text()),
                     {.written = toml::Written::kNotEmpty,
                      .doc = "Content hashes of ancestors and their needs when first verified."})
          .build();
  return description;
}

const toml::RecordDescription<Review>& describe(toml::Tag<Review>) {
  static const auto description =
      toml::RecordBuilder<Review>(
          "Review", {.ignore_unknown = true, .doc = "The latest review of one requirement."})
          .required("requirement", &Review::requirement,
                    toml::identifier<model::RequirementId>("RequirementId"),
                    {.doc = "The reviewed requirement."})
          .required("requirement_hash", &Review::requirement_hash, toml::text(),
                    {.doc = "The requirement's content hash when it was reviewed."})
          .defaulted("upstream", &Review::upstream, toml::map(toml::text()),
                     {.written = toml::Written::kNotEmpty,
                      .doc = "Content hashes of ancestors and their needs when reviewed."})
          .required("date", &Review::date, toml::text(), {.doc = "Date of the review."})
          .optional("commit", &Review::commit, toml::text(),
                    {.written = toml::Written::kPresentOrNull,
                     .doc = "HEAD commit when the review was recorded."})
          .optional("note", &Review::note, toml::text(),
                    {.written = toml::Written::kPresent, .doc = "Why the requirement still holds."})
          .build();
  return description;
}

const toml::RecordDescription<EvidenceFile>& describe(toml::Tag<EvidenceFile>) {
  static const auto description =
      toml::RecordBuilder<EvidenceFile>(
          "EvidenceFile", {.ignore_unknown = true, .doc = "Verification evidence and reviews."})
          .required("schema_version", &EvidenceFile::schema_version, toml::u32(),
                    {.doc = "Version of the file format; only 1 is supported."})
          .optional("written_by", &EvidenceFile::written_by, toml::text(),
                    {.written = toml::Written::kPresent,
                     .doc = "Version of the program that last wrote the file."})
          .defaulted("activity", &EvidenceFile::activity,
                     toml::list(toml::record<ActivityEvidence>()),
                     {.doc = "The activity records."})
          .defaulted("review", &EvidenceFile::review, toml::list(toml::record<Review>()),
                     {.written = toml::Written::kNotEmpty, .doc = "The reviews."})
          .build();
  return description;
}

void write_json(util::JsonWriter& out, const ActivityEvidence& record) {
  toml::write_json(record, out);
}

void write_json(util::JsonWriter& out, const Review& review) { toml::write_json(review, out); }

util::JsonValue to_json_value(const ActivityEvidence& record) {
  return toml::to_json_value(record);
}

}  // namespace vell::evidence

#pragma once
// The two annotation forms (a decorator or attribute naming verifies, and a "vell: verifies"
// comment marker) and the smaller patterns that read display names and the titles of
// table-driven tests.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell::scan {

/// What an annotation line names.
struct Annotation {
  std::string activity;
  std::optional<std::string> case_name;  // present, possibly empty, when the annotation has one

  bool operator==(const Annotation&) const = default;
};

/// The word every annotation holds.
inline constexpr std::string_view kAnnotationWord = "verifies";

/// Whether `text` contains the word every annotation needs; a cheap test that lets the
/// scanner skip lines, and whole files, that cannot hold an annotation.
bool may_hold_annotation(std::string_view text);

/// Where the word every annotation needs next occurs in `text` at or after `from`, or npos.
std::size_t find_annotation_word(std::string_view text, std::size_t from);

/// The annotation on `line`: the decorator form is tried first, then the comment form.
std::optional<Annotation> recognize_annotation(std::string_view line);

/// A decorator or attribute annotation that a formatter split over several lines, the way
/// black, ruff and rustfmt write a call too long for its line: the opening parenthesis last on
/// the line, the arguments on one or two lines below, the closing parenthesis first on the
/// line after them. Read as the one-line form, so single quotes stay unrecognised.
struct SplitAnnotation {
  Annotation annotation;
  std::size_t last_line = 0;  // the index of the line the closing parenthesis is on
};

/// The split annotation that opens on line `at` of `lines`, or nothing.
std::optional<SplitAnnotation> recognize_split_annotation(
    const std::vector<std::string_view>& lines, std::size_t at);

/// Whether `line` is a comment annotation; such lines stay out of the source hash.
bool is_comment_annotation(std::string_view line);

/// The display name set on `line` (by @DisplayName(...), name = or DisplayName =), with each
/// backslash-escaped double quote decoded and no other escape.
std::optional<std::string> display_name(std::string_view line);

/// Whether `line` opens the table of a table-driven test (it.each([ and the like).
bool opens_each_table(std::string_view line);

/// The quoted title on the line that closes such a table and names its test, as written.
std::optional<std::string> each_title(std::string_view line);

}  // namespace vell::scan

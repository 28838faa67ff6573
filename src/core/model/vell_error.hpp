#pragma once
// The one failure type of the core operations. Each variant keeps what went wrong as typed
// fields and renders one fixed message; findings about repository content are diagnostics,
// not errors.

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/model/ids.hpp"
#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::model {

/// An underlying error from a library (I/O, TOML reader or editor, regex engine), kept as
/// its own message and its own developer-facing text.
struct Cause {
  std::string message;
  std::string debug;  // empty: the debug form shows the quoted message instead

  bool operator==(const Cause&) const = default;
};

namespace errors {

struct Io {
  std::filesystem::path path;
  Cause source;
};
struct TomlParse {
  std::filesystem::path path;
  Cause source;
};
struct TomlEdit {
  std::filesystem::path path;
  Cause source;
};
struct TomlSerialize {
  Cause source;
};
struct UnsupportedSchemaVersion {
  std::filesystem::path path;
  std::uint32_t found = 0;
  std::uint32_t supported = 0;
};
struct InvalidIdPattern {
  std::string pattern;
  Cause source;
};
struct InvalidScanPattern {
  std::string pattern;  // one pattern, or all of them joined with ", "
  std::string reason;
};
struct TestResults {
  std::filesystem::path path;
  std::string message;
};
struct RequirementNotFound {
  RequirementId id;
};
struct Git {
  std::string reason;
};
struct BaselineNotFound {
  std::string name;
};
struct InvalidBaselineName {
  std::string name;
};
/// Files left as they were because they changed on disk after vell read them and before it
/// could replace them (another program saved them meanwhile); the paths as given.
struct ChangedWhileWriting {
  std::vector<std::filesystem::path> paths;
};
/// A file or folder of vell's own that a symbolic link inside the repository leads out of it:
/// refused, so that a repository's author cannot have vell read or write elsewhere.
struct LinkOutside {
  std::filesystem::path link;    // relative to the top of the repository
  std::filesystem::path target;  // where it leads
  // What the user can do instead, where that is known: a clause of the message, its names
  // shown as `shown_name` shows them; empty where nothing is said.
  std::string remedy;
};

}  // namespace errors

/// The variants, in declaration order.
using VellErrorVariant =
    std::variant<errors::Io, errors::TomlParse, errors::TomlEdit, errors::TomlSerialize,
                 errors::UnsupportedSchemaVersion, errors::InvalidIdPattern,
                 errors::InvalidScanPattern, errors::TestResults, errors::RequirementNotFound,
                 errors::Git, errors::BaselineNotFound, errors::InvalidBaselineName,
                 errors::ChangedWhileWriting, errors::LinkOutside>;

namespace errors {

template <class V, class Variant>
struct IsAlternativeOf : std::false_type {};
template <class V, class... Vs>
struct IsAlternativeOf<V, std::variant<Vs...>>
    : std::bool_constant<(std::is_same_v<V, Vs> || ...)> {};

/// One of the variant records.
template <class V>
concept Alternative = IsAlternativeOf<std::decay_t<V>, VellErrorVariant>::value;

}  // namespace errors

class VellError {
 public:
  using Variant = VellErrorVariant;

  /// Needed by Expected<void, VellError>; holds an Io error with empty fields.
  VellError() = default;
  /// Wraps one variant.
  template <errors::Alternative V>
  VellError(V&& variant) : variant_(std::forward<V>(variant)) {}

  /// The variant held.
  const Variant& variant() const { return variant_; }
  /// The variant as V, or nullptr when another one is held.
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&variant_);
  }

  /// The user-facing message from the variant's fixed template.
  std::string message() const;
  /// The underlying error of Io, TomlParse, TomlEdit, TomlSerialize and InvalidIdPattern.
  const Cause* source() const;
  /// The developer-facing form naming the variant and its fields, for logs and assertions.
  std::string debug() const;

 private:
  Variant variant_;
};

/// What every fallible core operation returns.
template <class T>
using Result = util::Expected<T, VellError>;

/// A path that the repository's content chose (a link's name or target) as a message shows it:
/// on one line, its control characters written out (`\u{1b}`), so that it can neither add a
/// line of its own nor act on a terminal.
std::string shown_name(const std::filesystem::path& path);

/// The Io error of a failed file operation, naming `path` (the path as the caller gave it).
VellError io_error(const std::filesystem::path& path, const util::FileError& failure);

}  // namespace vell::model

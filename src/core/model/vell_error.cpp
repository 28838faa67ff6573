/*
 * Turns a typed failure into text for users, text for developers, or its underlying cause. Each of
 * these visits the variant held: the two text forms keep one hand-written template per record,
 * while the cause is found by the presence of a `source` field. Paths go through a different
 * helper for each purpose, lossy UTF-8 for most messages and quoted native bytes for the debug
 * form. Nothing is cached, so each call formats anew from the fields.
 */
#include "core/model/vell_error.hpp"

#include <fmt/format.h>

#include "util/control_characters.hpp"
#include "util/overloaded.hpp"
#include "util/utf8.hpp"

namespace vell::model {

namespace {

// Paths are raw bytes; messages show invalid sequences as U+FFFD, the field keeps them.
std::string shown(const std::filesystem::path& path) { return util::utf8_lossy(path.native()); }

std::string quoted(const std::filesystem::path& path) { return debug_quoted(path.native()); }

// Joins with ", " between entries: `a.toml` and `b.toml` give `a.toml, b.toml`, and an empty
// vector gives an empty string.
std::string shown_list(const std::vector<std::filesystem::path>& paths) {
  std::string list;
  for (const std::filesystem::path& path : paths) {
    if (!list.empty()) list += ", ";
    list += shown(path);
  }
  return list;
}

// Errors made by `io_error` take the fallback, since it leaves `debug` empty.
std::string cause_debug(const Cause& cause) {
  return cause.debug.empty() ? debug_quoted(cause.message) : cause.debug;
}

}  // namespace

std::string VellError::message() const {
  // There is no catch-all lambda, so a record added to the variant does not compile until it has a
  // message here and a form in `debug()`.
  return std::visit(
      util::Overloaded{
          [](const errors::Io& e) {
            return fmt::format("io error on {}: {}", shown(e.path), e.source.message);
          },
          [](const errors::TomlParse& e) {
            return fmt::format("failed to parse TOML {}: {}", shown(e.path), e.source.message);
          },
          [](const errors::TomlEdit& e) {
            return fmt::format("failed to parse TOML {}: {}", shown(e.path), e.source.message);
          },
          [](const errors::TomlSerialize& e) {
            return fmt::format("failed to serialize TOML: {}", e.source.message);
          },
          [](const errors::UnsupportedSchemaVersion& e) {
            return fmt::format("{} has schema_version {}, but this vell supports schema_version {}",
                               shown(e.path), e.found, e.supported);
          },
          [](const errors::InvalidIdPattern& e) {
            return fmt::format("invalid id pattern regex `{}`: {}", e.pattern, e.source.message);
          },
          [](const errors::InvalidScanPattern& e) {
            return fmt::format("invalid scan exclude pattern `{}`: {}", e.pattern, e.reason);
          },
          [](const errors::TestResults& e) {
            return fmt::format("failed to parse test results {}: {}", shown(e.path), e.message);
          },
          [](const errors::RequirementNotFound& e) {
            return fmt::format("requirement `{}` not found", e.id);
          },
          [](const errors::Git& e) { return fmt::format("git error: {}", e.reason); },
          [](const errors::BaselineNotFound& e) {
            // The index in `{0}` lets one argument fill both places: for `v1` the advice ends in
            // `vell baseline v1`.
            return fmt::format("baseline `{0}` not found \u2014 create it with `vell baseline {0}`",
                               e.name);
          },
          [](const errors::InvalidBaselineName& e) {
            return fmt::format(
                "invalid baseline name `{}`: must be non-empty and contain no `/` or whitespace",
                e.name);
          },
          [](const errors::ChangedWhileWriting& e) {
            // A single path becomes the subject of the sentence. Otherwise the count leads and the
            // paths follow: "2 files changed while vell was writing; run the command again:
            // a.toml, b.toml".
            if (e.paths.size() == 1) {
              return fmt::format("{} changed while vell was writing; run the command again",
                                 shown(e.paths.front()));
            }
            return fmt::format("{} files changed while vell was writing; run the command again: {}",
                               e.paths.size(), shown_list(e.paths));
          },
          [](const errors::LinkOutside& e) {
            // The names go through `shown_name` because the repository's content chose them.
            // `remedy` is inserted as it stands, so whoever fills it must have made its names
            // visible already; the "; " appears only when there is a remedy to introduce.
            return fmt::format(
                "refusing to follow `{}`: the symbolic link leads out of the repository, to "
                "`{}`{}{}",
                shown_name(e.link), shown_name(e.target), e.remedy.empty() ? "" : "; ",
                e.remedy);
          },
      },
      variant_);
}

// The pointer leads into this object: it must not be used after the error is destroyed or assigned
// to, so don't keep one taken from a temporary.
const Cause* VellError::source() const {
  // Whichever variants wrap an underlying error carry it as `source`.
  return std::visit(
      [](const auto& e) -> const Cause* {
        // Decided at compile time for each record, so a new one takes part just by naming its
        // `Cause` field `source`. The lambda spells out its return type because `std::visit` needs
        // the same type from every branch, and a bare `nullptr` would have its own.
        if constexpr (requires { e.source; }) {
          return &e.source;
        } else {
          // Records that keep their reason as plain text, such as `TestResults` with `message` or
          // `Git` with `reason`, end up here.
          return nullptr;
        }
      },
      variant_);
}

std::string VellError::debug() const {
  // Record and field names are typed out in the templates, so renaming one in the header leaves
  // the old name here. Doubled braces are fmt's escape for a single literal brace.
  return std::visit(
      util::Overloaded{
          [](const errors::Io& e) {
            return fmt::format("Io {{ path: {}, source: {} }}", quoted(e.path),
                               cause_debug(e.source));
          },
          [](const errors::TomlParse& e) {
            return fmt::format("TomlParse {{ path: {}, source: {} }}", quoted(e.path),
                               cause_debug(e.source));
          },
          [](const errors::TomlEdit& e) {
            return fmt::format("TomlEdit {{ path: {}, source: {} }}", quoted(e.path),
                               cause_debug(e.source));
          },
          [](const errors::TomlSerialize& e) {
            // Parentheses hold bare values without field names; the brace form is for records
            // whose fields are named.
            return fmt::format("TomlSerialize({})", cause_debug(e.source));
          },
          [](const errors::UnsupportedSchemaVersion& e) {
            return fmt::format("UnsupportedSchemaVersion {{ path: {}, found: {}, supported: {} }}",
                               quoted(e.path), e.found, e.supported);
          },
          [](const errors::InvalidIdPattern& e) {
            return fmt::format("InvalidIdPattern {{ pattern: {}, source: {} }}",
                               debug_quoted(e.pattern), cause_debug(e.source));
          },
          [](const errors::InvalidScanPattern& e) {
            return fmt::format("InvalidScanPattern({}, {})", debug_quoted(e.pattern),
                               debug_quoted(e.reason));
          },
          [](const errors::TestResults& e) {
            return fmt::format("TestResults {{ path: {}, message: {} }}", quoted(e.path),
                               debug_quoted(e.message));
          },
          [](const errors::RequirementNotFound& e) {
            return fmt::format("RequirementNotFound({})", debug_string(e.id));
          },
          [](const errors::Git& e) { return fmt::format("Git({})", debug_quoted(e.reason)); },
          [](const errors::BaselineNotFound& e) {
            return fmt::format("BaselineNotFound({})", debug_quoted(e.name));
          },
          [](const errors::InvalidBaselineName& e) {
            return fmt::format("InvalidBaselineName({})", debug_quoted(e.name));
          },
          [](const errors::ChangedWhileWriting& e) {
            // Unlike the message, this has no special case for one path: the brackets stay for
            // one, several or none, which gives `ChangedWhileWriting([])`.
            std::string paths;
            for (const std::filesystem::path& path : e.paths) {
              paths += (paths.empty() ? "" : ", ") + quoted(path);
            }
            return fmt::format("ChangedWhileWriting([{}])", paths);
          },
          [](const errors::LinkOutside& e) {
            return fmt::format("LinkOutside {{ link: {}, target: {}, remedy: {} }}",
                               quoted(e.link), quoted(e.target), debug_quoted(e.remedy));
          },
      },
      variant_);
}

std::string shown_name(const std::filesystem::path& path) {
  return util::visible_text(path.native());
}

// Only the failure's message survives. A caller that treats some error codes differently must test
// `failure.code` before converting, as `edited_text` does for `ENOENT`. `failure.path` is not
// consulted either, so pass it as `path` if it is the one to name.
VellError io_error(const std::filesystem::path& path, const util::FileError& failure) {
  return errors::Io{path, Cause{failure.message, {}}};
}

}  // namespace vell::model

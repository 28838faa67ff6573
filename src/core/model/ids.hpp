#pragma once
// Identifiers of requirements, needs and stakeholders: the text exactly as written in the
// item's file, never trimmed, folded or checked (fitting the project's pattern is a lint
// finding, not a property of the type).

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "util/json_writer.hpp"

namespace vell::model {

/// One identifier type per tag; the tags keep a NeedId out of a RequirementId slot.
template <class Tag>
class BasicId {
 public:
  BasicId() = default;
  /// Wraps the text as written; nothing is validated.
  explicit BasicId(std::string text) : text_(std::move(text)) {}
  explicit BasicId(std::string_view text) : text_(text) {}
  explicit BasicId(const char* text) : text_(text) {}

  /// The identifier's raw text.
  const std::string& str() const { return text_; }

  bool operator==(const BasicId&) const = default;
  /// Bytewise order: std::string compares its chars as unsigned bytes, shorter prefix first.
  std::strong_ordering operator<=>(const BasicId& other) const {
    const int c = text_.compare(other.text_);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }

 private:
  std::string text_;
};

struct RequirementIdTag {};
struct NeedIdTag {};
struct StakeholderIdTag {};

using RequirementId = BasicId<RequirementIdTag>;
using NeedId = BasicId<NeedIdTag>;
using StakeholderId = BasicId<StakeholderIdTag>;

/// Prints the raw text; stream width and fill are not applied by design of the display form.
template <class Tag>
std::ostream& operator<<(std::ostream& out, const BasicId<Tag>& id) {
  return out.write(id.str().data(), static_cast<std::streamsize>(id.str().size()));
}

/// Writes the identifier as a plain JSON string, with no wrapper and no kind.
template <class Tag>
void write_json(util::JsonWriter& out, const BasicId<Tag>& id) {
  out.string(id.str());
}

/// The text in double quotes with backslash escapes for quotes, backslashes, control
/// characters and bytes that are not valid UTF-8.
std::string debug_quoted(std::string_view text);

/// The developer-facing form, e.g. RequirementId("KELO-SYS-0001").
std::string debug_string(const RequirementId& id);

}  // namespace vell::model

template <class Tag>
struct std::hash<vell::model::BasicId<Tag>> {
  std::size_t operator()(const vell::model::BasicId<Tag>& id) const noexcept {
    return std::hash<std::string>{}(id.str());
  }
};

// Identifiers print bare: any width, fill or precision in the placeholder is accepted and
// ignored, so an identifier is never padded or cut.
template <class Tag>
struct fmt::formatter<vell::model::BasicId<Tag>> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class FormatContext>
  auto format(const vell::model::BasicId<Tag>& id, FormatContext& ctx) const
      -> decltype(ctx.out()) {
    return std::copy(id.str().begin(), id.str().end(), ctx.out());
  }
};

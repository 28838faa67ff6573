#pragma once
// The name of a baseline: non-empty, without "/" and without Unicode white space. The tag
// that records a baseline is kBaselineTagPrefix followed by the name.

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>

#include "core/model/vell_error.hpp"

namespace vell::git {

/// What every baseline tag's name starts with, below "refs/tags/".
inline constexpr std::string_view kBaselineTagPrefix = "vell/";

class BaselineName {
 public:
  /// The name, or InvalidBaselineName when the text is empty or holds "/" or white space.
  static model::Result<BaselineName> from_str(std::string_view text);

  /// The name's text.
  const std::string& str() const { return text_; }
  /// "vell/" followed by the name.
  std::string tag_name() const;

  bool operator==(const BaselineName&) const = default;

 private:
  explicit BaselineName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

/// Prints the text; stream width and fill are not applied.
std::ostream& operator<<(std::ostream& out, const BaselineName& name);

}  // namespace vell::git

// Prints bare: any width or alignment in the placeholder is accepted and ignored.
template <>
struct fmt::formatter<vell::git::BaselineName> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class FormatContext>
  auto format(const vell::git::BaselineName& name, FormatContext& ctx) const
      -> decltype(ctx.out()) {
    return std::copy(name.str().begin(), name.str().end(), ctx.out());
  }
};

/*
 * Checks text for use as a baseline name and turns names back into tag names or bare text.
 */
#include "core/git/baseline_name.hpp"

#include "util/utf8.hpp"

namespace vell::git {

model::Result<BaselineName> BaselineName::from_str(std::string_view text) {
  bool valid = !text.empty() && text.find('/') == std::string_view::npos;
  for (const auto& point : util::CodePoints(text)) {
    if (!valid) break;
    // Bytes that do not decode are not rejected here, so a name that passes may still be refused
    // by check_tag_name.
    if (point.valid && util::is_unicode_whitespace(point.value)) valid = false;
  }
  if (!valid) {
    return util::unexpected(
        model::VellError(model::errors::InvalidBaselineName{std::string(text)}));
  }
  return BaselineName(std::string(text));
}

std::string BaselineName::tag_name() const { return std::string(kBaselineTagPrefix) + text_; }

std::ostream& operator<<(std::ostream& out, const BaselineName& name) {
  return out.write(name.str().data(), static_cast<std::streamsize>(name.str().size()));
}

}  // namespace vell::git

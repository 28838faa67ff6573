/*
 * Turns the configured or derived id pattern into a compiled regex, reporting both kinds of
 * failure as InvalidIdPattern with the pattern and its cause.
 */
#include "core/config/id_pattern_regex.hpp"

#include "core/config/zero_padding.hpp"

namespace vell::config {

model::Result<util::Regex> compile_id_pattern(const Config& config) {
  std::string pattern = config.id_pattern();
  // A hand-written pattern does not use zero_padding, so the width is checked for a derived one
  // alone.
  if (!config.identification.id_pattern) {
    auto width = zero_padding_width(config.identification);
    if (!width) {
      return util::unexpected(model::VellError(
          model::errors::InvalidIdPattern{std::move(pattern), model::Cause{width.error(), {}}}));
    }
  }
  auto compiled = util::Regex::compile(pattern);
  if (!compiled) {
    return util::unexpected(model::VellError(model::errors::InvalidIdPattern{
        std::move(pattern), model::Cause{compiled.error().message, {}}}));
  }
  return std::move(compiled).value();
}

}  // namespace vell::config

#pragma once

#include "core/config/config.hpp"
#include "core/model/vell_error.hpp"
#include "util/regex.hpp"

namespace vell::config {

/// Compiles `Config::id_pattern`; a pattern the engine refuses, or a derived pattern whose zero
/// padding is beyond the supported width, gives `InvalidIdPattern`.
model::Result<util::Regex> compile_id_pattern(const Config& config);

}  // namespace vell::config

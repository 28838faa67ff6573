#pragma once
// The small text functions every part of the report uses to put free text into a line or a
// table cell, and the fixed orders and labels the sections share.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/verification_records.hpp"
#include "core/config/config.hpp"
#include "core/model/ids.hpp"

namespace vell::report {

/// The words of the text (split at Unicode White_Space) joined by single spaces.
std::string inline_text(std::string_view text);
/// inline_text appended to `out`.
void append_inline(std::string& out, std::string_view text);

/// inline_text with every "|" escaped as "\|": safe inside a table cell.
std::string cell(std::string_view text);
/// cell appended to `out`.
void append_cell(std::string& out, std::string_view text);

/// The ids, each in backticks, joined by ", ".
std::string id_list(std::span<const model::RequirementId> ids);
std::string id_list(std::span<const model::NeedId> ids);

/// The configured categories, by level and then key.
std::vector<std::pair<std::string, const config::Category*>> sorted_categories(
    const config::Config& config);

/// The category level used for ordering: the configured level, or 255 when the key names no
/// configured category.
std::uint8_t category_level(const config::Config& config, std::string_view key);

/// "Verified", "**Suspect**", "**Failed**", "In progress", "Planned" or "**Gap**".
std::string_view status_label(analysis::ClosureStatus status);

}  // namespace vell::report

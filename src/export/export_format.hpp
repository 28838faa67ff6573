#pragma once
// The file formats a requirement set can be exported to, and their names.

#include "util/name_table.hpp"

namespace vell::exports {

enum class ExportFormat { kCsv, kJson, kMarkdown };

/// The formats' names: the command line's values and the name in messages.
inline constexpr util::NameEntry<ExportFormat> kExportFormatNames[] = {
    {"csv", ExportFormat::kCsv},
    {"json", ExportFormat::kJson},
    {"markdown", ExportFormat::kMarkdown}};
static_assert(util::names_every_member(kExportFormatNames, 3));

}  // namespace vell::exports

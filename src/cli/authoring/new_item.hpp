#pragma once
// How the authoring commands hand over a new or added item: write it (or only show it on a
// dry run) and report it as text or as the `Created` JSON record.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "core/model/vell_error.hpp"
#include "core/model/verification.hpp"
#include "core/repository/id_allocation.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::authoring {

/// A new item file, ready to be written and reported.
struct NewItem {
  std::string_view kind;  // "Requirement", "Need", "Stakeholder"
  std::string id;
  std::filesystem::path path;  // as joined from the repository root, not made relative
  std::string file_text;       // the TOML document of the record to write
  std::function<void(util::JsonWriter&)> write_item;  // the JSON form of the record to report
};

/// Creates the item's file exclusively (nothing on a dry run) and reports it; exit code 0.
CommandResult finish(const Context& ctx, const NewItem& item, bool dry_run);

/// Reports an activity appended to `path` (already edited unless a dry run); exit code 0.
CommandResult finish_edit(const Context& ctx, std::string_view kind, const std::string& id,
                          const std::filesystem::path& path,
                          const model::VerificationActivity& activity, bool dry_run);

/// The new item's id: `given` when it is one safe file name, since it names the new file and
/// must stay inside its directory; otherwise the next free id (a usage error when none is left).
util::Expected<std::string, CommandError> choose_id(
    const std::optional<std::string>& given,
    const std::function<util::Expected<std::string, repository::IdAllocationError>()>& next_id);

}  // namespace vell::cli::authoring

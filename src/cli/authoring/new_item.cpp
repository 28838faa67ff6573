/*
 * Settles the id of a new item, writes its file and reports the result. finish writes before it
 * reports, so a failed write returns its error and no success record is printed; a dry run skips
 * the write but goes through the same reporting choice. finish_edit shares that reporting and
 * writes nothing itself, since its caller has edited the file by then. JSON output goes through
 * print_created, plain text through print_success or a dry-run preview.
 */
#include "cli/authoring/new_item.hpp"

#include <system_error>
#include <vector>

#include "core/repository/file_name_check.hpp"
#include "util/atomic_file.hpp"
#include "util/path.hpp"

namespace vell::cli::authoring {
namespace {

// Directories first, then the file itself, refusing one that exists; a file whose text could
// not be written whole is removed again, so no half item is left to fail loading later.
util::Expected<void, CommandError> create_item_file(const std::filesystem::path& path,
                                                    std::string_view text) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The return value of create_directories is not used: it is also false when the directories
    // already exist, which is fine here, so the error code alone tells a failure.
    if (ec)
      return util::unexpected(
          core_error(model::io_error(path, util::file_error(path, ec.value()))));
  }
  auto created = util::create_file_exclusively(path, text);
  if (!created) return util::unexpected(core_error(model::io_error(path, created.error())));
  return {};
}

// The `Created` record: id, path, dry_run, then the item's own JSON form.
util::Expected<void, CommandError> print_created(
    const Context& ctx, std::string_view id, const std::filesystem::path& relative, bool dry_run,
    const std::function<void(util::JsonWriter&)>& write_item) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.entry("id", id);
  writer.key("path");
  writer.path(relative.native());
  writer.key("dry_run");
  writer.boolean(dry_run);
  writer.key("item");
  // The callback follows a key, so it must write exactly one JSON value; none or two would break
  // the document.
  write_item(writer);
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

void print_success(const Context& ctx, std::string message, std::string_view id,
                   const std::filesystem::path& relative) {
  const std::vector<SuccessDetail> details = {{"id", std::string(id)},
                                              {"file", util::path_display(relative)}};
  ctx.out.success(message, details);
}

}  // namespace

util::Expected<std::string, CommandError> choose_id(
    const std::optional<std::string>& given,
    const std::function<util::Expected<std::string, repository::IdAllocationError>()>& next_id) {
  // A given id is returned unchanged and next_id is not called, so the allocator cannot fail a run
  // that names its own id.
  if (given) {
    if (auto safe = repository::check_id_file_name(*given); !safe) {
      return util::unexpected(CommandError::usage(safe.error()));
    }
    return *given;
  }
  auto next = next_id();
  // An allocation failure counts as a usage error, so it ends in exit code 2 and not 3.
  if (!next) return util::unexpected(CommandError::usage(next.error().message));
  return std::move(*next);
}

CommandResult finish(const Context& ctx, const NewItem& item, bool dry_run) {
  if (!dry_run) {
    // The check stands before create_item_file, so a run already cancelled here leaves neither new
    // directories nor a file.
    if (auto wanted = still_wanted(ctx); !wanted) return util::unexpected(wanted.error());
    if (auto written = create_item_file(item.path, item.file_text); !written) {
      return util::unexpected(written.error());
    }
  }
  const std::filesystem::path relative = util::relative_to_root(item.path, ctx.options.repo_root);
  if (ctx.options.json) {
    return exit_zero_after(print_created(ctx, item.id, relative, dry_run, item.write_item));
  }
  if (dry_run) {
    ctx.out.text("# would create " + util::path_display(relative) + "\n" + item.file_text + "\n");
  } else {
    print_success(ctx, std::string(item.kind) + " created", item.id, relative);
  }
  return ExitCode{0};
}

CommandResult finish_edit(const Context& ctx, std::string_view kind, const std::string& id,
                          const std::filesystem::path& path,
                          const model::VerificationActivity& activity, bool dry_run) {
  const std::filesystem::path relative = util::relative_to_root(path, ctx.options.repo_root);
  if (ctx.options.json) {
    // The lambda may hold activity by reference because print_created calls it before returning.
    return exit_zero_after(
        print_created(ctx, id, relative, dry_run,
                      [&activity](util::JsonWriter& out) { model::write_json(out, activity); }));
  }
  if (dry_run) {
    ctx.out.text("# would add to " + util::path_display(relative) + "\n" +
                 model::write_activity_toml(activity) + "\n");
  } else {
    print_success(ctx, std::string(kind) + " added", id, relative);
  }
  return ExitCode{0};
}

}  // namespace vell::cli::authoring

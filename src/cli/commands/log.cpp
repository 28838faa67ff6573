/*
 * Shows the commits that touched one requirement's file. `run` loads the set, turns the id into a
 * path, asks git for that path's history and prints it as JSON or as one text block. Both forms
 * share the message trimming and the UTC date helper, but differ for a commit without a time: null
 * in JSON, "unknown" in text.
 */
#include "cli/commands/log.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>

#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/output/style.hpp"
#include "core/model/entity_ref.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::log {
namespace {

// Trailing white space of any kind goes, line breaks included; the body stays.
std::string trimmed_message(std::string_view message) {
  return std::string(util::trim_whitespace_end(message));
}

std::string day_text(const std::chrono::sys_seconds& time) {
  // Rounds down instead of towards zero, so a time before 1970 keeps its day: one second before
  // the epoch gives 1969-12-31, not 1970-01-01.
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(time)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                     static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::string utc_date(const std::optional<std::chrono::sys_seconds>& time) {
  return time ? day_text(*time) : "unknown";
}

// RFC 3339 with the offset written out as +00:00, never Z.
std::string rfc3339(const std::chrono::sys_seconds& time) {
  // What is left after taking off the whole days is the time of day, from zero to just under 24
  // hours. For 90061 seconds that is 01:01:01 on 1970-01-02.
  const std::chrono::hh_mm_ss clock{time - std::chrono::floor<std::chrono::days>(time)};
  return fmt::format("{}T{:02}:{:02}:{:02}+00:00", day_text(time), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count());
}

util::Expected<void, CommandError> print_json(const Context& ctx, const std::string& id,
                                              const std::vector<git::CommitInfo>& commits) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.entry("id", id);
  writer.key("commits");
  writer.begin_array();
  for (const git::CommitInfo& commit : commits) {
    writer.begin_object();
    writer.entry("hash", commit.hash.str());
    writer.entry("author", commit.author);
    writer.key("timestamp");
    if (commit.timestamp) {
      writer.string(rfc3339(*commit.timestamp));
    } else {
      writer.null();
    }
    writer.entry("message", trimmed_message(commit.message));
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // History is looked up by file path, so the id has to belong to an item in the loaded set;
  // otherwise the command ends with a not-found error before git is asked.
  const std::optional<std::filesystem::path> path =
      loaded->path_of(model::EntityRef(model::RequirementId(args.id)));
  if (!path) {
    return util::unexpected(
        core_error(model::errors::RequirementNotFound{model::RequirementId(args.id)}));
  }
  auto found = loaded->git.requirement_history(*path);
  if (!found) return util::unexpected(core_error(found.error()));
  // Warns before either form of output, even when no commit was found, since a shallow clone may
  // be the reason for a short or empty list.
  if (!found->cut_short_at.empty()) {
    std::string at;
    for (const git::CommitHash& commit : found->cut_short_at) {
      at += (at.empty() ? "" : ", ") + std::string(commit.short_hash());
    }
    ctx.out.warning("the history of `" + args.id + "` is cut short at " + at +
                    ": this is a shallow clone; `git fetch --unshallow` fetches the rest");
  }
  const std::vector<git::CommitInfo>* history = &found->commits;

  // Comes before the check for an empty history, so JSON output then holds an empty `commits`
  // array in the usual shape.
  if (ctx.options.json) return exit_zero_after(print_json(ctx, args.id, *history));
  // No commits is a success: the requirement exists but has not been committed yet.
  if (history->empty()) {
    const std::vector<SuccessDetail> details = {{"id", args.id}};
    ctx.out.success("No committed history found", details);
    return ExitCode{0};
  }
  ctx.out.section(args.id, fmt::format("{} commits", history->size()));
  const bool styled = ctx.out.styled();
  std::string text;
  for (const git::CommitInfo& commit : *history) {
    // Only the end of a message is trimmed, so a message with a body spans several lines, and
    // those after the first are not indented.
    text +=
        fmt::format("  {} {}  {}  {}\n",
                    paint(commit.hash.short_hash(), Style{Colour::kYellow, false, false}, styled),
                    paint(utc_date(commit.timestamp), Style{Colour::kNone, false, true}, styled),
                    paint(commit.author, Style{Colour::kCyan, false, false}, styled),
                    trimmed_message(commit.message));
  }
  ctx.out.text(text + "\n");
  return ExitCode{0};
}

}  // namespace vell::cli::commands::log

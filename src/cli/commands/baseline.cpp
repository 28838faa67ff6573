#include "cli/commands/baseline.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "core/git/baseline_name.hpp"
#include "core/git/git_context.hpp"
#include "core/repository/edit_toml_file.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/repository/stale_recorded.hpp"
#include "util/join.hpp"
#include "util/json_writer.hpp"
#include "util/path.hpp"
#include "util/semver.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::baseline {
namespace {

// Runs git in the repository root, on the repository the set's git context opened; a failed
// run is "git failed: " and its trimmed stderr.
util::Expected<void, CommandError> git(const git::GitContext& context,
                                       const std::filesystem::path& root,
                                       const std::vector<std::string>& args,
                                       const util::Cancel* cancel) {
  auto run = context.run_git(args, root, cancel);
  if (!run) return util::unexpected(CommandError::error(run.error().message));
  if (!run->success()) {
    return util::unexpected(CommandError::error(
        "git failed: " + std::string(util::trim_whitespace(util::utf8_lossy(run->err)))));
  }
  return {};
}

util::Expected<void, CommandError> commit_stamped(const git::GitContext& context,
                                                  const std::filesystem::path& root,
                                                  const std::vector<std::filesystem::path>& files,
                                                  const std::string& name,
                                                  const util::Cancel* cancel) {
  // "--" keeps a file name that starts with a dash from being read as an option.
  std::vector<std::string> add = {"add", "--"};
  for (const auto& file : files) add.push_back(shown_path(file, root).string());
  if (auto added = git(context, root, add, cancel); !added) return added;
  // The commit runs the repository's hooks, which may take long: an interrupted baseline
  // ends git and leaves the stamps uncommitted, for a second run to finish.
  return git(context, root, {"commit", "-m", "baseline: stamp requirements at " + name}, cancel);
}

// Each file the tag lacks, whole or its stamp, although the working tree holds it stamped: the
// user would not learn otherwise.
void warn_left_out(const Context& ctx, const std::vector<repository::BaselineLeftOut>& left_out,
                   const std::string& tag) {
  for (const auto& file : left_out) {
    const std::string shown = util::path_display(shown_path(file.path, ctx.options.repo_root));
    ctx.out.warning(file.whole_file
                        ? "left " + shown + " out of the stamp commit: it is not committed, so `" +
                              tag + "` lacks the whole file"
                        : "left " + shown +
                              " out of the stamp commit: it holds other uncommitted changes, so `" +
                              tag + "` lacks its stamp");
  }
}

// A tag on a tree with stale content hashes would freeze what vell's own pre-commit hook
// refuses to commit. The tagged tree is what the stamp commit records (the index, with the
// files about to be staged), or HEAD when nothing is committed; it is judged before the stamp
// is written, and nothing is written, committed or tagged while it holds any. The working
// copies of the files to stage stand for their stamped texts: the stamp touches no field the
// content hash covers.
util::Expected<void, CommandError> refuse_stale_tree(
    const Context& ctx, const LoadedSet& set, const std::vector<std::filesystem::path>& to_stage,
    const std::string& tag) {
  const bool commits = !to_stage.empty();
  auto stale = repository::stale_recorded_files(
      set, commits ? repository::RecordedTree::kIndex : repository::RecordedTree::kHead, to_stage);
  if (!stale) return util::unexpected(core_error(stale.error()));
  if (stale->empty()) return {};
  std::vector<std::string> shown;
  for (const auto& path : *stale) {
    shown.push_back(util::path_display(shown_path(path, ctx.options.repo_root)));
  }
  const std::string where = commits ? "the stamp commit of `" + tag + "` would record"
                                    : "`" + tag + "` would tag HEAD, which records";
  return util::unexpected(
      CommandError::error(where + " stale content hashes in " + util::join(shown, ", ") +
                          "; run `vell rehash`, commit them and run the baseline again"));
}

util::Expected<void, CommandError> print_json(const Context& ctx, const std::string& tag,
                                              const std::string& by,
                                              const std::vector<std::filesystem::path>& stamped,
                                              bool dry_run) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.entry("tag", tag);
  writer.entry("by", by);
  writer.key("stamped");
  writer.begin_array();
  for (const auto& path : stamped) writer.path(path.native());
  writer.end_array();
  writer.key("dry_run");
  writer.boolean(dry_run);
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

}  // namespace

util::Date utc_date(std::chrono::system_clock::time_point now) {
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(now)};
  return util::Date{static_cast<std::int32_t>(static_cast<int>(day.year())),
                    static_cast<std::uint8_t>(static_cast<unsigned>(day.month())),
                    static_cast<std::uint8_t>(static_cast<unsigned>(day.day()))};
}

CommandResult run(const Context& ctx, const Args& args) {
  auto version = util::SemVer::parse(args.version);
  if (!version) {
    return util::unexpected(CommandError::usage(
        fmt::format("baseline version `{}` is not semver: {}", args.version, version.error())));
  }
  auto name = git::BaselineName::from_str(version->to_string());
  if (!name) return util::unexpected(core_error(name.error()));

  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  LoadedSet& set = loaded->set;
  auto by = set.git.committer_name();
  if (!by) return util::unexpected(core_error(by.error()));
  // Refused before any file is stamped, so a clash never leaves a commit that claims a
  // baseline without its tag; the dry run gives the same answer.
  if (auto free = set.git.check_new_baseline(*name); !free) {
    return util::unexpected(core_error(free.error()));
  }
  const std::string tag = "vell/" + name->str();

  // What the stamp changes and what the tag would then hold are judged before anything is
  // written, so that a refused baseline leaves every file as it was; the dry run judges the
  // same way and gives the same refusal.
  const util::Date today = utc_date(std::chrono::system_clock::now());
  std::optional<repository::PendingEdits> stamp;
  std::vector<std::filesystem::path> changed;
  if (args.dry_run) {
    auto forecast = set.forecast_baseline_stamp(*by, today);
    if (!forecast) return util::unexpected(core_error(forecast.error()));
    changed = std::move(*forecast);
  } else {
    auto prepared = set.prepare_baseline_stamp(*by, today);
    if (!prepared) return util::unexpected(core_error(prepared.error()));
    changed = prepared->changed();
    stamp.emplace(std::move(*prepared));
  }
  auto files = set.baseline_commit_files(*by, today, changed);
  if (!files) return util::unexpected(core_error(files.error()));
  if (auto fresh = refuse_stale_tree(ctx, set, files->files, tag); !fresh) {
    return util::unexpected(fresh.error());
  }

  std::vector<std::filesystem::path> stamped;
  std::vector<repository::BaselineLeftOut> left_out;
  if (args.dry_run) {
    for (const auto& [id, path] : set.requirement_paths) stamped.push_back(path);
  } else {
    if (auto wanted = still_wanted(ctx); !wanted) return util::unexpected(wanted.error());
    if (auto written = set.stamp_baseline(std::move(*stamp), *by, today); !written) {
      return util::unexpected(core_error(written.error()));
    }
    // git runs vell's own pre-commit hook, whose `vell rehash` would wait for this lock.
    loaded->lock.release();
    stamped = std::move(files->stamped);
    left_out = std::move(files->left_out);
    if (!files->files.empty()) {
      if (auto committed = commit_stamped(set.git, set.root, files->files, name->str(), ctx.cancel);
          !committed) {
        return util::unexpected(committed.error());
      }
    }
    const std::string message = fmt::format("Requirements baseline {}\n\nProject: {}", name->str(),
                                            set.config.project.name);
    if (auto tagged = set.git.create_baseline_tag(*name, message); !tagged) {
      return util::unexpected(core_error(tagged.error()));
    }
  }
  for (auto& path : stamped) path = shown_path(path, ctx.options.repo_root);
  warn_left_out(ctx, left_out, tag);

  if (ctx.options.json) return exit_zero_after(print_json(ctx, tag, *by, stamped, args.dry_run));
  const std::vector<SuccessDetail> details = {
      {"tag", tag}, {"stamped", std::to_string(stamped.size())}, {"by", *by}};
  ctx.out.success(args.dry_run ? "Baseline would be created" : "Baseline created", details);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::baseline

#include "core/git/git_program.hpp"

#include <utility>

#include "core/git/libgit2.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {

model::Result<util::ProcessOutput> run_git_status(const std::filesystem::path& work_dir,
                                                  std::vector<std::string> args,
                                                  std::string_view input) {
  args.insert(args.begin(), {"-c", "core.quotePath=false"});
  auto run = input.empty() ? util::run_process("git", args, work_dir)
                           : util::run_process("git", args, work_dir, input);
  if (!run) return util::unexpected(git_failure("cannot run git: " + run.error().message));
  return std::move(*run);
}

model::Result<std::string> run_git(const std::filesystem::path& work_dir,
                                   std::vector<std::string> args, std::string_view input) {
  auto run = run_git_status(work_dir, std::move(args), input);
  if (!run) return util::unexpected(std::move(run).error());
  if (!run->success()) {
    return util::unexpected(
        git_failure(std::string(util::trim_whitespace(util::utf8_lossy(run->err)))));
  }
  return std::move(run->out);
}

}  // namespace vell::git::detail

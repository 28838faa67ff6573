/*
 * Runs the git program with an environment fitted to the repository and returns what it printed.
 * run_git_status and run_git_status_at differ in the variables they prepare, and both go through
 * run_git_with, which adds the common options and starts the process. run_git builds on
 * run_git_status and is the one that turns an unsuccessful exit into an error. git_error_line
 * starts nothing and works on error text its caller already has.
 */
#include "core/git/git_program.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/git/libgit2.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {

util::EnvironmentOverrides absolute_repository_variables() {
  util::EnvironmentOverrides absolute;
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"}) {
    const char* value = std::getenv(name);
    // Unset, empty and absolute values need no override. From /home/u/p, a GIT_INDEX_FILE of
    // .git/index becomes /home/u/p/.git/index.
    if (value == nullptr || *value == '\0' || value[0] == '/') continue;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(value, error);
    if (!error) absolute.emplace_back(name, path.string());
  }
  return absolute;
}

namespace {

model::Result<util::ProcessOutput> run_git_with(const std::filesystem::path& work_dir,
                                                std::vector<std::string> args,
                                                std::string_view input,
                                                util::EnvironmentOverrides environment,
                                                const char* unset = nullptr) {
  // git takes -c only before the subcommand, hence the front of the list. With the setting off, a
  // name such as é.md is printed as its own bytes, not as "\303\251.md".
  args.insert(args.begin(), {"-c", "core.quotePath=false"});
  // A fetch from a promisor remote that wants credentials would otherwise wait on the
  // terminal for an answer nobody is asked for.
  environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
  std::string program = "git";
  if (unset != nullptr && std::getenv(unset) != nullptr) {
    // Has to follow the insertion above, so that git stands before its options: config -l becomes
    // env -u GIT_CONFIG git -c core.quotePath=false config -l.
    args.insert(args.begin(), {"-u", unset, "git"});
    program = "env";
  }
  auto run = input.empty() ? util::run_process(program, args, work_dir, environment)
                           : util::run_process(program, args, work_dir, input, environment);
  if (!run) return util::unexpected(git_failure("cannot run git: " + run.error().message));
  return std::move(*run);
}

}  // namespace

model::Result<util::ProcessOutput> run_git_status(const std::filesystem::path& work_dir,
                                                  std::vector<std::string> args,
                                                  std::string_view input) {
  return run_git_with(work_dir, std::move(args), input, absolute_repository_variables());
}

model::Result<util::ProcessOutput> run_git_status_at(const std::filesystem::path& work_dir,
                                                     const std::filesystem::path& dot_git,
                                                     std::vector<std::string> args) {
  util::EnvironmentOverrides environment;
  for (auto& [name, value] : absolute_repository_variables()) {
    // Leaves at most GIT_INDEX_FILE, so the two names added below occur once each.
    if (name != "GIT_DIR" && name != "GIT_WORK_TREE") environment.emplace_back(name, value);
  }
  environment.emplace_back("GIT_DIR", dot_git.string());
  environment.emplace_back("GIT_WORK_TREE", work_dir.string());
  // `git config` reads only the file GIT_CONFIG names, where every other command reads the
  // whole configuration, which is what is asked for here.
  return run_git_with(work_dir, std::move(args), {}, std::move(environment), "GIT_CONFIG");
}

model::Result<std::string> run_git(const std::filesystem::path& work_dir,
                                   std::vector<std::string> args, std::string_view input) {
  auto run = run_git_status(work_dir, std::move(args), input);
  if (!run) return util::unexpected(std::move(run).error());
  // A git that never started has already returned with its own message; here it ran, and its error
  // text is the reason. That text is made valid UTF-8, while the output stays raw.
  if (!run->success()) {
    return util::unexpected(
        git_failure(std::string(util::trim_whitespace(util::utf8_lossy(run->err)))));
  }
  return std::move(run->out);
}

std::string git_error_line(std::string_view stderr_text) {
  std::string_view first;
  for (std::string_view line : util::split_lines(stderr_text)) {
    line = util::trim_whitespace(line);
    if (line.empty()) continue;
    for (std::string_view mark : {"fatal:", "error:"}) {
      if (line.starts_with(mark)) {
        return std::string(util::trim_whitespace(line.substr(mark.size())));
      }
    }
    // Only a fallback, so the search goes on: "warning: x" followed by "fatal: bad object" gives
    // "bad object". Text with nothing but blank lines gives an empty string.
    if (first.empty()) first = line;
  }
  return std::string(first);
}

}  // namespace vell::git::detail

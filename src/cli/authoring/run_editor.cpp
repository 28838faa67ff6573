#include "cli/authoring/run_editor.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "util/file_error.hpp"

extern char** environ;

namespace vell::cli::authoring {

std::string describe_status(const EditorStatus& status) {
  if (status.signal != 0) return "signal: " + std::to_string(status.signal);
  return "exit status: " + std::to_string(status.exit_code);
}

util::Expected<EditorStatus, std::string> run_editor(const std::string& program,
                                                     const std::filesystem::path& file,
                                                     const std::filesystem::path& working_dir) {
  // posix_spawnp reports a program that cannot be executed as a spawn error on glibc, so
  // "cannot start" stays apart from "ran and failed" (which a fork-and-exec child would blur
  // into exit code 127).
  std::string argv0 = program;
  std::string argv1 = file.native();
  char* argv[] = {argv0.data(), argv1.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (const int made = ::posix_spawn_file_actions_init(&actions); made != 0) {
    return util::unexpected(util::os_error_text(made));
  }
  int spawned = working_dir.empty()
                    ? 0
                    : ::posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  pid_t pid = 0;
  if (spawned == 0) {
    spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return util::unexpected(util::os_error_text(spawned));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return util::unexpected(util::os_error_text(errno));
  }
  EditorStatus result;
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  } else {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace vell::cli::authoring

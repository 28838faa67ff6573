#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "util/file_descriptor.hpp"
#include "util/file_error.hpp"
#include "util/program_lookup.hpp"

extern char** environ;

namespace vell::util {
namespace {

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

int make_pipe(Pipe& pipe) {
  int fds[2];
  // Close-on-exec keeps the ends out of children that other threads start meanwhile.
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return 0;
}

// Owns the spawn attribute objects for the duration of one start.
struct FileActions {
  posix_spawn_file_actions_t actions;
  bool ready = false;
  FileActions() { ready = ::posix_spawn_file_actions_init(&actions) == 0; }
  ~FileActions() {
    if (ready) ::posix_spawn_file_actions_destroy(&actions);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

ProcessStartError start_error(int code) { return {code, os_error_text(code)}; }

// The inherited environment with `overrides` in place of the variables they name. The texts
// live in `owned`; the returned pointers into it are the child's environment.
std::vector<char*> child_environment(const EnvironmentOverrides& overrides,
                                     std::vector<std::string>& owned) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [override_name, value] : overrides) replaced |= name == override_name;
    if (!replaced) owned.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) owned.push_back(name + "=" + value);
  std::vector<char*> pointers;
  pointers.reserve(owned.size() + 1);
  for (auto& entry : owned) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

// How often the end of a child asked to end is looked for, and how long it has before it is
// killed.
constexpr int kEndingLookMs = 50;
constexpr auto kEndingGrace = std::chrono::seconds(3);

// The end of a child whose run was cancelled: asked first, forced after a grace.
class ChildEnding {
 public:
  bool asked() const { return asked_; }
  // Asks the child to end the first time, kills it once the grace is over; true once it has
  // ended, its status left for the caller's waitpid.
  bool end(pid_t pid) {
    const auto now = std::chrono::steady_clock::now();
    if (!asked_) {
      asked_ = true;
      asked_at_ = now;
      ::kill(pid, SIGTERM);
    } else if (!killed_ && now - asked_at_ >= kEndingGrace) {
      killed_ = true;
      ::kill(pid, SIGKILL);
    }
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  }

 private:
  bool asked_ = false;
  bool killed_ = false;
  std::chrono::steady_clock::time_point asked_at_;
};

// Reads both pipes until each reports end of input, writing `input` to the child meanwhile;
// doing all at once means a child that fills one pipe while we wait on another cannot stall.
// The input goes through a socket, whose sends can refuse to raise SIGPIPE when the child
// stops reading, which a pipe's writes cannot.
// With a `cancel`, once it is cancelled the child is asked to end (SIGTERM, on which git
// removes its lock files) and, should it still run a few seconds later, killed; ECANCELED then
// once it has ended, even while a program it started keeps the pipes open.
int drain(int out_fd, int err_fd, std::string& out, std::string& err, FileDescriptor& input_fd,
          std::string_view input, pid_t pid, const Cancel* cancel) {
  std::array<pollfd, 3> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0},
                            pollfd{input_fd.get(), POLLOUT, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  std::array<char, 65536> buffer{};
  int open_count = 2;
  if (input_fd.get() >= 0 && input.empty()) {
    input_fd.reset();
    fds[2].fd = -1;
  }
  ChildEnding ending;
  while (open_count > 0) {
    auto ready = poll_unless_cancelled(fds, ending.asked() ? kEndingLookMs : -1,
                                       ending.asked() ? nullptr : cancel);
    if (!ready) {
      if (ready.error() != ECANCELED) return ready.error();
      ending.end(pid);  // asks it to end; what it still writes is read meanwhile
      continue;
    }
    if (ending.asked() && ending.end(pid)) return ECANCELED;
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open_count;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::send(fds[2].fd, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A child that stopped reading has what it wanted; the rest is dropped.
      const bool refused = n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK;
      if (input.empty() || refused) {
        input_fd.reset();  // end of input for the child
        fds[2].fd = -1;
      }
    }
  }
  return ending.asked() ? ECANCELED : 0;
}

Expected<ProcessOutput, ProcessStartError> run(const std::string& program,
                                               const std::vector<std::string>& args,
                                               const std::filesystem::path& working_dir,
                                               const std::string_view* input,
                                               const EnvironmentOverrides& overrides,
                                               const Cancel* cancel) {
  Pipe out_pipe;
  Pipe err_pipe;
  if (int code = make_pipe(out_pipe)) return unexpected(start_error(code));
  if (int code = make_pipe(err_pipe)) return unexpected(start_error(code));
  FileDescriptor input_ours;
  FileDescriptor input_theirs;
  if (input != nullptr) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      return unexpected(start_error(errno));
    }
    input_ours.reset(fds[0]);
    input_theirs.reset(fds[1]);
  }

  FileActions actions;
  if (!actions.ready) return unexpected(start_error(ENOMEM));
  int code = 0;
  if (!working_dir.empty()) {
    code = ::posix_spawn_file_actions_addchdir_np(&actions.actions, working_dir.c_str());
  }
  if (code == 0) {
    code = input_theirs.get() >= 0 ? ::posix_spawn_file_actions_adddup2(
                                         &actions.actions, input_theirs.get(), STDIN_FILENO)
                                   : ::posix_spawn_file_actions_addopen(
                                         &actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (code == 0) {
    code =
        ::posix_spawn_file_actions_adddup2(&actions.actions, out_pipe.write.get(), STDOUT_FILENO);
  }
  if (code == 0) {
    code =
        ::posix_spawn_file_actions_adddup2(&actions.actions, err_pipe.write.get(), STDERR_FILENO);
  }
  if (code != 0) return unexpected(start_error(code));

  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment_texts;
  std::vector<char*> environment;
  if (!overrides.empty()) environment = child_environment(overrides, environment_texts);
  // Looked up here, before the child changes folder, where the caller's PATH means what it
  // says; the child's own lookup would search the working directory's relative entries.
  const char* search_path = std::getenv("PATH");
  auto path = find_program(program, search_path != nullptr
                                        ? std::optional<std::string_view>(search_path)
                                        : std::nullopt);
  if (!path) return unexpected(start_error(path.error()));
  pid_t pid = 0;
  code = ::posix_spawn(&pid, path->c_str(), &actions.actions, nullptr, argv.data(),
                       overrides.empty() ? environ : environment.data());
  if (code != 0) return unexpected(start_error(code));
  out_pipe.write.reset();
  err_pipe.write.reset();
  input_theirs.reset();

  ProcessOutput result;
  const int read_error =
      drain(out_pipe.read.get(), err_pipe.read.get(), result.out, result.err, input_ours,
            input != nullptr ? *input : std::string_view(), pid, cancel);
  out_pipe.read.reset();
  err_pipe.read.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return unexpected(start_error(errno));
  }
  if (read_error != 0) return unexpected(start_error(read_error));
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exit_code = -1;
  } else {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

Expected<ProcessOutput, ProcessStartError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const std::filesystem::path& working_dir,
                                                       const EnvironmentOverrides& overrides,
                                                       const Cancel* cancel) {
  return run(program, args, working_dir, nullptr, overrides, cancel);
}

Expected<ProcessOutput, ProcessStartError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const std::filesystem::path& working_dir,
                                                       std::string_view input,
                                                       const EnvironmentOverrides& overrides,
                                                       const Cancel* cancel) {
  return run(program, args, working_dir, &input, overrides, cancel);
}

}  // namespace vell::util

#include "util/temporary_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "util/file_descriptor.hpp"

namespace vell::util {
namespace {

constexpr std::string_view kMark = ".vell-";
constexpr std::string_view kSuffix = kTemporarySuffix;
constexpr std::size_t kHostDigits = 8;
constexpr std::size_t kBootDigits = 4;

// A small file under /proc, which reports no size, read whole.
std::optional<std::string> read_proc_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// When the process `pid` started, in clock ticks since boot.
std::optional<unsigned long long> start_time_of(long pid) {
  const auto stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // The command name in parentheses may hold spaces; the start time is the 20th field after it.
  const std::size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*stat).substr(name_end + 1);
  for (int field = 0; field < 20; ++field) {
    const std::size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(begin);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (field == 19) return parse_number<unsigned long long>(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::uint32_t fnv1a(std::string_view text) {
  std::uint32_t hash = 0x811c9dc5U;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193U;
  return hash;
}

ThisWriter work_out_this_writer() {
  const long pid = static_cast<long>(::getpid());
  ThisWriter self;
  self.writer.pid = pid;
  const auto boot = read_proc_file("/proc/sys/kernel/random/boot_id");
  char name_space[128];
  const ssize_t length = ::readlink("/proc/self/ns/pid", name_space, sizeof name_space);
  const auto start = start_time_of(pid);
  if (!boot || length <= 0 || !start) return self;
  // The machine outlives its boots: its installation's id and its name, which two machines
  // sharing a folder rarely both have in common. The initial pid namespace keeps its id from
  // boot to boot, so on a machine (not in a container) an earlier boot's writers are known
  // as such.
  std::string machine = read_proc_file("/etc/machine-id").value_or("");
  utsname names{};
  if (::uname(&names) == 0) machine += names.nodename;
  machine.append(name_space, static_cast<std::size_t>(length));
  self.writer.host = fnv1a(machine);
  // Never 0, which stands for no host.
  if (self.writer.host == 0) self.writer.host = 1;
  self.writer.boot = static_cast<std::uint16_t>(fnv1a(*boot) & 0xffffU);
  self.writer.start = *start;
  self.known = true;
  return self;
}

}  // namespace

ThisWriter this_writer() {
  // A constant of the process, but for a forked child, which is another writer.
  static std::mutex mutex;
  static std::optional<ThisWriter> worked_out;
  const std::lock_guard lock(mutex);
  if (!worked_out || worked_out->writer.pid != static_cast<long>(::getpid())) {
    worked_out = work_out_this_writer();
  }
  return *worked_out;
}

std::string temporary_prefix(const TemporaryWriter& writer) {
  char name[64];
  std::snprintf(name, sizeof name, ".vell-%08x%04x%lx-%llx-", static_cast<unsigned>(writer.host),
                static_cast<unsigned>(writer.boot), static_cast<unsigned long>(writer.pid),
                writer.start);
  return name;
}

// Hidden, never a "*.toml" item file, and short enough for the file system to keep the name
// inline (the target's name in it would make it half as long again, and renaming over many
// files measurably slower).
std::string temporary_name(const TemporaryWriter& writer, std::uint32_t number) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%x%s", static_cast<unsigned>(number), kTemporarySuffix);
  return temporary_prefix(writer) + suffix;
}

std::optional<TemporaryWriter> writer_of(std::string_view name) {
  if (name.size() < kMark.size() + kSuffix.size() || !name.starts_with(kMark) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(kMark.size(), name.size() - kMark.size() - kSuffix.size());
  std::string_view parts[3];  // host, boot and pid; start; number
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dash = i < 2 ? rest.find('-') : rest.size();
    if (dash == std::string_view::npos) return std::nullopt;
    parts[i] = rest.substr(0, dash);
    rest = rest.substr(std::min(dash + 1, rest.size()));
    const auto hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const std::size_t longest = i == 0 ? kHostDigits + kBootDigits + 16 : 16;
    if (parts[i].empty() || parts[i].size() > longest ||
        !std::all_of(parts[i].begin(), parts[i].end(), hex_digit)) {
      return std::nullopt;
    }
  }
  if (parts[0].size() <= kHostDigits + kBootDigits) return std::nullopt;
  const auto host = parse_number<std::uint32_t>(parts[0].substr(0, kHostDigits), 16);
  const auto boot = parse_number<std::uint16_t>(parts[0].substr(kHostDigits, kBootDigits), 16);
  const auto pid = parse_number<long>(parts[0].substr(kHostDigits + kBootDigits), 16);
  const auto start = parse_number<unsigned long long>(parts[1], 16);
  if (!host || !boot || !pid || !start) return std::nullopt;
  return TemporaryWriter{*host, *boot, *pid, *start};
}

ProcessFacts facts_of_process(long pid) {
  ProcessFacts facts;
  if (pid <= 0) return facts;
  // Another user's process answers "not permitted": it exists all the same.
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) {
    facts.exists = true;
  } else if (errno == ESRCH) {
    facts.exists = false;
    return facts;
  }
  facts.start = start_time_of(pid);
  return facts;
}

bool writer_has_ended(const TemporaryWriter& writer, const TemporaryWriter& self,
                      const ProcessFacts& facts) {
  if (writer.host != self.host) return false;
  if (writer.boot != self.boot) return true;
  if (writer.pid == self.pid && writer.start == self.start) return false;
  if (facts.exists == false) return true;
  return facts.start.has_value() && *facts.start != writer.start;
}

void remove_ended_writers_temporaries(int directory_fd, const ThisWriter& self) {
  if (!self.known) return;
  const int listing = ::fcntl(directory_fd, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::pair<std::string, TemporaryWriter>> found;
  while (const dirent* entry = ::readdir(stream)) {
    if (entry->d_name[0] != '.') continue;
    const auto writer = writer_of(entry->d_name);
    if (writer && writer->host == self.writer.host) found.emplace_back(entry->d_name, *writer);
  }
  ::closedir(stream);
  // A killed batch leaves many temporaries of one writer: ask about each writer once.
  std::vector<std::pair<TemporaryWriter, bool>> judged;
  for (const auto& [name, writer] : found) {
    const TemporaryWriter& of = writer;  // a lambda may not capture a structured binding
    auto known = std::find_if(judged.begin(), judged.end(),
                              [&of](const auto& seen) { return seen.first == of; });
    if (known == judged.end()) {
      const bool asks = writer.boot == self.writer.boot && !(writer == self.writer);
      const ProcessFacts facts = asks ? facts_of_process(writer.pid) : ProcessFacts{};
      known = judged.insert(judged.end(), {writer, writer_has_ended(writer, self.writer, facts)});
    }
    if (!known->second) continue;
    struct stat info {};
    if (::fstatat(directory_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(directory_fd, name.c_str(), 0);
    }
  }
}

}  // namespace vell::util

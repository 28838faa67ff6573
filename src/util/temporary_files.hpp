#pragma once
// The hidden temporaries that whole-file writes keep beside their targets, named after the
// process that writes them, and the sweep that removes those of writers that have ended.
//
// A name is ".vell-<host><boot><pid>-<start>-<number>.tmp" in hexadecimal: the host (8
// digits) hashes this machine and its pid namespace, the boot (4 digits) the kernel's boot,
// the start is the process's start in clock ticks since boot. A pid means something only on
// the machine and in the namespace it belongs to, and only together with its start, since
// pids are reused; every process of an earlier boot has ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vell::util {

/// What every temporary name ends with.
inline constexpr char kTemporarySuffix[] = ".tmp";

struct TemporaryWriter {
  std::uint32_t host = 0;
  std::uint16_t boot = 0;
  long pid = 0;
  unsigned long long start = 0;

  bool operator==(const TemporaryWriter&) const = default;
};

/// This process as its temporaries name it: worked out once per process (again after a fork).
/// `known` is false where /proc cannot tell it (host 0, start 0): its temporaries are then
/// never taken for another's, and it judges no other writer.
struct ThisWriter {
  TemporaryWriter writer;
  bool known = false;
};
ThisWriter this_writer();

/// The name of a temporary of `writer`.
std::string temporary_name(const TemporaryWriter& writer, std::uint32_t number);
/// What every temporary name of `writer` starts with.
std::string temporary_prefix(const TemporaryWriter& writer);
/// The writer a name made by temporary_name records; nothing for any other name.
std::optional<TemporaryWriter> writer_of(std::string_view name);

/// What the system says of a process: whether it exists (nothing when it cannot tell) and,
/// when its /proc entry can be read, when it started.
struct ProcessFacts {
  std::optional<bool> exists;
  std::optional<unsigned long long> start;
};
ProcessFacts facts_of_process(long pid);

/// Whether `writer` has ended, as `self` can tell: a writer of an earlier boot of this host
/// has, and one of this boot when its pid does not exist or now names a process that started
/// at another time. A writer of another machine or namespace, or one the system will not
/// describe (another user's process under a /proc mounted with hidepid), counts as running,
/// so that a write in progress is never disturbed.
bool writer_has_ended(const TemporaryWriter& writer, const TemporaryWriter& self,
                      const ProcessFacts& facts);

/// Removes from the open directory `directory_fd` the temporaries whose writer has ended.
void remove_ended_writers_temporaries(int directory_fd, const ThisWriter& self);

}  // namespace vell::util

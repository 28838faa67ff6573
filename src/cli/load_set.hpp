#pragma once
// The one way a command loads the repository it works on, and the one place that tells the
// user when item files of it did not load.

#include <cstddef>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "core/repository/repository_lock.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/expected.hpp"

namespace vell::cli {

using LoadedSet = repository::RequirementSet<repository::Unvalidated>;

// What a command does about item files that did not load.
enum class UnloadedFiles {
  // It works on the loaded items without showing load findings, so the files would vanish
  // without a word: warn on standard error.
  kWarn,
  // It shows the load findings itself (lint), or reads no item of the working tree (diff).
  kSilent,
};

// The set below `--repo-root`; a load failure is the command's error (exit code 3).
util::Expected<LoadedSet, CommandError> load_set(const Context& ctx,
                                                 repository::LoadOptions options = {},
                                                 UnloadedFiles unloaded = UnloadedFiles::kWarn);

// The set below `--repo-root` for a command that rewrites files under `.vell/`: the lock on
// that folder is taken first and held by the result until the command lets it go after its
// last write (and before it starts a program that may run vell). A dry run writes nothing, so
// it loads as load_set does, neither taking the lock nor waiting for it.
util::Expected<repository::LockedSet, CommandError> load_set_for_writing(const Context& ctx,
                                                                         bool dry_run);

// What a writer says, once, when the lock has kept it waiting about a second: otherwise a
// writer behind a stopped process would wait for ever without a word.
repository::LockWaitNotice lock_wait_warning(const Context& ctx);

// "N item files could not be read; `vell lint` shows why" on standard error when some item
// file of `set` did not load; nothing otherwise. For a command that loads its set another way.
void warn_unloaded_files(const Context& ctx, const repository::RequirementSetData& set);

// On standard error, the evidence records that recording test runs (verify) left in place
// only because an item file did not load (`Evidence::kept_unloaded`); nothing when there are
// none. A review removes no record, so it keeps none from removal either.
void warn_kept_records(const Context& ctx, std::size_t kept);

}  // namespace vell::cli

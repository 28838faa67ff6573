#pragma once
// Whole-file writes with OS errors as values: atomic replacement via a temporary file and
// rename, and exclusive creation that never leaves half a file.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// Replaces the file (through a symlink: its target) with `bytes` via fsync and rename.
Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes);

// Many replacements made durable together: each file's new bytes go to a temporary beside it
// when added; commit makes them all durable at once, renames each over its file and syncs each
// directory once. Interrupted at any point, every file is old or new, never half written; the
// temporaries of files not yet renamed are removed when the batch goes.
class ReplaceBatch {
 public:
  ReplaceBatch();
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;
  ~ReplaceBatch();

  // Writes the new bytes of `path` (through a symlink: its target) beside it, keeping its mode.
  Expected<void, FileError> add(const std::filesystem::path& path, std::string_view bytes);
  // Makes room for `count` more files, to be added by place with add_at; returns the first
  // place. Places never filled are left out of the commit.
  std::size_t reserve_places(std::size_t count);
  // As add, into a place from reserve_places; several threads may fill different places at
  // once, and commit renames in the order of the places, not of the calls.
  Expected<void, FileError> add_at(std::size_t place, const std::filesystem::path& path,
                                   std::string_view bytes);
  // Makes every added file durable and puts it in place; stops at the first failure, after
  // which the files renamed so far are new and the others old (renames run on several
  // threads, so those need not be the first ones).
  Expected<void, FileError> commit();

 private:
  struct Pending {
    std::filesystem::path temporary;  // empty for a place not (or no longer) to be renamed
    std::filesystem::path target;
    std::filesystem::path reported;  // the path as the caller gave it, for errors
    dev_t device = 0;                // the file system the temporary is on
  };
  std::vector<Pending> pending_;
  unsigned int salt_ = 0;
  std::atomic<std::size_t> added_{0};
};

// Creates a new file holding `bytes` with mode 0666 less the creation mask; fails if it
// exists, removes it if writing fails.
Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes);

// Writes a whole file without ever leaving half of it: an existing file is replaced
// atomically, a missing one is created exclusively and removed again when the write fails.
Expected<void, FileError> write_whole_file(const std::filesystem::path& path,
                                           std::string_view bytes);

}  // namespace vell::util

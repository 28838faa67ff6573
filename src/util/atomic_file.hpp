#pragma once
// Whole-file writes with OS errors as values: atomic replacement via a temporary file and
// rename, and exclusive creation that never leaves half a file.
//
// New bytes wait in unnamed files (O_TMPFILE) where the system has them, so a process killed
// while writing them leaves nothing: a new file is linked in whole under its name, a
// replacement gets a temporary name just before its rename. A batch keeps only its first few
// files unnamed (each holds a descriptor) and names the others from the start; where the file
// system has no unnamed files (FUSE, NFS, vfat), every file is written under a temporary name.
// Either way the new bytes are durable before they appear under the file's name. Temporary
// names are hidden and name the process that writes (util/temporary_files.hpp). An interrupt,
// SIGTERM or SIGHUP removes the process's temporaries before it ends (util/signal_cleanup.hpp);
// what a killed writer left goes with the next write into its directory, which removes the
// temporaries there whose writer has ended. New files get mode 0666 less the creation mask; a
// replaced file keeps its mode, its group and its access control list (none where it had none,
// whatever its folder's default).
//
// A replacement honours what a write in place would: a file the user may not write (as the
// system judges it: root may write any) is refused with the permission error and left
// untouched; a file with more than one name, or owned by another user, is written in place,
// keeping its links, owner and mode; so is a file the user may write in a folder they may
// not, one of a group the user may not give a file (one they are not in), and one whose access
// control list cannot be given to a new file. Those few files are written whole but not
// atomically, as any other tool would write them.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "util/expected.hpp"
#include "util/file_error.hpp"
#include "util/read_file.hpp"

namespace vell::util {

// Replaces the file (through a symlink: its target) with `bytes` via fsync and rename.
Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes);
// The same for bytes made from a reading of the file: just before the rename the file is
// compared with what `read` proves of that reading, and a file changed since (saved by an
// editor, say) is left exactly as it is. True when replaced, false when left alone.
Expected<bool, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes,
                                                  const ReadingProof& read);

// Many replacements made durable together: each file's new bytes go to a temporary beside it
// when added; commit makes them all durable at once, renames each over its file and syncs each
// directory once. Interrupted at any point, every file is old or new, never half written; the
// temporaries of files not yet renamed are removed when the batch goes (or, when the process
// is killed, by the next write into their directory). A file added with the proof of the
// reading its new bytes were made from is compared with it just before its rename, and left
// as it is when it changed since; the others still land.
class ReplaceBatch {
 public:
  ReplaceBatch();
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;
  ~ReplaceBatch();

  // Writes the new bytes of `path` (through a symlink: its target) beside it, keeping its mode.
  // `read`, when given, proves what the file was when the bytes were made from it.
  Expected<void, FileError> add(const std::filesystem::path& path, std::string_view bytes,
                                std::optional<ReadingProof> read = std::nullopt);
  // Makes room for `count` more files, to be added by place with add_at; returns the first
  // place. Places never filled are left out of the commit.
  std::size_t reserve_places(std::size_t count);
  // As add, into a place from reserve_places; several threads may fill different places at
  // once, and commit renames in the order of the places, not of the calls.
  Expected<void, FileError> add_at(std::size_t place, const std::filesystem::path& path,
                                   std::string_view bytes,
                                   std::optional<ReadingProof> read = std::nullopt);
  // Makes every added file durable and puts it in place; stops at the first failure, after
  // which the files renamed so far are new and the others old (renames run on several
  // threads, so those need not be the first ones). Returns the files left as they were
  // because they changed since their reading, as given to add, in the order of the places.
  Expected<std::vector<std::filesystem::path>, FileError> commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Creates a new file holding `bytes` with mode 0666 less the creation mask; fails if it
// exists. The file appears whole or not at all.
Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes);

namespace detail {
// create_file_exclusively as on a file system without unnamed files, for the tests of a
// machine whose file systems all have them.
Expected<void, FileError> create_file_through_named_temporary(const std::filesystem::path& path,
                                                              std::string_view bytes);
}  // namespace detail

// Writes a whole file without ever leaving half of it: an existing file is replaced
// atomically, a missing one is created exclusively.
Expected<void, FileError> write_whole_file(const std::filesystem::path& path,
                                           std::string_view bytes);

}  // namespace vell::util

#pragma once
// The one recursive directory walker. Depth-first, each directory's entries in bytewise name
// order, so the sequence of paths is sorted component by component and never depends on the
// order the file system lists names in. A visitor sees every entry and may prune a directory
// before it is listed; the hooks around each directory are where per-directory rules (ignore
// files, say) come in.

#include <filesystem>
#include <functional>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

enum class EntryType {
  File,       // a regular file
  Directory,  // a directory
  Symlink,    // a symbolic link not followed, or one whose target is missing
  Other,      // a FIFO, socket or device, or an entry that vanished while being looked at
};

struct WalkEntry {
  const std::filesystem::path& path;  // the walked directory joined with the name
  std::string_view name;
  // With links followed, the type of what the link names (Symlink only when it names nothing).
  EntryType type;
  bool is_link;  // the entry itself is a symbolic link
};

// What the walk does next.
enum class WalkStep {
  Continue,  // go on; a directory entry is entered
  Prune,     // go on, but do not enter this directory entry
  Stop,      // end the walk now, successfully
};

struct WalkError {
  enum class Kind {
    OpenDirectory,  // a directory could not be opened for listing
    ReadEntry,      // listing failed part way; the path is the directory's
  };
  Kind kind;
  FileError error;
};

struct WalkOptions {
  // When false, a link is yielded as Symlink and never entered.
  bool follow_links = true;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Every entry, in walk order; the step decides whether a directory entry is entered.
  virtual WalkStep visit(const WalkEntry& entry) = 0;
  // A directory (the start one included) has been opened; its entries come next.
  virtual void enter_directory(const std::filesystem::path& /*dir*/) {}
  // Every entry of the directory has been visited (not called after Stop or an error).
  virtual void leave_directory(const std::filesystem::path& /*dir*/) {}
  // A directory that cannot be listed: Stop ends the walk with this error, anything else
  // skips the directory and goes on.
  virtual WalkStep failed(const WalkError& /*error*/) { return WalkStep::Stop; }
};

// Walks below `root` (which is always entered, link or not). A directory already on the
// current descent, reached again through a link, is a loop and is not entered again; any
// other directory is entered under every path that reaches it.
Expected<void, WalkError> walk_directory(const std::filesystem::path& root, WalkVisitor& visitor,
                                         WalkOptions options = {});

// The same with a function as the visitor's `visit` and every other hook at its default.
Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         const std::function<WalkStep(const WalkEntry&)>& visit,
                                         WalkOptions options = {});

}  // namespace vell::util

#pragma once
// The one recursive directory walker. Depth-first, each directory's entries in bytewise name
// order, so the sequence of paths is sorted component by component and never depends on the
// order the file system lists names in. A visitor sees every entry and may prune a directory
// before it is listed; the hooks around each directory are where per-directory rules (ignore
// files, say) come in. A visitor that judges each directory's entries from a state of that
// directory alone (a `SplitWalkVisitor`) may have the walk spread over threads, and still takes
// what it keeps in the same order.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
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
  // The threads a split walk lists directories on, the calling thread counts as one; a thread
  // is only started once there is a directory waiting for it. Everything the visitor takes or
  // is told of comes in the same order for any number. The plain walk takes no notice.
  std::size_t threads = 1;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Every entry, in walk order (but a file reached again, see `walk_directory`); the step
  // decides whether a directory entry is entered.
  virtual WalkStep visit(const WalkEntry& entry) = 0;
  // A directory (the start one included) has been opened; its entries come next.
  virtual void enter_directory(const std::filesystem::path& /*dir*/) {}
  // Every entry of the directory has been visited (not called after Stop or an error).
  virtual void leave_directory(const std::filesystem::path& /*dir*/) {}
  // A directory that cannot be listed: Stop ends the walk with this error, anything else
  // skips the directory and goes on.
  virtual WalkStep failed(const WalkError& /*error*/) { return WalkStep::Stop; }
};

// What a split walk's visitor keeps for one directory (the ignore rules in force there, say):
// made when the directory has been listed and kept for as long as its subdirectories need it.
class WalkScope {
 public:
  virtual ~WalkScope() = default;
};

// A visitor split in two: the per-directory half (`enter_directory`, `judge`) sees one
// directory at a time through its scope and may run on several threads at once, for different
// directories; the ordered half (`take`, `failed`) runs on the calling thread, in walk order.
class SplitWalkVisitor {
 public:
  virtual ~SplitWalkVisitor() = default;
  // The scope inside `dir`, a directory just listed, whose parent's scope is `parent` (null
  // for the start). Any thread.
  virtual std::shared_ptr<const WalkScope> enter_directory(const WalkScope* parent,
                                                           const std::filesystem::path& dir) = 0;
  // Decides an entry of the directory whose scope is `scope`: Continue keeps it (a directory
  // is entered), Prune leaves it out and Stop ends the walk once everything kept before it has
  // been taken. Any thread; on a split walk it may be asked about entries past a Stop, and
  // about entries under a path to a directory or file that the walk reaches first elsewhere.
  virtual WalkStep judge(const WalkScope* scope, const WalkEntry& entry) = 0;
  // Every kept entry, in walk order, on the calling thread.
  virtual void take(const WalkEntry& entry) = 0;
  // As WalkVisitor::failed, at the place in walk order of the directory that failed.
  virtual WalkStep failed(const WalkError& /*error*/) { return WalkStep::Stop; }
};

// Walks below `root` (which is always entered, link or not). Each directory is listed once,
// under the first path in walk order that enters it: reached again (a loop, or several links
// to one folder) it is yielded as an entry but not entered, so the walk grows with the tree
// and not with the number of paths through it. With links followed, a file reached again is
// not yielded again: the first path in walk order names it (two names of a file that no link
// leads to, hard links, stay two files, as they are to git).
Expected<void, WalkError> walk_directory(const std::filesystem::path& root, WalkVisitor& visitor,
                                         WalkOptions options = {});

// The same with a split visitor, on up to `options.threads` threads. With one, this is the walk
// above; with more, directories are listed and judged as soon as their parents have been,
// those first that come first in walk order, and the calling thread takes the kept entries in
// order as they are ready (lending a hand with the directory it waits for), so what is listed
// and not yet taken stays a bounded amount. An exception thrown by the visitor is thrown again
// here once every thread has stopped, as is the unwinding that ends the calling thread.
Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         SplitWalkVisitor& visitor, WalkOptions options = {});

// The same with a function as the visitor's `visit` and every other hook at its default.
Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         const std::function<WalkStep(const WalkEntry&)>& visit,
                                         WalkOptions options = {});

}  // namespace vell::util

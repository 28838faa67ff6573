#include "util/directory_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "util/thread_ending.hpp"

namespace vell::util {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// What a directory or file is, whatever the path that reaches it.
struct NodeId {
  dev_t device;
  ino_t inode;
  bool operator==(const NodeId&) const = default;
};

struct NodeIdHash {
  std::size_t operator()(const NodeId& id) const {
    const auto inode = static_cast<std::uint64_t>(id.inode);
    const auto device = static_cast<std::uint64_t>(id.device);
    return std::hash<std::uint64_t>{}(inode ^ (device * 0x9E3779B97F4A7C15ULL));
  }
};

using NodeSet = std::unordered_set<NodeId, NodeIdHash>;

struct Listed {
  std::string name;
  unsigned char d_type;
  ino_t inode;  // as the directory lists it
};

// The files yielded, so that each is yielded once. A file reached through a link is known by
// what the look-up that follows the link gives; one under its own name by the inode number
// its directory lists beside the name, on the directory's device, which costs no look-up of
// its own. Two names of one file with no link among them (hard links) stay two files, as they
// are to git. Where a file system lists other numbers than a look-up gives (some overlay
// mounts do), a file reached through a link and under its own name may come twice.
class FilesYielded {
 public:
  bool contains(const NodeId& file, bool linked) const {
    return linked_.contains(file) || (linked && named_.contains(file));
  }
  void insert(const NodeId& file, bool linked) { (linked ? linked_ : named_).insert(file); }

 private:
  NodeSet linked_;
  NodeSet named_;
};

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

struct ListFailure {
  WalkError::Kind kind;
  int error_number;
};

// Reads every name of `dir` in bytewise order and closes it, so the depth of a tree is not
// bounded by the number of open descriptors. `id` is set to what the directory is, and one
// that `should_list` turns down (it is listed under another path) is not read: `listed` says
// whether it was.
template <class ShouldList>
std::optional<ListFailure> list_directory(const std::filesystem::path& dir,
                                          const ShouldList& should_list,
                                          std::vector<Listed>& entries, NodeId& id,
                                          bool& listed) {
  listed = false;
  std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
  if (!handle) return ListFailure{WalkError::Kind::OpenDirectory, errno};
  struct stat own {};
  if (::fstat(::dirfd(handle.get()), &own) != 0) {
    return ListFailure{WalkError::Kind::OpenDirectory, errno};
  }
  id = NodeId{own.st_dev, own.st_ino};
  if (!should_list(id)) return std::nullopt;
  listed = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) {
      if (errno != 0) return ListFailure{WalkError::Kind::ReadEntry, errno};
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(Listed{std::string(name), entry->d_type, entry->d_ino});
  }
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return std::nullopt;
}

struct Classified {
  EntryType type = EntryType::Other;
  bool is_link = false;
  // What file it is, where one file can be reached under several paths: only with links
  // followed. See `FilesYielded`.
  std::optional<NodeId> file;
};

// An entry of a directory on `device`.
Classified classify(const std::filesystem::path& path, const Listed& listed, dev_t device,
                    bool follow_links) {
  struct stat info {};
  Classified entry;
  const auto file_of = [&](const struct stat& of) {
    if (follow_links && S_ISREG(of.st_mode)) entry.file = NodeId{of.st_dev, of.st_ino};
  };
  switch (listed.d_type) {
    case DT_REG:
      entry.type = EntryType::File;
      if (follow_links) entry.file = NodeId{device, listed.inode};
      return entry;
    case DT_DIR:
      entry.type = EntryType::Directory;
      return entry;
    case DT_LNK:
      entry.is_link = true;
      break;
    case DT_UNKNOWN:
      if (::lstat(path.c_str(), &info) != 0) return entry;
      entry.is_link = S_ISLNK(info.st_mode);
      if (!entry.is_link) {
        entry.type = type_of_mode(info.st_mode);
        file_of(info);
        return entry;
      }
      break;
    default:
      return entry;
  }
  entry.type = EntryType::Symlink;
  if (!follow_links || ::stat(path.c_str(), &info) != 0) return entry;
  entry.type = type_of_mode(info.st_mode);
  file_of(info);
  return entry;
}

class Walk {
 public:
  Walk(WalkVisitor& visitor, WalkOptions options) : visitor_(visitor), options_(options) {}

  // False when the walk has to end: a Stop, or an error the visitor did not skip.
  bool descend(const std::filesystem::path& dir) {
    std::vector<Listed> entries;
    NodeId id{};
    switch (list(dir, entries, id)) {
      case Listing::Skipped:
        return true;
      case Listing::Ended:
        return false;
      case Listing::Entered:
        break;
    }
    visitor_.enter_directory(dir);
    for (const Listed& listed : entries) {
      const std::filesystem::path path = dir / listed.name;
      const Classified entry = classify(path, listed, id.device, options_.follow_links);
      // Yielded already, under the path that reached it first.
      if (entry.file && files_.contains(*entry.file, entry.is_link)) continue;
      const WalkStep step =
          visitor_.visit(WalkEntry{path, listed.name, entry.type, entry.is_link});
      if (step == WalkStep::Stop) return false;
      if (step == WalkStep::Prune) continue;
      if (entry.file) files_.insert(*entry.file, entry.is_link);
      if (entry.type == EntryType::Directory && !descend(path)) return false;
    }
    visitor_.leave_directory(dir);
    return true;
  }

  Expected<void, WalkError> result() && {
    if (error_) return unexpected(std::move(*error_));
    return {};
  }

 private:
  enum class Listing { Entered, Skipped, Ended };

  // A directory listed before, under this path or another, is skipped: a loop is, and so is
  // every other way back into what was walked, which could otherwise multiply the walk.
  Listing list(const std::filesystem::path& dir, std::vector<Listed>& entries, NodeId& id) {
    bool listed = false;
    const auto should_list = [this](const NodeId& seen) { return seen_.insert(seen).second; };
    if (auto failure = list_directory(dir, should_list, entries, id, listed)) {
      return fail(failure->kind, dir, failure->error_number);
    }
    return listed ? Listing::Entered : Listing::Skipped;
  }

  Listing fail(WalkError::Kind kind, const std::filesystem::path& dir, int error_number) {
    WalkError error{kind, file_error(dir, error_number)};
    if (visitor_.failed(error) != WalkStep::Stop) return Listing::Skipped;
    error_ = std::move(error);
    return Listing::Ended;
  }

  WalkVisitor& visitor_;
  WalkOptions options_;
  NodeSet seen_;  // the directories listed
  FilesYielded files_;
  std::optional<WalkError> error_;
};

// A split visitor on the one-thread walk: the scopes of the current descent on a stack, and
// each entry taken as soon as it is judged.
class SplitOnOneThread final : public WalkVisitor {
 public:
  explicit SplitOnOneThread(SplitWalkVisitor& split) : split_(split) {}

  WalkStep visit(const WalkEntry& entry) override {
    const WalkStep step = split_.judge(scopes_.back().get(), entry);
    if (step == WalkStep::Continue) split_.take(entry);
    return step;
  }
  void enter_directory(const std::filesystem::path& dir) override {
    scopes_.push_back(
        split_.enter_directory(scopes_.empty() ? nullptr : scopes_.back().get(), dir));
  }
  void leave_directory(const std::filesystem::path& /*dir*/) override { scopes_.pop_back(); }
  WalkStep failed(const WalkError& error) override { return split_.failed(error); }

 private:
  SplitWalkVisitor& split_;
  std::vector<std::shared_ptr<const WalkScope>> scopes_;
};

// A split walk on several threads. Each directory is a task: listed and judged by any thread,
// its kept entries stored with the tasks of the subdirectories to enter, which are queued at
// once. The calling thread goes through the tasks in walk order, taking the kept entries and
// handing each task back to be freed once taken; the threads always list the queued directory
// that comes first in walk order, so the one the calling thread waits for is never behind the
// others, and they pause while too many entries wait to be taken.
//
// A directory reached under several paths is entered under the first in walk order, as on one
// thread. The threads cannot know which that is: the first of them to open it lists it and
// the others leave it unlisted, and the calling thread, which meets the paths in order, takes
// the first and leaves out the others with all they listed, listing the first itself where
// another path had listed it. So each directory is listed at most twice, whatever the number
// of paths that reach it.
class SplitWalk {
 public:
  SplitWalk(SplitWalkVisitor& visitor, WalkOptions options)
      : visitor_(visitor), options_(options) {}
  SplitWalk(const SplitWalk&) = delete;
  SplitWalk& operator=(const SplitWalk&) = delete;
  ~SplitWalk() { stop(); }

  Expected<void, WalkError> run(const std::filesystem::path& root) {
    Task top;
    top.dir = root;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      queue_.push(&top);
    }
    try {
      take_all(top);
    } catch (...) {
      // The threads still list directories of the tree `top` owns.
      stop();
      throw;
    }
    stop();
    if (failure_) std::rethrow_exception(failure_);
    if (error_) return unexpected(std::move(*error_));
    return {};
  }

 private:
  struct Task;

  struct Kept {
    std::filesystem::path path;
    std::size_t name_size;
    EntryType type;
    bool is_link;
    std::optional<NodeId> file;  // as `Classified::file`
    // The visitor ended the walk at this file: it ends there unless the file was taken before,
    // which the one-thread walk would have passed by without asking.
    bool stops;
    std::unique_ptr<Task> child;  // the directory's own task, when it is entered
  };

  struct Task {
    std::filesystem::path dir;
    std::vector<std::uint32_t> order;  // the index of each entry on the way down from the root
    std::shared_ptr<const WalkScope> parent_scope;
    bool claimed = false;
    bool done = false;
    // Left out of the walk, being reached under an earlier path: not listed from now on, and
    // what it lists is not counted.
    bool left_out = false;
    bool forced = false;     // listed even where another path lists the directory
    std::size_t lister = 0;  // the thread that listed it: 0 is the calling one
    // What listing it gave.
    std::optional<ListFailure> failure;
    NodeId id{};
    bool listed = false;  // false where another path lists the directory
    std::vector<Kept> kept;
    bool stops = false;  // an entry after the kept ones ended the walk
  };

  struct LaterInWalk {
    bool operator()(const Task* a, const Task* b) const { return a->order > b->order; }
  };

  // Entries listed and not yet taken beyond which the threads wait for the calling thread.
  static constexpr std::size_t kAhead = 8192;

  // Lists and judges one directory; called without the lock.
  void list(Task& task) {
    std::vector<Listed> entries;
    const auto should_list = [this, &task](const NodeId& id) {
      const std::lock_guard<std::mutex> hold(opened_lock_);
      return opened_.insert(id).second || task.forced;
    };
    task.failure = list_directory(task.dir, should_list, entries, task.id, task.listed);
    if (task.failure || !task.listed) return;
    const std::shared_ptr<const WalkScope> scope =
        visitor_.enter_directory(task.parent_scope.get(), task.dir);
    task.parent_scope.reset();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Listed& listed = entries[i];
      std::filesystem::path path = task.dir / listed.name;
      const Classified entry = classify(path, listed, task.id.device, options_.follow_links);
      const WalkStep step =
          visitor_.judge(scope.get(), WalkEntry{path, listed.name, entry.type, entry.is_link});
      if (step == WalkStep::Prune) continue;
      if (step == WalkStep::Stop && !entry.file) {
        task.stops = true;
        break;
      }
      std::unique_ptr<Task> child;
      if (step == WalkStep::Continue && entry.type == EntryType::Directory) {
        child = std::make_unique<Task>();
        child->dir = path;
        child->order = task.order;
        child->order.push_back(static_cast<std::uint32_t>(i));
        child->parent_scope = scope;
      }
      task.kept.push_back(Kept{std::move(path), listed.name.size(), entry.type, entry.is_link,
                               entry.file, step == WalkStep::Stop, std::move(child)});
    }
  }

  // Runs a claimed task with `hold` unlocked for the listing, then queues its subdirectories.
  void run_task(Task& task, std::size_t lister, std::unique_lock<std::mutex>& hold) {
    task.lister = lister;
    hold.unlock();
    try {
      list(task);
    } catch (...) {
      hold.lock();
      // The thread's ending ends the walk too, and goes on.
      const bool ending = thread_ending();
      if (!ending && !failure_) failure_ = std::current_exception();
      task.kept.clear();
      end_walk(task);
      if (ending) throw;
      return;
    }
    hold.lock();
    task.done = true;
    if (task.left_out) return;
    for (Kept& kept : task.kept) {
      if (kept.child) queue_.push(kept.child.get());
    }
    ahead_ += task.kept.size();
    if (&task == awaited_) done_.notify_one();
    if (queue_.empty()) return;
    for (std::size_t woken = 0; woken < idle_ && woken < queue_.size(); ++woken) {
      ready_.notify_one();
    }
    if (queue_.size() > idle_ && workers_.size() + 1 < options_.threads && !ended_) {
      try {
        retired_.emplace_back();
        const std::size_t index = workers_.size() + 1;
        workers_.emplace_back([this, index] { work(index); });
      } catch (...) {
        // Fewer threads than asked for (the system refused one): the others do the work.
        options_.threads = workers_.size() + 1;
      }
    }
  }

  // Ends the walk for every thread after `task` failed; with the lock held.
  void end_walk(Task& task) {
    ended_ = true;
    task.done = true;
    ready_.notify_all();
    done_.notify_all();
  }

  void work(std::size_t index) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ++idle_;
      ready_.wait(hold, [this] { return ended_ || (!queue_.empty() && ahead_ < kAhead); });
      --idle_;
      if (ended_) return;
      Task& task = *queue_.top();
      queue_.pop();
      task.claimed = true;
      if (task.left_out) continue;
      std::vector<std::unique_ptr<Task>> retired;
      retired.swap(retired_[index]);
      if (!retired.empty()) {
        hold.unlock();
        retired.clear();
        hold.lock();
      }
      run_task(task, index, hold);
    }
  }

  // Hands a taken task back to the thread that listed it, to free with its next directory:
  // what it holds was allocated there, and freeing into another thread's heap, entry by
  // entry, would hold up the calling thread and contend with that thread's allocations.
  void retire(std::unique_ptr<Task> task) {
    if (task->lister == 0) return;
    const std::lock_guard<std::mutex> hold(lock_);
    retired_[task->lister].push_back(std::move(task));
  }

  // Waits until `task` is listed, listing it here when no thread has taken it up yet (then it
  // is the first queued, being the first in walk order not yet taken). False once the walk has
  // failed.
  bool wait_for(Task& task) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      if (failure_) return false;
      if (task.done) {
        const bool held_back = ahead_ >= kAhead;
        ahead_ -= task.kept.size();
        if (held_back && ahead_ < kAhead) ready_.notify_all();
        return true;
      }
      // Directories left out come before it in walk order and are never listed.
      while (!queue_.empty() && queue_.top()->left_out) {
        queue_.top()->claimed = true;
        queue_.pop();
      }
      if (!task.claimed && !queue_.empty() && queue_.top() == &task) {
        queue_.pop();
        task.claimed = true;
        run_task(task, 0, hold);
        continue;
      }
      awaited_ = &task;
      done_.wait(hold);
      awaited_ = nullptr;
    }
  }

  // Lists here, whatever path listed it before, a directory that the walk enters first under
  // the path of `task`; false once the walk has failed.
  bool list_again(Task& task) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      task.done = false;
      task.forced = true;
      run_task(task, 0, hold);
    }
    return wait_for(task);
  }

  // Leaves `task` out of the walk, with every directory below it: those not yet listed are
  // not listed, and what the listed ones kept no longer holds the threads back.
  void leave_out(Task& task) {
    const std::lock_guard<std::mutex> hold(lock_);
    const bool held_back = ahead_ >= kAhead;
    task.left_out = true;
    leave_out_below(task);
    if (held_back && ahead_ < kAhead) ready_.notify_all();
  }

  // With the lock held; `task` is listed, and what it kept counted out already.
  void leave_out_below(Task& task) {
    for (Kept& kept : task.kept) {
      if (!kept.child) continue;
      Task& child = *kept.child;
      child.left_out = true;
      if (!child.done) continue;
      ahead_ -= child.kept.size();
      leave_out_below(child);
    }
  }

  // Takes a task's kept entries and its subdirectories' in walk order; false when the walk
  // ends here.
  bool take_all(Task& task) {
    if (!wait_for(task)) return false;
    if (!task.failure) {
      if (!taken_.insert(task.id).second) {
        leave_out(task);
        return true;
      }
      if (!task.listed && !list_again(task)) return false;
    }
    if (task.failure) {
      WalkError error{task.failure->kind, file_error(task.dir, task.failure->error_number)};
      if (visitor_.failed(error) != WalkStep::Stop) return true;
      error_ = std::move(error);
      return false;
    }
    for (Kept& kept : task.kept) {
      // Taken already, under the path that reached it first.
      if (kept.file) {
        if (files_.contains(*kept.file, kept.is_link)) continue;
        files_.insert(*kept.file, kept.is_link);
      }
      if (kept.stops) return false;
      const std::string_view name =
          std::string_view(kept.path.native()).substr(kept.path.native().size() - kept.name_size);
      visitor_.take(WalkEntry{kept.path, name, kept.type, kept.is_link});
      if (!kept.child) continue;
      if (!take_all(*kept.child)) return false;
      // What is left out may still be queued, or being listed: it is freed once the walk ends.
      if (kept.child->left_out) {
        left_out_.push_back(std::move(kept.child));
      } else {
        retire(std::move(kept.child));
      }
    }
    return !task.stops;
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ended_ = true;
      ready_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  SplitWalkVisitor& visitor_;
  WalkOptions options_;
  std::mutex lock_;
  std::condition_variable ready_;  // a directory queued, room ahead, or the end
  std::condition_variable done_;   // a directory listed, or a failure
  std::priority_queue<Task*, std::vector<Task*>, LaterInWalk> queue_;
  std::size_t ahead_ = 0;          // entries listed and not yet taken
  std::size_t idle_ = 0;           // threads waiting for a directory
  const Task* awaited_ = nullptr;  // the directory the calling thread waits for
  bool ended_ = false;
  std::exception_ptr failure_;
  std::optional<WalkError> error_;
  std::vector<std::thread> workers_;  // started with the lock held, joined by stop()
  // Taken tasks, by the thread that listed them (none for the calling thread's own), for it
  // to free.
  std::vector<std::vector<std::unique_ptr<Task>>> retired_{1};
  std::mutex opened_lock_;
  NodeSet opened_;  // the directories some thread has listed
  // The calling thread's own: the directories entered and the files taken.
  NodeSet taken_;
  FilesYielded files_;
  // Tasks left out, which the threads may still hold until the walk ends.
  std::vector<std::unique_ptr<Task>> left_out_;
};

class FunctionVisitor final : public WalkVisitor {
 public:
  explicit FunctionVisitor(const std::function<WalkStep(const WalkEntry&)>& visit)
      : visit_(visit) {}
  WalkStep visit(const WalkEntry& entry) override { return visit_(entry); }

 private:
  const std::function<WalkStep(const WalkEntry&)>& visit_;
};

}  // namespace

Expected<void, WalkError> walk_directory(const std::filesystem::path& root, WalkVisitor& visitor,
                                         WalkOptions options) {
  Walk walk(visitor, options);
  walk.descend(root);
  return std::move(walk).result();
}

Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         SplitWalkVisitor& visitor, WalkOptions options) {
  if (options.threads <= 1) {
    SplitOnOneThread one_thread(visitor);
    return walk_directory(root, one_thread, options);
  }
  SplitWalk walk(visitor, options);
  return walk.run(root);
}

Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         const std::function<WalkStep(const WalkEntry&)>& visit,
                                         WalkOptions options) {
  FunctionVisitor visitor(visit);
  return walk_directory(root, visitor, options);
}

}  // namespace vell::util

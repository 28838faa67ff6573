#pragma once
// Runs independent pieces of work on a few threads. Each call makes its own threads and joins
// them before returning, so nothing is shared between calls (or between callers on several
// threads).
// The unwinding that ends the calling thread (`thread_ending.hpp`) is never taken for a failure
// of the work: the other threads stop after what they are doing, and the ending goes on.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vell::util {

// How many threads `items` pieces of work deserve: one per `per_thread` pieces, at least one,
// at most the machine's cores.
std::size_t thread_count_for(std::size_t items, std::size_t per_thread);

// Calls `work(i)` once for every i below `count`, on `threads` threads (the calling thread is
// one of them); `work` must not touch what another index touches. An exception thrown by any
// call is thrown again here once every thread has stopped.
void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& work);

// Empties `items`, dropping what each element owns on up to the machine's cores, one thread
// per `per_thread` elements: freeing a large vector whose elements own several allocations
// each is otherwise a long serial step at the end of a command.
template <class T>
void drop_in_parallel(std::vector<T>& items, std::size_t per_thread) {
  parallel_for(items.size(), thread_count_for(items.size(), per_thread),
               [&items](std::size_t i) { const T dropped = std::move(items[i]); });
  items.clear();
}

// Runs `here` on the calling thread while `there` runs on another one (or after `here`, when
// the system starts no thread), and returns once both are done. The first exception thrown,
// `here`'s before `there`'s, is thrown again here.
void run_side_by_side(const std::function<void()>& here, const std::function<void()>& there);

// The same for two halves that wait on each other (one hands the other its work through a
// queue), which cannot run one after the other: when the system starts no thread, runs
// neither and returns false.
bool try_side_by_side(const std::function<void()>& here, const std::function<void()>& there);

}  // namespace vell::util

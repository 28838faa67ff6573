#include "util/parallel_for.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "util/thread_ending.hpp"

namespace vell::util {
namespace {

// Indexes are handed out in small batches: fewer atomic operations than one at a time, and
// still an even spread when some pieces take longer than others.
constexpr std::size_t kBatch = 16;

}  // namespace

std::size_t thread_count_for(std::size_t items, std::size_t per_thread) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t wanted = per_thread == 0 ? cores : (items + per_thread - 1) / per_thread;
  return std::clamp<std::size_t>(wanted, 1, cores);
}

void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& work) {
  if (threads <= 1 || count <= kBatch) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto run = [&] {
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        const std::size_t begin = next.fetch_add(kBatch, std::memory_order_relaxed);
        if (begin >= count) return;
        const std::size_t end = std::min(count, begin + kBatch);
        for (std::size_t i = begin; i < end; ++i) work(i);
      }
    } catch (...) {
      if (thread_ending()) {
        // The others stop after their batch, and the ending goes on.
        failed = true;
        throw;
      }
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (...) {
    // Fewer threads than asked for (the system refused one): the ones running finish the work.
  }
  try {
    run();
  } catch (...) {
    // Only the thread's ending leaves run(). The helpers work on what lives on this thread's
    // stack: it ends once they have stopped.
    for (std::thread& helper : helpers) helper.join();
    throw;
  }
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

void run_side_by_side(const std::function<void()>& here, const std::function<void()>& there) {
  if (try_side_by_side(here, there)) return;
  here();
  there();
}

bool try_side_by_side(const std::function<void()>& here, const std::function<void()>& there) {
  std::exception_ptr there_failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        there();
      } catch (...) {
        there_failure = std::current_exception();
      }
    });
  } catch (...) {
    return false;
  }
  std::exception_ptr here_failure;
  try {
    here();
  } catch (...) {
    if (thread_ending()) {
      // `there` works on what lives on this thread's stack.
      helper.join();
      throw;
    }
    here_failure = std::current_exception();
  }
  helper.join();
  if (here_failure) std::rethrow_exception(here_failure);
  if (there_failure) std::rethrow_exception(there_failure);
  return true;
}

}  // namespace vell::util

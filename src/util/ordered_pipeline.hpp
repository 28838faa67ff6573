#pragma once
// Batches of work made one after another by a producer, worked on by a few threads and taken
// by the calling thread in the order they were made. Work starts on the first batch while the
// producer still makes the later ones, and the calling thread takes each batch as soon as it
// and every earlier one are done: no batch waits for a slice of others to finish. Each call
// makes its own threads and joins them before returning, so nothing is shared between calls.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "util/thread_ending.hpp"

namespace vell::util {

template <class Batch>
struct PipelineStages {
  // Makes the batches in order and hands each to `publish`, which says false once the run has
  // failed (then making more is of no use). Runs on a thread of its own.
  std::function<void(const std::function<bool(Batch&&)>& publish)> produce;
  // Works on one batch; may run on any thread, never twice on one batch.
  std::function<void(Batch&)> work;
  // Takes one worked batch; runs on the calling thread, in the order the batches were made.
  std::function<void(Batch&)> take;
};

// Runs the stages on up to `threads` threads besides the producer's (the calling thread counts
// as one: it works on the next batch itself when no other thread has taken it up; the
// producer's only makes batches, so that once they are made as many threads run as asked). A worker
// is started for every batch beyond the first, so a run of one batch starts none; with
// `threads` at most 1 everything runs on the calling thread, producer first. Work goes at most
// `ahead` batches past the one being taken, and the producer at most twice as far, which
// bounds what waits between the stages.
// The first exception thrown by a stage is thrown again here once every thread has stopped;
// the unwinding that ends the calling thread (a cancellation, `pthread_exit`) goes on then too.
template <class Batch>
void run_ordered_pipeline(const PipelineStages<Batch>& stages, std::size_t threads,
                          std::size_t ahead);

namespace detail {

template <class Batch>
class OrderedPipeline {
 public:
  OrderedPipeline(const PipelineStages<Batch>& stages, std::size_t workers, std::size_t ahead)
      : stages_(stages), workers_wanted_(workers), ahead_(ahead < 1 ? 1 : ahead) {}

  void run_alone() {
    stages_.produce([this](Batch&& batch) {
      slots_.push_back(Slot{std::move(batch), false});
      ++published_;
      return true;
    });
    ended_ = true;
    take_all();
  }

  void run() {
    std::thread producer;
    try {
      try {
        producer = std::thread([this] {
          guarded([this] {
            stages_.produce([this](Batch&& batch) { return publish(std::move(batch)); });
          });
          end_production();
        });
      } catch (...) {
        // No thread for the producer: it runs here first, and workers still take its batches.
        producer_thread_ = false;
        guarded([this] {
          stages_.produce([this](Batch&& batch) { return publish(std::move(batch)); });
        });
        end_production();
      }
      guarded([this] { take_all(); });
    } catch (...) {
      // Only this thread's ending gets here, and the run failed for every thread with it: the
      // thread ends once they have stopped, since they work on what the caller owns.
      join(producer);
      throw;
    }
    {
      // Workers held back by the bound wait for room that taking the last batches made
      // without waking all of them; every batch is taken now, so each may see that it is over.
      const std::lock_guard<std::mutex> hold(lock_);
      work_ready_.notify_all();
    }
    join(producer);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Slot {
    Batch batch;
    bool done;
  };

  // Runs a stage; what it throws ends the run for every thread. The unwinding that ends the
  // thread (a cancellation, `pthread_exit`) ends the run too, and goes on: swallowing it
  // aborts the process.
  template <class F>
  void guarded(F&& stage) {
    try {
      stage();
    } catch (...) {
      if (thread_ending()) {
        fail(nullptr);
        throw;
      }
      fail(std::current_exception());
    }
  }

  void fail(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = std::move(failure);
    failed_ = true;
    work_ready_.notify_all();
    batch_done_.notify_all();
    room_.notify_all();
  }

  void join(std::thread& producer) {
    if (producer.joinable()) producer.join();
    // Only the producer starts workers, and it has ended, so the list no longer changes.
    for (std::thread& worker : workers_) worker.join();
  }

  bool publish(Batch&& batch) {
    std::unique_lock<std::mutex> hold(lock_);
    // The producer stays a bounded way ahead too, so that what it makes does not pile up (made
    // on its own thread, it would also be freed into that thread's heap, which the others
    // cannot reuse). Making the batches here first, with no thread for it, must not wait.
    if (producer_thread_) {
      room_.wait(hold, [this] { return failed_ || published_ < taken_ + 2 * ahead_; });
    }
    if (failed_) return false;
    slots_.push_back(Slot{std::move(batch), false});
    ++published_;
    const bool start_worker = published_ > 1 && workers_.size() < workers_wanted_;
    hold.unlock();
    work_ready_.notify_one();
    batch_done_.notify_one();
    if (start_worker) {
      try {
        workers_.emplace_back([this] { work_loop(); });
      } catch (...) {
        // Fewer threads than asked for (the system refused one): the others do the work.
        workers_wanted_ = workers_.size();
      }
    }
    return true;
  }

  void end_production() {
    const std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    work_ready_.notify_all();
    batch_done_.notify_all();
  }

  Slot& slot(std::size_t index) { return slots_[index - taken_]; }

  void work_loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      work_ready_.wait(hold, [this] {
        return failed_ || (claimed_ < published_ && claimed_ < taken_ + ahead_) ||
               (ended_ && claimed_ == published_);
      });
      if (failed_ || claimed_ == published_) return;
      const std::size_t index = claimed_++;
      Slot& claimed = slot(index);  // deque entries stay put while others are added or removed
      hold.unlock();
      bool worked = false;
      guarded([&] {
        stages_.work(claimed.batch);
        worked = true;
      });
      hold.lock();
      if (!worked) return;
      claimed.done = true;
      if (index == taken_) batch_done_.notify_one();
    }
  }

  void take_all() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      batch_done_.wait(hold, [this] {
        return failed_ || (taken_ < published_ && (slots_.front().done || claimed_ == taken_)) ||
               (ended_ && taken_ == published_);
      });
      if (failed_ || taken_ == published_) return;
      Slot& next = slots_.front();
      const bool work_here = !next.done;  // nobody has taken it up yet
      if (work_here) ++claimed_;
      hold.unlock();
      if (work_here) stages_.work(next.batch);
      stages_.take(next.batch);
      hold.lock();
      slots_.pop_front();
      ++taken_;
      work_ready_.notify_one();
      room_.notify_one();
    }
  }

  const PipelineStages<Batch>& stages_;
  std::size_t workers_wanted_;
  const std::size_t ahead_;
  std::mutex lock_;
  std::condition_variable work_ready_;  // a batch to work on, room ahead, the end or a failure
  std::condition_variable batch_done_;  // the next batch to take is done or up for grabs
  std::condition_variable room_;        // the producer may publish again
  bool producer_thread_ = true;         // the producer runs on a thread of its own
  std::deque<Slot> slots_;              // batches from the next one to take on
  std::size_t published_ = 0;
  std::size_t claimed_ = 0;  // batches some thread has started to work on
  std::size_t taken_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;  // started by the producer, joined once it has ended
};

}  // namespace detail

template <class Batch>
void run_ordered_pipeline(const PipelineStages<Batch>& stages, std::size_t threads,
                          std::size_t ahead) {
  detail::OrderedPipeline<Batch> pipeline(stages, threads > 1 ? threads - 1 : 0, ahead);
  if (threads <= 1) {
    pipeline.run_alone();
  } else {
    pipeline.run();
  }
}

}  // namespace vell::util

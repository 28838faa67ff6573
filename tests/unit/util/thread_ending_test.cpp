// A thread that runs one of the pools and is ended meanwhile, as an interpreter ends its daemon
// threads (`pthread_exit`) or a host cancels one: the ending passes every catch-all of the pool
// and the thread ends, its cleanups run, once the pool's other threads have stopped. Swallowing
// it aborts the whole process ("FATAL: exception not rethrown"), so each case runs in a child.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/scratch_dir.hpp"
#include "util/directory_walk.hpp"
#include "util/ordered_pipeline.hpp"
#include "util/parallel_for.hpp"

namespace vell::util {
namespace {

// Runs `pool` on a thread of its own, handing it a function that ends that thread when called
// there (and does nothing on any other), and exits 0 when the thread was ended and its
// cleanups ran, 1 when the pool returned, whatever else happens.
[[noreturn]] void exit_with_ending(const std::function<void(const std::function<void()>&)>& pool) {
  std::atomic<bool> cleaned_up{false};
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    struct Cleanup {
      std::atomic<bool>& done;
      ~Cleanup() { done = true; }
    } cleanup{cleaned_up};
    const std::thread::id self = std::this_thread::get_id();
    pool([self] {
      if (std::this_thread::get_id() == self) ::pthread_exit(nullptr);
    });
    returned = true;
  });
  caller.join();
  std::exit(cleaned_up && !returned ? 0 : 1);
}

class ListingVisitor final : public SplitWalkVisitor {
 public:
  explicit ListingVisitor(const std::function<void()>& on_entry) : on_entry_(on_entry) {}
  std::shared_ptr<const WalkScope> enter_directory(const WalkScope*,
                                                   const std::filesystem::path&) override {
    return std::make_shared<const WalkScope>();
  }
  WalkStep judge(const WalkScope*, const WalkEntry&) override {
    on_entry_();
    return WalkStep::Continue;
  }
  void take(const WalkEntry&) override {}
  WalkStep failed(const WalkError&) override { return WalkStep::Continue; }

 private:
  const std::function<void()>& on_entry_;
};

TEST(ThreadEndingDeathTest, TheCallingThreadEndedInsideAPoolEndsAndNothingAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::ScratchDir dir;
  for (int d = 0; d < 40; ++d) dir.write("d" + std::to_string(d) + "/f", "");
  const std::function<void(const std::function<void()>&)> pools[] = {
      [](const std::function<void()>& end_here) {
        // The other threads linger over each index, so that a loaded machine cannot let them
        // take every index before the calling thread takes one.
        parallel_for(1000, 4, [&](std::size_t) {
          end_here();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
      },
      [](const std::function<void()>& end_here) {
        run_side_by_side(end_here, [] { std::this_thread::yield(); });
      },
      [](const std::function<void()>& end_here) {
        PipelineStages<int> stages{[](const std::function<bool(int&&)>& publish) {
                                     for (int i = 0; i < 200 && publish(int{i}); ++i) {
                                     }
                                   },
                                   [](int&) {},
                                   [&](int& batch) {
                                     if (batch == 20) end_here();
                                   }};
        run_ordered_pipeline(stages, 4, 8);
      },
      [&dir](const std::function<void()>& end_here) {
        // The calling thread lists the top directory itself, judging its entries.
        ListingVisitor visitor(end_here);
        (void)walk_directory(dir.path(), visitor, WalkOptions{.threads = 4});
      },
  };
  const char* names[] = {"parallel_for", "run_side_by_side", "run_ordered_pipeline", "split walk"};
  for (std::size_t i = 0; i < std::size(pools); ++i) {
    EXPECT_EXIT(exit_with_ending(pools[i]), ::testing::ExitedWithCode(0), "") << names[i];
  }
}

}  // namespace
}  // namespace vell::util

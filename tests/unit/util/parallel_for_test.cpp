/*
 * Checks helpers that spread work over threads: a loop over indices, a pair of callables run
 * together, and the choice of a thread count from the amount of work. In the first two, an
 * exception from a piece must reach the caller.
 */
#include "util/parallel_for.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vell::util {
namespace {

TEST(ParallelFor, CallsEveryIndexOnceWhateverTheThreadCount) {
  for (const std::size_t count : {0u, 1u, 16u, 17u, 1000u}) {
    for (const std::size_t threads : {1u, 3u, 8u}) {
      std::vector<int> calls(count, 0);
      // Each index has its own element, so the calls need no lock; a repeated index would leave 2.
      parallel_for(count, threads, [&](std::size_t i) { ++calls[i]; });
      EXPECT_EQ(calls, std::vector<int>(count, 1)) << count << " on " << threads;
    }
  }
}

TEST(ParallelFor, AThrowingCallIsThrownAgainAfterEveryThreadStopped) {
  EXPECT_THROW(parallel_for(1000, 4,
                            [](std::size_t i) {
                              if (i == 500) throw std::runtime_error("piece 500");
                            }),
               std::runtime_error);
}

TEST(SideBySide, RunsBothAndThrowsAgainWhatEitherThrew) {
  int here = 0;
  int there = 0;
  run_side_by_side([&] { ++here; }, [&] { ++there; });
  // The weight of 10 tells the counters apart: 12 would mean that the first ran twice.
  EXPECT_EQ(here + there * 10, 11);

  const auto fails = [] { throw std::runtime_error("failed"); };
  const auto works = [] {};
  EXPECT_THROW(run_side_by_side(fails, works), std::runtime_error);
  EXPECT_THROW(run_side_by_side(works, fails), std::runtime_error);
}

TEST(ThreadCount, OnePerShareAtLeastOneAtMostTheCores) {
  EXPECT_EQ(thread_count_for(0, 64), 1u);
  EXPECT_EQ(thread_count_for(64, 64), 1u);
  EXPECT_GE(thread_count_for(65, 64), 1u);
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  EXPECT_LE(thread_count_for(1000000, 64), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace vell::util

/*
 * Sends numbered batches through the three stages of run_ordered_pipeline, which make, work on and
 * take them. The first test checks the order of taking and how far the other stages get ahead of
 * it, for several thread counts and bounds; the second checks that an exception from each stage
 * reaches the caller. Work can run on several threads at once, so its counters are atomic, while
 * the plain vector filled by the take stage relies on batches being taken one at a time.
 */
#include "util/ordered_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace vell::util {
namespace {

struct Numbered {
  int number = 0;
  // A count instead of a flag: a batch that was skipped shows 0, one worked on twice shows 2.
  int worked = 0;
};

// Makes `count` batches, throwing instead of making batch `throw_at` when it is not negative.
std::function<void(const std::function<bool(Numbered&&)>&)> making(int count, int throw_at = -1) {
  return [count, throw_at](const std::function<bool(Numbered &&)>& publish) {
    for (int i = 0; i < count; ++i) {
      if (i == throw_at) throw std::runtime_error("producer");
      // False means that no more batches are wanted, so the producer returns without making the
      // rest.
      if (!publish(Numbered{i, 0})) return;
    }
  };
}

TEST(OrderedPipeline, TakesEveryBatchOnceWorkedAndInOrderWhateverTheThreads) {
  // 300 is more than twice the largest bound of 64, so a producer that is not held back can break
  // the limit checked below.
  for (const int count : {0, 1, 2, 300}) {
    for (const std::size_t threads : {1u, 2u, 8u}) {
      for (const std::size_t ahead : {1u, 4u, 64u}) {
        std::atomic<int> in_work{0};
        std::atomic<int> worked_total{0};
        std::atomic<int> taken_total{0};
        std::vector<int> taken;
        std::size_t most_waiting = 0;
        int most_made_ahead = 0;  // on the producer's thread
        PipelineStages<Numbered> stages{
            [&](const std::function<bool(Numbered &&)>& publish) {
              for (int i = 0; i < count; ++i) {
                if (!publish(Numbered{i, 0})) return;
                // Batch i is out by now, so i + 1 are made: with i = 9 and 7 taken, the lead is 3.
                most_made_ahead = std::max(most_made_ahead, i + 1 - taken_total.load());
              }
            },
            [&](Numbered& batch) {
              ++in_work;
              ++batch.worked;
              ++worked_total;
              --in_work;
            },
            [&](Numbered& batch) {
              EXPECT_EQ(batch.worked, 1);
              taken.push_back(batch.number);
              ++taken_total;
              // Batches worked on beyond this one never exceed the bound.
              const int beyond = worked_total.load() - static_cast<int>(taken.size());
              // The batch in hand is already in the vector, so 5 worked and 3 taken leaves 2
              // waiting. The inner max keeps a negative number from turning into a huge one in the
              // cast to an unsigned type.
              most_waiting = std::max(most_waiting, static_cast<std::size_t>(std::max(beyond, 0)));
            }};
        run_ordered_pipeline(stages, threads, ahead);
        std::vector<int> expected(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(taken, expected) << count << " batches, " << threads << " threads";
        // With a bound of 1 this demands 0: no later batch is worked on before the current one is
        // taken.
        EXPECT_LT(most_waiting, ahead) << count << " batches, " << threads << " threads";
        // Made but not taken: at most twice the bound, unless everything is made first.
        if (threads > 1) {
          EXPECT_LE(most_made_ahead, static_cast<int>(2 * ahead)) << count << " batches";
        }
      }
    }
  }
}

TEST(OrderedPipeline, WhatAnyStageThrowsIsThrownAgainOnceEveryThreadStopped) {
  const auto fine_work = [](Numbered&) {};
  const auto fine_take = [](Numbered&) {};
  for (const std::size_t threads : {1u, 4u}) {
    EXPECT_THROW(run_ordered_pipeline(
                     PipelineStages<Numbered>{making(200, 150), fine_work, fine_take}, threads, 8),
                 std::runtime_error)
        << threads;
    EXPECT_THROW(run_ordered_pipeline(PipelineStages<Numbered>{making(200),
                                                               [](Numbered& batch) {
                                                                 if (batch.number == 120) {
                                                                   throw std::runtime_error("work");
                                                                 }
                                                               },
                                                               fine_take},
                                      threads, 8),
                 std::runtime_error)
        << threads;
    EXPECT_THROW(run_ordered_pipeline(PipelineStages<Numbered>{making(200), fine_work,
                                                               [](Numbered& batch) {
                                                                 // Many more batches than the bound of 8 are still to
                                                                 // come, so a producer waiting for room has to be
                                                                 // released, or the call would never return.
                                                                 if (batch.number == 90) {
                                                                   throw std::runtime_error("take");
                                                                 }
                                                               }},
                                      threads, 8),
                 std::runtime_error)
        << threads;
  }
}

}  // namespace
}  // namespace vell::util

/*
 * Runs one producer and one consumer against a queue far smaller than the traffic, then checks
 * what closing does. Closing is the end signal in both directions: a later push returns false,
 * while pop still hands out what is held and gives an empty optional once nothing is left. That
 * empty optional is what ends the consumer's loop.
 */
#include "util/bounded_queue.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "util/parallel_for.hpp"

namespace vell::util {
namespace {

TEST(BoundedQueue, HandsEveryItemOverInOrderThroughASmallQueue) {
  BoundedQueue<int> queue(2);
  std::vector<int> received;
  const bool both = try_side_by_side(
      [&] {
        while (auto item = queue.pop()) received.push_back(*item);
      },
      [&] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.push(i));
        queue.close();
      });
  ASSERT_TRUE(both);
  ASSERT_EQ(received.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
}

TEST(BoundedQueue, AClosedQueueRefusesPushesAndDrainsWhatItHolds) {
  BoundedQueue<int> queue(4);
  ASSERT_TRUE(queue.push(1));
  ASSERT_TRUE(queue.push(2));
  queue.close();
  EXPECT_FALSE(queue.push(3));
  EXPECT_EQ(queue.pop(), 1);
  EXPECT_EQ(queue.pop(), 2);
  EXPECT_EQ(queue.pop(), std::nullopt);
}

// The consumer may stop early: a producer waiting for room is let go.
TEST(BoundedQueue, ClosingReleasesAProducerWaitingForRoom) {
  BoundedQueue<int> queue(1);
  int refused_at = -1;
  run_side_by_side(
      [&] {
        EXPECT_EQ(queue.pop(), 0);
        queue.close();
      },
      [&] {
        for (int i = 0; i < 100; ++i) {
          if (!queue.push(i)) {
            refused_at = i;
            return;
          }
        }
      });
  // Popping 0 proves that push(0) was accepted before the close, so the refusal comes later: at 1,
  // or at 2 if 1 had already filled the single slot.
  EXPECT_GT(refused_at, 0);
}

}  // namespace
}  // namespace vell::util

#include "util/ordered_parts.hpp"

#include <atomic>
#include <utility>

#include "util/ordered_pipeline.hpp"

namespace vell::util {

void write_parts_in_order(std::size_t count,
                          const std::function<void(std::size_t, std::string&)>& make,
                          const TextSink& write, std::size_t threads, std::size_t piece_bytes) {
  struct Batch {
    std::size_t part = 0;
    std::string text;
  };
  std::string pending;
  // Read by the producer's and the workers' threads, so that a stopped run makes no more.
  std::atomic<bool> stopped = false;
  auto hand_over = [&](bool last) {
    if (stopped || (!last && pending.size() < piece_bytes)) return;
    if (!pending.empty() && !write(pending)) stopped = true;
    pending.clear();
  };
  const PipelineStages<Batch> stages{
      .produce =
          [&](const std::function<bool(Batch &&)>& publish) {
            for (std::size_t part = 0; part < count && !stopped; ++part) {
              if (!publish(Batch{part, {}})) return;
            }
          },
      .work =
          [&](Batch& batch) {
            if (!stopped) make(batch.part, batch.text);
          },
      .take =
          [&](Batch& batch) {
            if (pending.empty()) {
              pending = std::move(batch.text);
            } else {
              pending += batch.text;
            }
            hand_over(false);
          },
  };
  // Work runs a few parts ahead of the one handed over: enough to keep every thread busy while
  // one part waits for a slower one, little enough to hold only a few parts at a time.
  run_ordered_pipeline(stages, threads, 2 * (threads < 1 ? 1 : threads));
  hand_over(true);
}

}  // namespace vell::util

#pragma once
// An export as a list of parts, each made on its own from the set alone, so that the parts can
// be made on several threads and written in order.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/export_error.hpp"
#include "util/expected.hpp"
#include "util/ordered_parts.hpp"

namespace vell::exports {

// Items written as one part: enough to keep a thread busy, few enough that the parts waiting
// to be written stay small.
inline constexpr std::size_t kItemsPerPart = 256;

class ExportParts {
 public:
  // Appends its text; a JSON failure is returned as its message, with nothing appended.
  using Part = std::function<std::optional<std::string>(std::string&)>;

  void add(Part part) { parts_.push_back(std::move(part)); }
  void add_text(std::string text);
  // One part for every kItemsPerPart entries of `entries`, each made by `write_entry(out, i)`
  // for i in its range. `entries` must outlive the parts.
  void add_each(std::size_t count, std::function<void(std::string&, std::size_t)> write_entry);

  // Makes the parts on up to `threads` threads (0: as `items` warrant) and hands them to
  // `write` in order; the first failed part, in part order, ends the export.
  util::Expected<void, ExportError> render(std::size_t items, const util::TextSink& write,
                                           std::size_t threads) const;

 private:
  std::vector<Part> parts_;
};

// The entries of an ordered map, in its order, for parts that each take a range of them.
template <class Map>
std::vector<const typename Map::value_type*> entries_of(const Map& map) {
  std::vector<const typename Map::value_type*> out;
  out.reserve(map.size());
  for (const auto& entry : map) out.push_back(&entry);
  return out;
}

}  // namespace vell::exports

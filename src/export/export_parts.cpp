#include "export/export_parts.hpp"

#include <algorithm>
#include <atomic>
#include <optional>

#include "util/parallel_for.hpp"

namespace vell::exports {

void ExportParts::add_text(std::string text) {
  add([text = std::move(text)](std::string& out) -> std::optional<std::string> {
    out += text;
    return std::nullopt;
  });
}

void ExportParts::add_each(std::size_t count,
                           std::function<void(std::string&, std::size_t)> write_entry) {
  for (std::size_t begin = 0; begin < count; begin += kItemsPerPart) {
    const std::size_t end = std::min(count, begin + kItemsPerPart);
    add([begin, end, write_entry](std::string& out) -> std::optional<std::string> {
      for (std::size_t at = begin; at < end; ++at) write_entry(out, at);
      return std::nullopt;
    });
  }
}

util::Expected<void, ExportError> ExportParts::render(std::size_t items,
                                                      const util::TextSink& write,
                                                      std::size_t threads) const {
  if (threads == 0) threads = util::thread_count_for(items, kItemsPerPart);
  std::vector<std::optional<std::string>> failures(parts_.size());
  // Set while a part is made and checked before each hand-over, so that nothing from the
  // failed part on is written: a piece handed over earlier holds only parts before it.
  std::atomic<bool> failed = false;
  util::write_parts_in_order(
      parts_.size(),
      [&](std::size_t part, std::string& out) {
        failures[part] = parts_[part](out);
        if (failures[part]) failed = true;
      },
      [&](std::string_view piece) { return !failed && write(piece); }, threads);
  for (std::optional<std::string>& failure : failures) {
    if (failure)
      return util::unexpected(ExportError{ExportError::Kind::kJson, std::move(*failure)});
  }
  return {};
}

}  // namespace vell::exports

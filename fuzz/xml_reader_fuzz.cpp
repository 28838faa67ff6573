// Feeds arbitrary bytes to the XML pull reader twice, once in tiny chunks and once in one
// large chunk, and requires the same events, texts joined, and the same error: where the
// chunks fall must never change what is read. The sanitizers check the buffer handling.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/xml_reader.hpp"

namespace {

using namespace vell::util;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

std::string transcript(std::string_view input, std::size_t chunk_size) {
  TextSource source(input);
  XmlReader reader(source, chunk_size);
  std::string out;
  XmlEvent previous = XmlEvent::kEndOfInput;
  for (std::size_t steps = 0;; ++steps) {
    require(steps <= 4 * input.size() + 8);  // every event consumes input
    auto event = reader.next();
    if (!event) return out + "|error " + event.error().text();
    const bool piece = *event == XmlEvent::kText || *event == XmlEvent::kCData ||
                       *event == XmlEvent::kComment;
    if (!piece || *event != previous) out += "|" + std::to_string(static_cast<int>(*event));
    previous = *event;
    if (*event == XmlEvent::kEndOfInput) return out;
    if (piece) {
      out += reader.text();
      continue;
    }
    out += " ";
    out += reader.name();
    for (const XmlAttribute& attribute : reader.attributes()) {
      out += " " + attribute.name + "=" + attribute.value;
    }
    out += reader.text();
    out += " " + std::to_string(reader.depth());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  require(transcript(input, 8) == transcript(input, 1 << 16));
  return 0;
}

// Feeds arbitrary bytes to the XML pull reader twice, once in tiny chunks and once in one
// large chunk, and requires the same events and the same error: where the chunks fall must
// never change what is read. The sanitizers check the buffer handling. Before an error a
// small buffer may already have handed out pieces of the unfinished text, CDATA section or
// comment, so their content is compared only when the input reads to its end.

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

struct Transcript {
  std::string markup;  // every event but the pieces, and the error
  std::string pieces;  // the pieces, joined per kind change
  bool failed = false;
};

bool is_piece(XmlEvent event) {
  return event == XmlEvent::kText || event == XmlEvent::kCData || event == XmlEvent::kComment;
}

Transcript transcript(std::string_view input, std::size_t chunk_size) {
  TextSource source(input);
  XmlReader reader(source, chunk_size);
  Transcript out;
  XmlEvent previous = XmlEvent::kEndOfInput;
  for (std::size_t steps = 0;; ++steps) {
    require(steps <= 4 * input.size() + 8);  // every event consumes input
    auto event = reader.next();
    if (!event) {
      out.markup += "|error " + event.error().text();
      out.failed = true;
      return out;
    }
    if (is_piece(*event)) {
      if (*event != previous) out.pieces += "|" + std::to_string(static_cast<int>(*event));
      out.pieces += reader.text();
      previous = *event;
      continue;
    }
    previous = *event;
    out.pieces += "|";
    out.markup += "|" + std::to_string(static_cast<int>(*event));
    if (*event == XmlEvent::kEndOfInput) return out;
    out.markup += " ";
    out.markup += reader.name();
    auto attributes = reader.attributes();
    if (!attributes) {
      out.markup += "|error " + attributes.error().text();
      out.failed = true;
      return out;
    }
    for (const XmlAttribute& attribute : *attributes) {
      out.markup += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
    }
    if (*event == XmlEvent::kProcessingInstruction || *event == XmlEvent::kDoctype) {
      out.markup += reader.text();
    }
    out.markup += " " + std::to_string(reader.depth());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Transcript small = transcript(input, 8);
  const Transcript large = transcript(input, 1 << 16);
  require(small.markup == large.markup);
  require(small.failed || small.pieces == large.pieces);
  return 0;
}

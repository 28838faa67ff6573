// Feeds arbitrary bytes to the TOML parser. Besides the sanitizers' checks it
// verifies that every span of the tree or the error lies inside the input and
// that rendering an error works for whatever span the parser chose.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toml/parser.hpp"

namespace {

using namespace vell::toml;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check_span(Span span, std::size_t size) {
  require(span.begin <= span.end && span.end <= size);
}

void check_value(const Value& value, std::size_t size, std::size_t depth) {
  require(depth <= 2 * kMaxNesting + 64);
  check_span(value.span, size);
  if (const Array* array = value.as_array()) {
    for (const Value& item : array->items) check_value(item, size, depth + 1);
  } else if (const Table* table = value.as_table()) {
    check_span(table->body, size);
    for (const Entry& entry : table->entries) {
      check_span(entry.key_span, size);
      check_span(entry.full_key_span, size);
      check_span(entry.line_span, size);
      require(entry.full_key_span.begin <= entry.key_span.begin &&
              entry.key_span.end <= entry.full_key_span.end);
      check_value(entry.value, size, depth + 1);
    }
  } else if (const Integer* integer = value.as_integer()) {
    (void)classify(*integer);
    require(!to_decimal(*integer).empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = parse(text);
  if (document) {
    require(document->root.span == (Span{0, 0}));
    check_value(document->root, size, 0);
    for (const Span& comment : document->comments) check_span(comment, size);
  } else {
    const Error& error = document.error();
    require(!error.message.empty() && error.span.has_value());
    check_span(*error.span, size);
    require(!error.render().empty());
  }
  return 0;
}

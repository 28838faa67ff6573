#pragma once
// Reading described records from TOML text or from a parsed value.

#include <string_view>

#include "toml/error.hpp"
#include "toml/parser.hpp"
#include "toml/record.hpp"
#include "toml/value.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// Reads a record from one value of a parsed document (a table, a positional array, or a
/// date-time offered as a table). `source` is the document text, used to tell an overflowing
/// float literal from a written "inf"; the error gets no source attached.
template <Described T>
util::Expected<T, Error> read_record(const Value& value, std::string_view source = {}) {
  T out{};
  auto done = read_record_into(describe(Tag<T>{}), &out, value, ReadContext{.source = source});
  if (!done) return util::unexpected(std::move(done).error());
  return out;
}

/// Reads a record from a value the caller gives up: the strings it reads are moved out of
/// the tree, which is left with those texts empty.
template <Described T>
util::Expected<T, Error> read_record(Value&& value, std::string_view source = {}) {
  T out{};
  auto done = read_record_into(describe(Tag<T>{}), &out, value,
                               ReadContext{.source = source, .take_strings = true});
  if (!done) return util::unexpected(std::move(done).error());
  return out;
}

/// Parses `text` and reads its root table as T. Syntax errors come from the parser
/// unchanged; reading errors get the whole text attached as their source.
template <Described T>
util::Expected<T, Error> read_document(std::string_view text) {
  auto document = parse(text);
  if (!document) return util::unexpected(std::move(document).error());
  auto record = read_record<T>(std::move(document->root), text);
  if (!record) {
    Error error = std::move(record).error();
    error.source = std::string(text);
    return util::unexpected(std::move(error));
  }
  return record;
}

}  // namespace vell::toml

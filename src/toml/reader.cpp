/*
 * Fills a record's members from one parsed value, driven by the field descriptions instead of code
 * for each record type. read_record_into chooses the route by the value's kind: tables are matched
 * by key, arrays by position, and a date-time is offered as a table with a single text entry. Each
 * field's own read stores into the untyped record and may come back here for a nested record, so
 * errors gain their position and key path on the way out. The first failure ends the reading and
 * can leave the record partly filled.
 */
#include "toml/reader.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "toml/inline.hpp"

namespace vell::toml {
namespace {

// Aliases follow their field's main key and count as names, so a single field with one alias gives
// "`a` or `b`". The record must have a field; read_keyed deals with an empty one before calling
// this.
std::string expected_keys(const RecordInfo& record) {
  std::vector<std::string> names;
  for (const auto& field : record.fields()) {
    names.push_back(field->info().key);
    for (const std::string& alias : field->info().aliases) names.push_back(alias);
  }
  auto quoted = [](const std::string& name) { return "`" + name + "`"; };
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

// Counts the defaulted fields too, so the number can be larger than positional_minimum().
std::string positional_text(const RecordInfo& record) {
  const std::size_t n = record.fields().size();
  return "struct " + record.name() + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}

Error at(std::string message, Span span) {
  Error error = Error::at(std::move(message));
  error.span = span;
  return error;
}

// The field a key names, by its main or an alternative name; fields().size() when none.
std::size_t field_for(const RecordInfo& record, std::string_view key) {
  const auto& fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& info = fields[i]->info();
    if (info.key == key) return i;
    // Fields are tried in declaration order, so if two share a name the earlier one gets it.
    if (std::find(info.aliases.begin(), info.aliases.end(), key) != info.aliases.end()) return i;
  }
  return fields.size();
}

// Borrows its key and value, which must both outlive the read_keyed call.
struct KeyedEntry {
  std::string_view key;
  Span key_span;
  const Value* value;
};

util::Expected<void, Error> read_keyed(const RecordInfo& record, void* out,
                                       std::vector<KeyedEntry> entries, Span table_span,
                                       const ReadContext& context) {
  // Entries are read in key order, so which of several faults is reported does not depend on their
  // order in the document.
  std::sort(entries.begin(), entries.end(),
            [](const KeyedEntry& a, const KeyedEntry& b) { return a.key < b.key; });
  const auto& fields = record.fields();
  std::vector<bool> seen(fields.size(), false);
  for (const KeyedEntry& entry : entries) {
    const std::size_t index = field_for(record, entry.key);
    if (index == fields.size()) {
      if (record.ignores_unknown()) continue;
      const std::string key(entry.key);
      if (fields.empty())
        return util::unexpected(
            at("unknown field `" + key + "`, there are no fields", entry.key_span));
      return util::unexpected(
          at("unknown field `" + key + "`, expected " + expected_keys(record), entry.key_span));
    }
    // A field comes up twice when the table holds its main key and an alias, or two aliases. The
    // message gives the main key whichever spellings were used, and points at the table because
    // two entries are involved.
    if (seen[index]) {
      return util::unexpected(
          at("duplicate field `" + fields[index]->info().key + "`", table_span));
    }
    seen[index] = true;
    auto read = fields[index]->read(out, *entry.value, context);
    if (!read) {
      Error error = std::move(read).error();
      place(error, entry.value->span);
      // The path shows the key as the document spells it, alias or not. Nested records have
      // already added theirs, so inserting in front keeps the outermost key first.
      error.key_path.insert(error.key_path.begin(), std::string(entry.key));
      return util::unexpected(std::move(error));
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Absent fields are looked for only after the entries are read, so a bad value is reported
    // before a missing field.
    if (seen[i]) continue;
    switch (fields[i]->info().presence) {
      case Presence::kRequired:
        return util::unexpected(at("missing field `" + fields[i]->info().key + "`", table_span));
      case Presence::kOptional:
        // The member may have an initialiser that gives it a value, but an absent optional key has
        // to read as none.
        fields[i]->clear(out);
        break;
      // Nothing is written, so `out` must arrive value-initialised for the member to hold its
      // default.
      case Presence::kDefaulted:
        break;
    }
  }
  return {};
}

util::Expected<void, Error> read_positional(const RecordInfo& record, void* out, const Value& value,
                                            const ReadContext& context) {
  const std::vector<Value>& items = value.as_array()->items;
  const auto& fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i >= items.size()) {
      // The loop goes on instead of stopping, since a later field that is not defaulted must still
      // fail. An optional field fails here too: in an array it cannot be left out.
      if (fields[i]->info().presence == Presence::kDefaulted) continue;
      return util::unexpected(
          at("invalid length " + std::to_string(i) + ", expected " + positional_text(record),
             value.span));
    }
    auto read = fields[i]->read(out, items[i], context);
    if (!read) {
      Error error = std::move(read).error();
      // Only a position is added, because an array item has no key for the path.
      place(error, items[i].span);
      return util::unexpected(std::move(error));
    }
  }
  return {};
}

}  // namespace

std::size_t RecordInfo::positional_minimum() const {
  std::size_t minimum = 0;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Required, defaulted, optional, defaulted gives 3: index 0 sets 1 and index 2 sets 3. The
    // defaulted field between them counts, as an array cannot skip a position.
    if (fields_[i]->info().presence != Presence::kDefaulted) minimum = i + 1;
  }
  return minimum;
}

util::Expected<void, Error> read_record_into(const RecordInfo& record, void* out,
                                             const Value& value, const ReadContext& context) {
  if (const Table* table = value.as_table()) {
    std::vector<KeyedEntry> entries;
    entries.reserve(table->entries.size());
    for (const Entry& entry : table->entries) {
      entries.push_back({entry.key, entry.key_span, &entry.value});
    }
    return read_keyed(record, out, std::move(entries), value.span, context);
  }
  if (value.is_array()) return read_positional(record, out, value, context);
  if (const DateTime* date_time = value.as_date_time()) {
    // Not const: a reader that takes strings moves this text out.
    Value text{String{date_time_text(*date_time), StringStyle::kBasic}, value.span};
    // The date-time's span serves as both key and value position, so a fault points at the
    // literal. A record with no field for kDateTimeKey treats it like any other unknown key. The
    // entry points at `text`, which lives until this call returns.
    return read_keyed(record, out, {{kDateTimeKey, value.span, &text}}, value.span, context);
  }
  Error error = invalid_type(value, "struct " + record.name(), context);
  place(error, value.span);
  return util::unexpected(std::move(error));
}

}  // namespace vell::toml

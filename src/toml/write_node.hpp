#pragma once
// The neutral tree that records are turned into before writing. One tree
// feeds both writers: the TOML writer lays it out as tables and lines, the JSON
// writer as objects. Tables keep their entries in the order they were added.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "toml/free_value.hpp"
#include "toml/value.hpp"

namespace vell::toml {

struct WriteNode;
struct WriteEntry;

/// A table or record: entries in writing order.
struct WriteTable {
  std::vector<WriteEntry> entries;
};

/// One value to write; std::monostate is JSON null (never produced for TOML).
struct WriteNode {
  using Data = std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double, bool,
                            DateTime, std::vector<WriteNode>, WriteTable>;
  Data data;
};

struct WriteEntry {
  std::string key;
  WriteNode value;
};

/// Which writer a tree is built for: the two differ in which absent values they show.
enum class Target { kToml, kJson };

/// The tree of a free value (tables keep their bytewise key order).
WriteNode free_to_node(const FreeValue& value);

}  // namespace vell::toml

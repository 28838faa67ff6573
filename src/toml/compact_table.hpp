#pragma once
// A table of free values that costs one pointer and allocates nothing while empty. A record's
// `custom` keeps unknown keys for round trips and is empty in almost every record, where a
// std::map costs 48 bytes. It reads as the FreeTable it stands for (it converts to one), is
// changed through `operator[]` or by assigning a table, and the record codec reads and writes it
// as a table.

#include <memory>
#include <string>
#include <utility>

#include "toml/free_value.hpp"

namespace vell::toml {

class CompactFreeTable {
 public:
  CompactFreeTable() = default;
  // Implicit, as the codec reads every table as a FreeTable.
  CompactFreeTable(FreeTable table) { *this = std::move(table); }
  CompactFreeTable(const CompactFreeTable& other) { *this = other.table(); }
  CompactFreeTable(CompactFreeTable&&) noexcept = default;
  CompactFreeTable& operator=(const CompactFreeTable& other) {
    if (this != &other) *this = other.table();
    return *this;
  }
  CompactFreeTable& operator=(CompactFreeTable&&) noexcept = default;
  CompactFreeTable& operator=(FreeTable table) {
    table_ = table.empty() ? nullptr : std::make_unique<FreeTable>(std::move(table));
    return *this;
  }
  ~CompactFreeTable() = default;

  /// The table; an empty one while nothing is held.
  const FreeTable& table() const { return table_ ? *table_ : empty_table(); }
  operator const FreeTable&() const { return table(); }
  bool empty() const { return table().empty(); }
  std::size_t size() const { return table().size(); }
  FreeTable::const_iterator begin() const { return table().begin(); }
  FreeTable::const_iterator end() const { return table().end(); }
  FreeTable::const_iterator find(const std::string& key) const { return table().find(key); }
  const FreeValue& at(const std::string& key) const { return table().at(key); }
  /// The value under `key`, made (as the empty table) when missing.
  FreeValue& operator[](const std::string& key) {
    if (!table_) table_ = std::make_unique<FreeTable>();
    return (*table_)[key];
  }

  friend bool operator==(const CompactFreeTable& a, const CompactFreeTable& b) {
    return a.table() == b.table();
  }

 private:
  static const FreeTable& empty_table() {
    static const FreeTable empty;
    return empty;
  }

  std::unique_ptr<FreeTable> table_;
};

}  // namespace vell::toml

#pragma once
// Whether an item's stored content hash is current, decided once on the thread that loaded the
// item, while its record was at hand. Commands that compare or use many items' hashes (lint,
// rehash, coverage, verify, impact, report) then hash only the items whose stored hash is not
// current, instead of every item again after the load.

#include <cstdint>
#include <string>

#include "toml/compact_text.hpp"

namespace vell::model {

enum class StoredHash : std::uint8_t {
  kUnchecked,  // not loaded from a file, or changed since: compute the hash
  kCurrent,    // equal to the hash of the fields as loaded
  kStale,      // absent or different from it
};

/// Not part of the item's value: equality ignores it and the codec neither reads nor writes
/// it. Only the loader sets it, and anything that changes an item's hashed fields or its stored
/// hash in place resets it.
struct StoredHashCheck {
  StoredHash state = StoredHash::kUnchecked;
  bool operator==(const StoredHashCheck&) const { return true; }
};

/// The item's content hash: its stored one when loading found that current, else computed.
template <class Item>
std::string current_content_hash(const Item& item) {
  if (item.stored_hash_check.state == StoredHash::kCurrent) return std::string(*item.content_hash);
  return item.compute_content_hash();
}

/// Whether the stored hash is present and equal to the computed one.
template <class Item>
bool stored_hash_is_current(const Item& item) {
  switch (item.stored_hash_check.state) {
    case StoredHash::kCurrent:
      return true;
    case StoredHash::kStale:
      return false;
    case StoredHash::kUnchecked:
      break;
  }
  return item.content_hash && *item.content_hash == item.compute_content_hash();
}

/// Compares the item's stored hash with a fresh one and keeps the answer in the item.
template <class Item>
void check_stored_hash(Item& item) {
  item.stored_hash_check.state = StoredHash::kUnchecked;
  item.stored_hash_check.state =
      stored_hash_is_current(item) ? StoredHash::kCurrent : StoredHash::kStale;
}

}  // namespace vell::model

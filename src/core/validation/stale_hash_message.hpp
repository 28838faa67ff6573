#pragma once
// The text of a stale content hash finding, shared by requirements and needs.

#include <string>
#include <string_view>

namespace vell::validation {

/// "content hash is stale (stored …, computed …) — run `vell rehash`", each hash cut to its
/// first 11 characters ("v1:" and 8 digits for a well-formed hash).
std::string stale_hash_message(std::string_view stored, std::string_view computed);

}  // namespace vell::validation

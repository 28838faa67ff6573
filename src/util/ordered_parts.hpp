#pragma once
// A long text made in parts on a few threads and handed over in order as it is made, so that
// it is never held whole: a document, an export.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vell::util {

// Receives the text in order; false stops the making, and nothing more is handed over.
using TextSink = std::function<bool(std::string_view)>;

// Makes part i (for every i below `count`) by appending it to the string `make` is given, on up
// to `threads` threads (the calling thread counts as one), and hands the parts to `write` on
// the calling thread in order, gathered into pieces of at least `piece_bytes` (the last may be
// shorter; no part is split, so a piece always ends where a part ends). `make` must not touch
// what the making of another part touches. The first exception thrown by `make` or `write`
// is thrown again here once every thread has stopped.
void write_parts_in_order(std::size_t count,
                          const std::function<void(std::size_t, std::string&)>& make,
                          const TextSink& write, std::size_t threads,
                          std::size_t piece_bytes = std::size_t{64} << 10);

}  // namespace vell::util

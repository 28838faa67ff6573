/*
 * Walks a write tree and sends it to the JSON writer, which collects the output; free values are
 * converted to such a tree first.
 */
#include "toml/json_form.hpp"

#include "toml/inline.hpp"

namespace vell::toml {

// Each call emits exactly one JSON value, which lets the array and table branches recurse right
// after opening an array or writing a key.
void write_json(const WriteNode& node, util::JsonWriter& out) {
  std::visit(
      [&out](const auto& data) {
        using V = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          // A node without a value still has to fill its place after a key or in an array, so it
          // becomes null.
          out.null();
        } else if constexpr (std::is_same_v<V, std::string>) {
          out.string(data);
        } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::uint64_t>) {
          out.integer(data);
        } else if constexpr (std::is_same_v<V, double>) {
          out.floating(data);
        } else if constexpr (std::is_same_v<V, bool>) {
          out.boolean(data);
        } else if constexpr (std::is_same_v<V, DateTime>) {
          out.begin_object();
          // The wrapping object keeps a date-time distinguishable from a plain string with the
          // same text.
          out.entry(kDateTimeKey, date_time_text(data));
          out.end_object();
        } else if constexpr (std::is_same_v<V, std::vector<WriteNode>>) {
          out.begin_array();
          for (const WriteNode& item : data) write_json(item, out);
          out.end_array();
        } else {
          out.begin_object();
          for (const WriteEntry& entry : data.entries) {
            out.key(entry.key);
            write_json(entry.value, out);
          }
          out.end_object();
        }
      },
      node.data);
}

void write_json(const FreeValue& value, util::JsonWriter& out) {
  write_json(free_to_node(value), out);
}

}  // namespace vell::toml

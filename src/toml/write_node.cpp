/*
 * Builds the neutral write tree from free values and records, and turns such a tree into a JSON
 * value. The tree conversions visit the variant held by a node and recurse through arrays and
 * tables, keeping the order of their elements, while scalars pass through unchanged.
 */
#include "toml/write_node.hpp"

#include "toml/inline.hpp"
#include "toml/record.hpp"

namespace vell::toml {

WriteNode free_to_node(const FreeValue& value) {
  return std::visit(
      [](const auto& data) -> WriteNode {
        using V = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<V, FreeArray>) {
          std::vector<WriteNode> items;
          items.reserve(data.size());
          for (const FreeValue& item : data) items.push_back(free_to_node(item));
          return {std::move(items)};
        } else if constexpr (std::is_same_v<V, FreeTable>) {
          WriteTable table;
          for (const auto& [key, item] : data) table.entries.push_back({key, free_to_node(item)});
          return {std::move(table)};
        } else {
          // Neither array nor table: the value initialises the node directly, so its type must
          // match an alternative of WriteNode::Data.
          return {data};
        }
      },
      value.data());
}

WriteNode record_to_node(const RecordInfo& record, const void* value, Target target) {
  WriteTable table;
  for (const auto& field : record.fields()) {
    // A field that writes nothing leaves no entry at all, unlike one that yields a monostate node,
    // which stays in the table and becomes JSON null. The target goes along so that each field can
    // decide this per format.
    if (auto node = field->write(value, target)) {
      table.entries.push_back({field->info().key, std::move(*node)});
    }
  }
  return {std::move(table)};
}

util::JsonValue node_to_json_value(const WriteNode& node) {
  return std::visit(
      [](const auto& data) -> util::JsonValue {
        using V = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return util::JsonValue();
        } else if constexpr (std::is_same_v<V, DateTime>) {
          // JSON has no date-time type, so the text is wrapped in an object whose special key
          // tells it from an ordinary string.
          util::JsonValue object = util::JsonValue::object();
          object.set(kDateTimeKey, date_time_text(data));
          return object;
        } else if constexpr (std::is_same_v<V, std::vector<WriteNode>>) {
          util::JsonValue array = util::JsonValue::array();
          for (const WriteNode& item : data) array.push_back(node_to_json_value(item));
          return array;
        } else if constexpr (std::is_same_v<V, WriteTable>) {
          util::JsonValue object = util::JsonValue::object();
          for (const WriteEntry& entry : data.entries) {
            object.set(entry.key, node_to_json_value(entry.value));
          }
          return object;
        } else {
          return util::JsonValue(data);
        }
      },
      node.data);
}

}  // namespace vell::toml

#pragma once
// A generic JSON value for outputs that are built as data before writing.
// Objects keep their keys in bytewise order.

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vell::util {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;
  enum class Kind { kNull, kBool, kInt, kUint, kDouble, kString, kArray, kObject };

  // Makes null.
  JsonValue() = default;
  // Copy and move live out of line: inlined variant moves make g++ 12 warn
  // about maybe-uninitialized members in every caller.
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();
  // Makes null.
  JsonValue(std::nullptr_t) {}
  // Makes a boolean.
  JsonValue(bool value) : data_(value) {}
  // Makes an integer (signed types as int64, unsigned ones as uint64).
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) JsonValue(T value) {
    if constexpr (std::is_signed_v<T>) {
      data_ = static_cast<std::int64_t>(value);
    } else {
      data_ = static_cast<std::uint64_t>(value);
    }
  }
  // Makes a float (written as null when not finite).
  JsonValue(double value) : data_(value) {}
  // Makes a string (UTF-8 text).
  JsonValue(std::string value) : data_(std::move(value)) {}
  // Makes a string (UTF-8 text).
  JsonValue(std::string_view value) : data_(std::string(value)) {}
  // Makes a string (UTF-8 text).
  JsonValue(const char* value) : data_(std::string(value)) {}
  // Makes an array.
  JsonValue(Array value) : data_(std::move(value)) {}
  // Makes an object.
  JsonValue(Object value) : data_(std::move(value)) {}

  // Makes an empty array.
  static JsonValue array() { return JsonValue(Array{}); }
  // Makes an empty object.
  static JsonValue object() { return JsonValue(Object{}); }

  // The kind of value held.
  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Appends to an array value.
  void push_back(JsonValue element) { as_array().push_back(std::move(element)); }
  // Sets (or replaces) an object entry.
  void set(std::string_view key, JsonValue value) {
    as_object().insert_or_assign(std::string(key), std::move(value));
  }

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      data_;
};

}  // namespace vell::util

#pragma once
// Free TOML values: what a key of kind "any TOML value" or a table of TOML
// values holds. They own their data and keep no spans, so records stay
// independent of the text they were read from.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "toml/value.hpp"

namespace vell::toml {

class FreeValue;

/// An array of free values, in file order.
using FreeArray = std::vector<FreeValue>;
/// A table of free values; std::string orders keys bytewise, which is the written order.
using FreeTable = std::map<std::string, FreeValue>;

class FreeValue {
 public:
  using Data =
      std::variant<std::string, std::int64_t, double, bool, DateTime, FreeArray, FreeTable>;

  /// The empty table.
  FreeValue() : data_(FreeTable{}) {}
  FreeValue(std::string text) : data_(std::move(text)) {}
  FreeValue(const char* text) : data_(std::string(text)) {}
  FreeValue(std::int64_t integer) : data_(integer) {}
  FreeValue(int integer) : data_(std::int64_t{integer}) {}
  FreeValue(double number) : data_(number) {}
  FreeValue(bool flag) : data_(flag) {}
  FreeValue(DateTime date_time) : data_(date_time) {}
  FreeValue(FreeArray array) : data_(std::move(array)) {}
  FreeValue(FreeTable table) : data_(std::move(table)) {}

  const Data& data() const { return data_; }
  Data& data() { return data_; }

  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const std::int64_t* as_integer() const { return std::get_if<std::int64_t>(&data_); }
  const double* as_float() const { return std::get_if<double>(&data_); }
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const DateTime* as_date_time() const { return std::get_if<DateTime>(&data_); }
  const FreeArray* as_array() const { return std::get_if<FreeArray>(&data_); }
  const FreeTable* as_table() const { return std::get_if<FreeTable>(&data_); }

  /// Equal kinds and values; a NaN equals a NaN, and date-times compare by value, not by
  /// how many fraction digits were written.
  friend bool operator==(const FreeValue& a, const FreeValue& b);

 private:
  Data data_;
};

/// Date-times equal as values: a present fraction counts, not its written digit count.
bool same_date_time(const DateTime& a, const DateTime& b);

}  // namespace vell::toml

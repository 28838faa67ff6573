/*
 * Copies are deep, since the variant holds arrays and objects by value; a moved-from value keeps
 * its kind.
 */
#include "util/json_value.hpp"

namespace vell::util {

JsonValue::JsonValue(const JsonValue& other) = default;
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

}  // namespace vell::util

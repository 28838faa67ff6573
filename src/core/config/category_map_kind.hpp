#pragma once
// The value kind of the `categories` map. It reads like any map from text to records, except
// that a date-time in its place is taken as a one-entry map under the date-time's private key,
// whose value (the date-time's text) is then read as a category; that is how the file format
// has always reported such a value, and the generic map kind does not do it.

#include <string>
#include <utility>

#include "core/config/category.hpp"
#include "toml/inline.hpp"
#include "toml/record.hpp"

namespace vell::config {

/// Map from category key to `Category`, ordered bytewise.
struct CategoryMapKind {
  using type = CategoryMap;
  toml::MapKind<toml::RecordKind<Category>> map = toml::map(toml::record<Category>());

  toml::KindInfo info() const { return map.info(); }

  util::Expected<type, toml::Error> read(const toml::Value& value,
                                         const toml::ReadContext& context) const {
    const toml::DateTime* date_time = value.as_date_time();
    if (date_time == nullptr) return map.read(value, context);
    static const std::string kKey = "$__toml_private_datetime";
    const toml::Value text{toml::String{toml::date_time_text(*date_time)}, value.span};
    auto category = map.element.read(text, context);
    if (!category) {
      toml::Error error = std::move(category).error();
      toml::place(error, value.span);
      error.key_path.insert(error.key_path.begin(), kKey);
      return util::unexpected(std::move(error));
    }
    type out;
    out.emplace(kKey, std::move(*category));
    return out;
  }

  toml::WriteNode write(const type& value, toml::Target target) const {
    return map.write(value, target);
  }
};

}  // namespace vell::config

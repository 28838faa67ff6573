#pragma once
// Record descriptions: the data that drives the one record codec. A record
// stays a plain struct; its description lists the fields in declaration order,
// each bound to a member through a member pointer and a value kind:
//
//   const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>) {
//     static const auto description =
//         toml::RecordBuilder<Approval>("Approval", {.doc = "Approval of a requirement."})
//             .defaulted("baselined_at", &Approval::baselined_at, toml::date(),
//                        {.written = toml::Written::kPresent, .doc = "Baseline date."})
//             .optional("baselined_by", &Approval::baselined_by, toml::text(),
//                       {.written = toml::Written::kPresentOrNull})
//             .defaulted("approved_by", &Approval::approved_by, toml::list(toml::text()),
//                        {.written = toml::Written::kNotEmpty})
//             .build();
//     return description;
//   }
//
// `describe` is found by argument-dependent lookup, so it lives in the record's
// namespace. Field presence:
//   required  member is K::type; an absent key fails ("missing field").
//   optional  member is std::optional<K::type>; absent is none; a positional
//             array must still reach it.
//   defaulted member is K::type or std::optional<K::type> ("default none"); an
//             absent key keeps the value the member has in a value-initialised
//             record, so defaults are the struct's own member initialisers.
// A list member (K::type is std::vector<E>) may be a CompactList<E> instead, a text member a
// CompactText, an optional text an OptionalCompactText, a list of texts a
// CompactList<CompactText> and a free table a CompactFreeTable.

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "toml/boxed.hpp"
#include "toml/compact_list.hpp"
#include "toml/compact_table.hpp"
#include "toml/compact_text.hpp"
#include "toml/error.hpp"
#include "toml/kinds.hpp"
#include "toml/read_value.hpp"
#include "toml/value.hpp"
#include "toml/write_node.hpp"
#include "util/expected.hpp"
#include "util/json_value.hpp"

namespace vell::toml {

enum class Presence { kRequired, kOptional, kDefaulted };

/// When a field is written.
enum class Written {
  kAlways,         // in TOML and JSON whatever the value (an absent optional: JSON null)
  kPresentOrNull,  // TOML when present; JSON always, null when absent
  kPresent,        // when present, in TOML and JSON alike
  kNotEmpty,       // lists and tables: left out when empty
  kTrue,           // booleans: left out when false
};

/// Per-field options; the documentation text feeds generated schemas.
struct FieldOptions {
  Written written = Written::kAlways;
  std::vector<std::string> aliases = {};  // alternative key names accepted on reading
  std::string doc = {};
};

/// Per-record options.
struct RecordOptions {
  bool ignore_unknown = false;  // skip unknown keys instead of failing
  std::string doc = {};
};

/// A field as data.
struct FieldInfo {
  std::string key;
  std::vector<std::string> aliases;
  Presence presence = Presence::kRequired;
  bool holds_optional = false;  // the member is std::optional (absent possible)
  Written written = Written::kAlways;
  std::string doc;
  KindInfo kind;
  std::optional<util::JsonValue> default_value;  // defaulted fields with a present default
  bool default_written = false;  // the writer writes the field while it holds that default
};

/// One field bound to a member; records are handled through untyped pointers so that the
/// reader and writers are compiled once for every record type.
class FieldBase {
 public:
  explicit FieldBase(FieldInfo info) : info_(std::move(info)) {}
  virtual ~FieldBase() = default;
  FieldBase(const FieldBase&) = delete;
  FieldBase& operator=(const FieldBase&) = delete;

  const FieldInfo& info() const { return info_; }
  /// Reads `value` into the member of `*record`.
  virtual util::Expected<void, Error> read(void* record, const Value& value,
                                           const ReadContext& context) const = 0;
  /// Makes an optional member none (an absent optional key).
  virtual void clear(void* record) const = 0;
  /// The member's write tree, or nullopt when the field is left out for `target`.
  virtual std::optional<WriteNode> write(const void* record, Target target) const = 0;

 protected:
  FieldInfo info_;
};

/// A record as data: name, fields in declaration order, unknown-key policy.
class RecordInfo {
 public:
  RecordInfo(std::string name, RecordOptions options)
      : name_(std::move(name)), options_(std::move(options)) {}
  RecordInfo(RecordInfo&&) = default;
  RecordInfo& operator=(RecordInfo&&) = default;

  const std::string& name() const { return name_; }
  const std::string& doc() const { return options_.doc; }
  bool ignores_unknown() const { return options_.ignore_unknown; }
  const std::vector<std::unique_ptr<FieldBase>>& fields() const { return fields_; }
  /// The positional minimum K: one past the last field that is not defaulted.
  std::size_t positional_minimum() const;

 protected:
  std::string name_;
  RecordOptions options_;
  std::vector<std::unique_ptr<FieldBase>> fields_;
};

/// The description of record type T.
template <class T>
class RecordDescription : public RecordInfo {
 public:
  using RecordInfo::RecordInfo;
  template <class>
  friend class RecordBuilder;
};

/// The lookup tag: `describe(Tag<T>)` returns T's description.
template <class T>
struct Tag {};

/// A record type that has a description.
template <class T>
concept Described = requires {
  { describe(Tag<T>{}) } -> std::same_as<const RecordDescription<T>&>;
};

/// Reads a record (table, positional array, date-time offered as a table) into `*out`.
util::Expected<void, Error> read_record_into(const RecordInfo& record, void* out,
                                             const Value& value, const ReadContext& context);
/// The write tree of a record.
WriteNode record_to_node(const RecordInfo& record, const void* value, Target target);
/// The JSON form of a write tree as a generic value (tables become sorted objects).
util::JsonValue node_to_json_value(const WriteNode& node);

/// A nested record of type R.
template <class R>
struct RecordKind {
  using type = R;
  static const RecordInfo& description() { return describe(Tag<R>{}); }
  KindInfo info() const {
    return {ValueKind::kRecord, "struct " + description().name(), {}, {}, &description};
  }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    R out{};
    auto done = read_record_into(description(), &out, v, cx);
    if (!done) return util::unexpected(std::move(done).error());
    return out;
  }
  WriteNode write(const type& v, Target target) const {
    return record_to_node(description(), &v, target);
  }
};

/// A nested record (or, inside list(), a list of records).
template <class R>
RecordKind<R> record() {
  return {};
}

namespace detail {

// A member that holds the kind's value directly: of its type, or a compact list for a list, or
// a compact text for a text.
template <class M, class V>
inline constexpr bool kHolds = std::is_same_v<M, V>;
template <class E>
inline constexpr bool kHolds<CompactList<E>, std::vector<E>> = true;
template <>
inline constexpr bool kHolds<CompactText, std::string> = true;
template <>
inline constexpr bool kHolds<CompactList<CompactText>, std::vector<std::string>> = true;
template <>
inline constexpr bool kHolds<CompactFreeTable, FreeTable> = true;

// A member that holds the kind's value or its absence.
template <class M, class V>
inline constexpr bool kHoldsOptional =
    std::is_same_v<M, std::optional<V>> || std::is_same_v<M, Boxed<V>>;
template <>
inline constexpr bool kHoldsOptional<OptionalCompactText, std::string> = true;
template <>
inline constexpr bool kHoldsOptional<OptionalCompactText, CompactText> = true;

// Emptiness for "when not empty": the value's own test when it has one, else
// whether its TOML write tree is an empty table or array (a record with nothing
// to write), so that TOML and JSON leave out the same keys.
template <class V>
bool is_empty_value(const V& value, const WriteNode& node) {
  if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    if (const auto* table = std::get_if<WriteTable>(&node.data)) return table->entries.empty();
    if (const auto* items = std::get_if<std::vector<WriteNode>>(&node.data)) return items->empty();
    return false;
  }
}

template <class T, class K, class M>
class Field final : public FieldBase {
 public:
  Field(FieldInfo info, M T::*member, K kind)
      : FieldBase(std::move(info)), member_(member), kind_(std::move(kind)) {}

  util::Expected<void, Error> read(void* record, const Value& value,
                                   const ReadContext& context) const override {
    auto read = kind_.read(value, context);
    if (!read) return util::unexpected(std::move(read).error());
    static_cast<T*>(record)->*member_ = std::move(*read);
    return {};
  }

  void clear(void* record) const override {
    if constexpr (kOptional) (static_cast<T*>(record)->*member_).reset();
  }

  std::optional<WriteNode> write(const void* record, Target target) const override {
    const M& member = static_cast<const T*>(record)->*member_;
    if constexpr (kOptional) {
      if (!member) {
        const Written written = info_.written;
        if (target == Target::kJson &&
            (written == Written::kPresentOrNull || written == Written::kAlways)) {
          return WriteNode{};
        }
        return std::nullopt;
      }
      return write_value(*member, target);
    } else {
      return write_value(member, target);
    }
  }

  static constexpr bool kOptional = !kHolds<M, typename K::type>;

 private:
  template <class V>
  std::optional<WriteNode> write_value(const V& value, Target target) const {
    const Written written = info_.written;
    if constexpr (std::is_same_v<V, bool>) {
      if (written == Written::kTrue && !value) return std::nullopt;
    }
    WriteNode node = kind_.write(value, target);
    if (written == Written::kNotEmpty) {
      const bool empty = target == Target::kToml
                             ? is_empty_value(value, node)
                             : is_empty_value(value, kind_.write(value, Target::kToml));
      if (empty) return std::nullopt;
    }
    return node;
  }

  M T::*member_;
  K kind_;
};

}  // namespace detail

/// Builds a RecordDescription<T>; fields are added in declaration order.
template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(std::string name, RecordOptions options = {})
      : description_(std::move(name), std::move(options)) {}

  /// A field whose key must be present.
  template <class K, class M>
  RecordBuilder& required(std::string key, M T::*member, K kind, FieldOptions options = {}) {
    static_assert(detail::kHolds<M, typename K::type>, "a required member holds the kind's type");
    return add(Presence::kRequired, std::move(key), member, std::move(kind), std::move(options));
  }

  /// A field that is none when absent; a positional array must still reach it.
  template <class K, class M>
  RecordBuilder& optional(std::string key, M T::*member, K kind, FieldOptions options = {}) {
    static_assert(detail::kHoldsOptional<M, typename K::type>,
                  "an optional member is std::optional or Boxed of the kind's type, or an "
                  "optional compact text");
    return add(Presence::kOptional, std::move(key), member, std::move(kind), std::move(options));
  }

  /// A field that keeps the member's value of a value-initialised T when absent.
  template <class K, class M>
  RecordBuilder& defaulted(std::string key, M T::*member, K kind, FieldOptions options = {}) {
    static_assert(detail::kHolds<M, typename K::type> ||
                      detail::kHoldsOptional<M, typename K::type>,
                  "a defaulted member holds the kind's type or an optional of it");
    return add(Presence::kDefaulted, std::move(key), member, std::move(kind), std::move(options));
  }

  /// The finished description.
  RecordDescription<T> build() { return std::move(description_); }

 private:
  template <class K, class M>
  RecordBuilder& add(Presence presence, std::string key, M T::*member, K kind,
                     FieldOptions options) {
    using BoundField = detail::Field<T, K, M>;
    std::optional<util::JsonValue> default_value;
    bool default_written = false;
    if (presence == Presence::kDefaulted) {
      const T initial{};
      const M& value = initial.*member;
      if constexpr (BoundField::kOptional) {
        if (value) default_value = node_to_json_value(kind.write(*value, Target::kJson));
      } else {
        default_value = node_to_json_value(kind.write(value, Target::kJson));
      }
      // Asked of the field's own writer, so "left out when empty" means what it means there.
      if (default_value) {
        FieldInfo probe_info;
        probe_info.written = options.written;
        const BoundField probe(std::move(probe_info), member, kind);
        default_written = probe.write(&initial, Target::kJson).has_value();
      }
    }
    FieldInfo info{
        std::move(key),  std::move(options.aliases), presence,    BoundField::kOptional,
        options.written, std::move(options.doc),     kind.info(), std::move(default_value),
        default_written};
    description_.fields_.push_back(
        std::make_unique<BoundField>(std::move(info), member, std::move(kind)));
    return *this;
  }

  RecordDescription<T> description_;
};

}  // namespace vell::toml

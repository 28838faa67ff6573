#pragma once
// A reference to one requirement, need or stakeholder, for output that may concern any of
// them (finding subjects, rehash updates, search hits). Only ever written, never read.

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "core/model/ids.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"
#include "util/name_table.hpp"

namespace vell::model {

/// The three kinds, in declaration order.
enum class EntityKind { kRequirement, kNeed, kStakeholder };

/// The kinds' words in JSON.
inline constexpr util::NameEntry<EntityKind> kEntityKindNames[] = {
    {"requirement", EntityKind::kRequirement},
    {"need", EntityKind::kNeed},
    {"stakeholder", EntityKind::kStakeholder}};
static_assert(util::names_every_member(kEntityKindNames, 3));

/// "requirement", "need" or "stakeholder".
constexpr std::string_view kind_name(EntityKind kind) {
  return util::name_of(kEntityKindNames, kind);
}

class EntityRef {
 public:
  using Variant = std::variant<RequirementId, NeedId, StakeholderId>;

  /// A reference to a requirement.
  EntityRef(RequirementId id) : id_(std::move(id)) {}
  /// A reference to a need.
  EntityRef(NeedId id) : id_(std::move(id)) {}
  /// A reference to a stakeholder.
  EntityRef(StakeholderId id) : id_(std::move(id)) {}

  /// Which of the three kinds is referenced.
  EntityKind kind() const { return static_cast<EntityKind>(id_.index()); }
  /// The identifier's raw text, whatever the kind.
  const std::string& id() const;
  /// The typed identifier.
  const Variant& variant() const { return id_; }

  bool operator==(const EntityRef&) const = default;

 private:
  Variant id_;
};

/// Prints the identifier alone; the kind is not printed.
std::ostream& operator<<(std::ostream& out, const EntityRef& ref);

/// Writes the record form: an object with `kind`, then `id`.
void write_json(util::JsonWriter& out, const EntityRef& ref);

/// The generic-value form; generic objects sort their keys, so it prints `id` before `kind`.
util::JsonValue to_json_value(const EntityRef& ref);

}  // namespace vell::model

// Like the identifiers, a reference prints bare, never padded or cut.
template <>
struct fmt::formatter<vell::model::EntityRef> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class FormatContext>
  auto format(const vell::model::EntityRef& ref, FormatContext& ctx) const -> decltype(ctx.out()) {
    return std::copy(ref.id().begin(), ref.id().end(), ctx.out());
  }
};

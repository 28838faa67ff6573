/*
 * Holds the fixed table that ties each kind's name and default location to its record description,
 * and serves it whole or by exact name.
 */
#include "core/schema/file_kinds.hpp"

#include <array>

#include "core/config/config.hpp"
#include "core/evidence/records.hpp"
#include "core/model/need.hpp"
#include "core/model/requirement.hpp"
#include "core/model/stakeholder.hpp"

namespace vell::schema {
namespace {

// Its instances share one signature whatever the record type, so the constexpr table can hold them
// as plain function pointers; description() runs only when `root` is called.
template <class R>
const toml::RecordInfo& root_of() {
  return toml::RecordKind<R>::description();
}

constexpr std::array<FileKind, 5> kKinds = {{
    {"config", ".vell/config.toml", &root_of<config::Config>},
    {"requirement", ".vell/requirements/**/<ID>.toml", &root_of<model::Requirement>},
    {"need", ".vell/needs/<ID>.toml", &root_of<model::Need>},
    {"stakeholder", ".vell/stakeholders/<ID>.toml", &root_of<model::Stakeholder>},
    {"evidence", ".vell/evidence.toml", &root_of<evidence::EvidenceFile>},
}};

}  // namespace

std::span<const FileKind> file_kinds() { return kKinds; }

// The result points into the static table, so it stays valid for the whole run.
const FileKind* find_file_kind(std::string_view name) {
  for (const FileKind& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace vell::schema

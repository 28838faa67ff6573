// The need's content hash. Hashes stored in need files and recorded with evidence depend on
// these labels, their order and the value texts, so none of them may change.

#include "core/model/content_hasher.hpp"
#include "core/model/need.hpp"

namespace vell::model {

std::string Need::compute_content_hash() const {
  ContentHasher hasher;
  hasher.field("id", id.str());
  hasher.field("statement", statement);
  for (const StakeholderId& stakeholder : stakeholders) {
    hasher.field("stakeholder", stakeholder.str());
  }
  return std::move(hasher).finish();
}

}  // namespace vell::model

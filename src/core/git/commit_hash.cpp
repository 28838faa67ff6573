/*
 * Shortens a commit id to a view that its CommitHash must outlive.
 */
#include "core/git/commit_hash.hpp"

namespace vell::git {

std::string_view CommitHash::short_hash() const { return std::string_view(text_).substr(0, 8); }

}  // namespace vell::git

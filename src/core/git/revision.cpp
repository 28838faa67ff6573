// Turning a revision as a user typed it into a commit and its root tree.

#include <string>
#include <vector>

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/shallow.hpp"

namespace vell::git {

using detail::library_error;
using detail::Owned;

namespace {

// The reference names a revision may abbreviate, tried in order before the revision is
// parsed as an expression: a baseline wins over a branch, a branch over a plain tag.
std::vector<std::string> candidate_references(std::string_view revision) {
  const std::string text(revision);
  if (text.rfind("refs/", 0) == 0) return {text};
  if (text.find('/') != std::string::npos) return {"refs/remotes/" + text};
  return {"refs/tags/" + std::string(kBaselineTagPrefix) + text, "refs/heads/" + text,
          "refs/tags/" + text};
}

// Whether the revision starts with what can only be a commit id, full or abbreviated (as git
// takes at least four digits), before any `~` or `^` that walks from it. Names that look alike
// were tried as references before this is asked.
bool names_commit_id(std::string_view revision) {
  const std::string_view id = revision.substr(0, revision.find_first_of("~^"));
  return id.size() >= 4 && id.size() <= GIT_OID_HEXSZ &&
         id.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

model::VellError unresolved(std::string_view revision) {
  return detail::git_failure("could not resolve '" + std::string(revision) +
                             "' as a git ref or vell baseline");
}

model::Result<git_oid> parse_oid(const std::string& hex) {
  git_oid oid;
  const int code = git_oid_fromstrn(&oid, hex.data(), hex.size());
  if (code != 0) return util::unexpected(library_error(code));
  return oid;
}

// The object id a revision finally names; a commit is required only later, by the caller.
model::Result<git_oid> resolve_target(git_repository* repository, std::string_view revision) {
  git_oid oid;
  if (revision == "HEAD") {
    const int code = git_reference_name_to_id(&oid, repository, "HEAD");
    if (code != 0) return util::unexpected(library_error(code));
    return oid;
  }
  for (const auto& name : candidate_references(revision)) {
    git_reference* raw = nullptr;
    // An invalid name (one made from HEAD~1, say) fails the lookup like a missing one.
    if (git_reference_lookup(&raw, repository, name.c_str()) != 0) continue;
    Owned<git_reference> reference(raw);
    git_object* peeled_raw = nullptr;
    const int code = git_reference_peel(&peeled_raw, reference.get(), GIT_OBJECT_ANY);
    Owned<git_object> peeled(peeled_raw);
    if (code != 0) return util::unexpected(library_error(code));
    return *git_object_id(peeled.get());
  }
  git_revspec spec{};
  if (git_revparse(&spec, repository, std::string(revision).c_str()) != 0) {
    // A commit the object database lacks, in a shallow clone, lies past where its history
    // was cut; the fix is a fetch, not another revision.
    const ::git_error* error = git_error_last();
    const bool missing_object = error != nullptr && error->klass == GIT_ERROR_ODB;
    if ((missing_object || names_commit_id(revision)) &&
        !detail::shallow_boundary(repository).empty()) {
      return util::unexpected(detail::past_shallow_boundary(revision, missing_object));
    }
    return util::unexpected(unresolved(revision));
  }
  Owned<git_object> from(spec.from);
  Owned<git_object> to(spec.to);
  if (spec.flags != GIT_REVSPEC_SINGLE || from == nullptr) {
    return util::unexpected(unresolved(revision));
  }
  git_object* commit_raw = nullptr;
  const int code = git_object_peel(&commit_raw, from.get(), GIT_OBJECT_COMMIT);
  Owned<git_object> commit(commit_raw);
  if (code != 0) return util::unexpected(library_error(code));
  return *git_object_id(commit.get());
}

// The commit behind an object id; fails for any other kind of object.
model::Result<git_oid> commit_of(git_repository* repository, const git_oid& oid) {
  git_commit* raw = nullptr;
  const int code = git_commit_lookup(&raw, repository, &oid);
  Owned<git_commit> commit(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return *git_commit_id(commit.get());
}

}  // namespace

model::Result<TreeId> GitContext::commit_oid_to_tree_id(const CommitHash& commit_hash) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto oid = parse_oid(commit_hash.str());
  if (!oid) return util::unexpected(std::move(oid).error());
  git_commit* raw = nullptr;
  const int code = git_commit_lookup(&raw, *repository, &*oid);
  Owned<git_commit> commit(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return TreeId(detail::oid_text(*git_commit_tree_id(commit.get())));
}

model::Result<CommitHash> GitContext::resolve_commit(std::string_view revision) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto target = resolve_target(*repository, revision);
  if (!target) return util::unexpected(std::move(target).error());
  auto commit = commit_of(*repository, *target);
  if (!commit) return util::unexpected(std::move(commit).error());
  return CommitHash(detail::oid_text(*commit));
}

model::Result<TreeId> GitContext::resolve_ref_tree_id(std::string_view revision) const {
  auto commit = resolve_commit(revision);
  if (!commit) return util::unexpected(std::move(commit).error());
  return commit_oid_to_tree_id(*commit);
}

}  // namespace vell::git

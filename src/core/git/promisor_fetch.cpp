/*
 * Reads git trees through the library and, where the object database lacks one, has the git
 * program fetch it and then reads it again. A lookup that fails for a missing object leads to the
 * configured promisor remotes; with none, the library's own error is returned. The fetch reports
 * by text: an empty string means every requested object is now present, anything else is the
 * reason, which is wrapped into the error the caller sees. Root trees go the same way once their
 * hex id is parsed.
 */
#include "core/git/promisor_fetch.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/git/git_program.hpp"
#include "core/git/shallow.hpp"  // oid_key

namespace vell::git::detail {

// The code alone cannot tell, so the library's last error is read too. Ask right after the failing
// call, before another library call can replace that error.
bool object_missing(int code) {
  if (code != GIT_ENOTFOUND) return false;
  const ::git_error* error = git_error_last();
  return error != nullptr && error->klass == GIT_ERROR_ODB;
}

// A configuration that cannot be opened gives an empty list, which read_tree treats as nothing to
// fetch from.
std::vector<std::string> promisor_remotes(git_repository* repository) {
  std::vector<std::string> names;
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repository) != 0) return names;
  Owned<git_config> config(raw);
  git_buf buffer{};
  // The one `extensions.partialClone` names first, then each remote marked `promisor`.
  if (git_config_get_string_buf(&buffer, config.get(), "extensions.partialclone") == 0 &&
      buffer.ptr != nullptr && *buffer.ptr != '\0') {
    names.emplace_back(buffer.ptr);
  }
  git_buf_dispose(&buffer);
  git_config_foreach_match(
      config.get(), "^remote\\..+\\.promisor$",
      [](const git_config_entry* entry, void* payload) -> int {
        int promisor = 0;
        if (entry->value == nullptr || git_config_parse_bool(&promisor, entry->value) != 0 ||
            promisor == 0) {
          // Zero keeps the iteration going; any other value would end it and lose the remaining
          // remotes.
          return 0;
        }
        // The pattern guarantees both ends, so the cuts stay in range: `remote.origin.promisor`
        // leaves `origin`, and a name with dots in it stays whole.
        std::string_view name = entry->name;
        name.remove_prefix(std::string_view("remote.").size());
        name.remove_suffix(std::string_view(".promisor").size());
        auto& list = *static_cast<std::vector<std::string>*>(payload);
        // A remote already named by the extension keeps its first place and is not tried twice.
        if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
        return 0;
      },
      &names);
  return names;
}

std::string fetch_from_promisors(git_repository* repository, const std::filesystem::path& work_dir,
                                 std::span<const std::string> promisors,
                                 std::span<const git_oid> ids) {
  git_odb* raw = nullptr;
  if (const int code = git_repository_odb(&raw, repository); code != 0) {
    return library_message(code);
  }
  Owned<git_odb> odb(raw);
  // Keeps the order of the candidates and drops repeats: for A, B, B, C with only A present, it
  // gives B, C.
  const auto missing_from = [&](auto&& candidates, unsigned flags) {
    std::vector<git_oid> missing;
    std::unordered_set<std::string> seen;
    for (const git_oid& id : candidates) {
      if (git_odb_exists_ext(odb.get(), &id, flags) != 1 && seen.insert(oid_key(id)).second) {
        missing.push_back(id);
      }
    }
    return missing;
  };
  // Without a refresh, an absent id does not make the library list its packs again.
  std::vector<git_oid> missing = missing_from(ids, GIT_ODB_LOOKUP_NO_REFRESH);
  if (missing.empty()) return {};
  std::string failure;
  for (const std::string& remote : promisors) {
    std::string wanted;
    for (const git_oid& id : missing) wanted += oid_text(id) + "\n";
    // What git runs itself to fill a partial clone: the ids as refspecs on standard input,
    // the remote after "--" so that no name can pass for an option. The filter keeps trees, so
    // a tree comes with the trees below it, and a reading needs no fetch per folder.
    auto fetched = run_git_status(work_dir,
                                  {"-c", "fetch.negotiationAlgorithm=noop", "fetch", "--quiet",
                                   "--no-tags", "--no-write-fetch-head", "--recurse-submodules=no",
                                   "--filter=blob:none", "--stdin", "--", remote},
                                  wanted);
    if (!fetched) {
      const auto* git_error = fetched.error().get_if<model::errors::Git>();
      // Kept while later remotes are tried, so the reason finally returned is that of the last
      // remote that failed.
      failure = git_error != nullptr ? git_error->reason : fetched.error().message();
      continue;
    }
    if (!fetched->success()) {
      failure = git_error_line(fetched->err);
      if (failure.empty()) failure = "git gave no reason";
      continue;
    }
    // Looked for afresh: the fetch wrote a new pack the database has not listed yet.
    missing = missing_from(std::vector<git_oid>(std::move(missing)), 0);
    if (missing.empty()) return {};
  }
  // No failure recorded here means each run succeeded yet something is still missing.
  return failure.empty() ? std::string("its promisor remote did not send it") : failure;
}

model::VellError not_in_partial_clone(std::string_view what, std::string_view why) {
  return git_failure(
      std::string(what) +
      " is not in this partial clone, and git could not fetch it: " + std::string(why));
}

model::Result<Owned<git_tree>> read_tree(git_repository* repository,
                                         const std::filesystem::path& work_dir, const git_oid& id,
                                         std::string_view what) {
  git_tree* raw = nullptr;
  int code = git_tree_lookup(&raw, repository, &id);
  if (object_missing(code)) {
    const std::vector<std::string> promisors = promisor_remotes(repository);
    if (!promisors.empty()) {
      const std::string failure =
          fetch_from_promisors(repository, work_dir, promisors, std::span(&id, 1));
      if (!failure.empty()) return util::unexpected(not_in_partial_clone(what, failure));
      // Replaces the first lookup's code, so the check below judges the tree as it is after the
      // fetch.
      code = git_tree_lookup(&raw, repository, &id);
    }
  }
  Owned<git_tree> tree(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return tree;
}

model::Result<Owned<git_tree>> read_root_tree(git_repository* repository,
                                              const std::filesystem::path& work_dir,
                                              const TreeId& id, std::string_view revision) {
  git_oid oid;
  const int code = git_oid_fromstrn(&oid, id.str().data(), id.str().size());
  if (code != 0) return util::unexpected(library_error(code));
  return read_tree(repository, work_dir, oid, "the tree of `" + std::string(revision) + "`");
}

}  // namespace vell::git::detail

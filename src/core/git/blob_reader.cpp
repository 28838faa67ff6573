#include "core/git/blob_reader.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/git/git_program.hpp"
#include "core/git/shallow.hpp"  // oid_key
#include "util/utf8.hpp"

namespace vell::git::detail {
namespace {

// The remotes git fetches a partial clone's missing objects from, in the order it tries them:
// the one `extensions.partialClone` names, then each remote marked `promisor`.
std::vector<std::string> promisor_remotes(git_repository* repository) {
  std::vector<std::string> names;
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repository) != 0) return names;
  Owned<git_config> config(raw);
  git_buf buffer{};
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
          return 0;
        }
        std::string_view name = entry->name;
        name.remove_prefix(std::string_view("remote.").size());
        name.remove_suffix(std::string_view(".promisor").size());
        auto& list = *static_cast<std::vector<std::string>*>(payload);
        if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
        return 0;
      },
      &names);
  return names;
}

// The first line git wrote about a failure, which names the cause; the rest is advice.
std::string first_line(const std::string& text) {
  for (std::string_view line : util::split_lines(text)) {
    line = util::trim_whitespace(line);
    if (!line.empty()) return std::string(line);
  }
  return "git gave no reason";
}

}  // namespace

BlobReader::BlobReader(git_repository* repository, const std::filesystem::path& work_dir,
                       std::string_view revision, std::function<std::string(std::size_t)> file_of)
    : repository_(repository),
      work_dir_(work_dir),
      revision_(revision),
      file_of_(std::move(file_of)) {}

model::Result<Owned<git_blob>> BlobReader::read(std::span<const git_oid> ids, std::size_t i) {
  git_blob* raw = nullptr;
  int code = git_blob_lookup(&raw, repository_, &ids[i]);
  if (code == GIT_ENOTFOUND) {
    if (!fetched_) {
      fetched_ = true;
      promisors_ = promisor_remotes(repository_);
      if (!promisors_.empty()) {
        if (std::string failure = fetch_missing(ids, i); !failure.empty()) {
          return util::unexpected(not_fetched(i, failure));
        }
        code = git_blob_lookup(&raw, repository_, &ids[i]);
      }
    }
    // Either a fetch did not bring it, or the clone is complete and the object is lost.
    if (code == GIT_ENOTFOUND && !promisors_.empty()) {
      return util::unexpected(not_fetched(i, "its promisor remote did not send it"));
    }
  }
  Owned<git_blob> blob(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return blob;
}

std::string BlobReader::fetch_missing(std::span<const git_oid> ids, std::size_t first) {
  git_odb* raw = nullptr;
  if (const int code = git_repository_odb(&raw, repository_); code != 0) {
    return library_message(code);
  }
  Owned<git_odb> odb(raw);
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
  std::vector<git_oid> missing = missing_from(ids.subspan(first), GIT_ODB_LOOKUP_NO_REFRESH);
  std::string failure;
  for (const std::string& remote : promisors_) {
    std::string wanted;
    for (const git_oid& id : missing) wanted += oid_text(id) + "\n";
    // What git runs itself to fill a partial clone: the ids as refspecs on standard input,
    // the remote after "--" so that no name can pass for an option.
    auto fetched = run_git(work_dir_,
                           {"-c", "fetch.negotiationAlgorithm=noop", "fetch", "--quiet",
                            "--no-tags", "--no-write-fetch-head", "--recurse-submodules=no",
                            "--filter=blob:none", "--stdin", "--", remote},
                           wanted);
    if (!fetched) {
      const auto* git_error = fetched.error().get_if<model::errors::Git>();
      failure = first_line(git_error != nullptr ? git_error->reason : fetched.error().message());
      continue;
    }
    // Looked for afresh: the fetch wrote a new pack the database has not listed yet.
    missing = missing_from(std::vector<git_oid>(std::move(missing)), 0);
    if (missing.empty()) return {};
  }
  return failure.empty() ? std::string("its promisor remotes do not have it") : failure;
}

model::VellError BlobReader::not_fetched(std::size_t i, std::string_view reason) const {
  return git_failure(
      file_of_(i) + " at `" + std::string(revision_) +
      "` is not in this partial clone, and git could not fetch it: " + std::string(reason));
}

}  // namespace vell::git::detail

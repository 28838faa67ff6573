#include "core/git/libgit2.hpp"

namespace vell::git::detail {
namespace {

// Large enough for a directory of tens of thousands of item files.
constexpr std::size_t kTreeCacheLimit = std::size_t{4} << 20;

}  // namespace

void ensure_libgit2() {
  // A function-local static runs the initialiser exactly once, even under concurrent calls;
  // the library stays initialised until the process ends.
  static const int initialised = [] {
    const int count = git_libgit2_init();
    // The library caches only trees under 4 KiB; an item directory of a few hundred files is
    // larger, so without this every history step would inflate it from the pack again.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, kTreeCacheLimit);
    return count;
  }();
  (void)initialised;
}

std::string library_message(int code) {
  const ::git_error* error = git_error_last();
  if (error != nullptr && error->message != nullptr) return error->message;
  return "git library error " + std::to_string(code);
}

model::VellError git_failure(std::string message) {
  return model::VellError(model::errors::Git{std::move(message)});
}

model::VellError library_error(int code) { return git_failure(library_message(code)); }

model::Result<Owned<git_signature>> default_signature(git_repository* repository) {
  git_signature* raw = nullptr;
  const int code = git_signature_default(&raw, repository);
  Owned<git_signature> signature(raw);
  if (code == GIT_ENOTFOUND) {
    return util::unexpected(git_failure("no committer identity configured"));
  }
  if (code != 0) return util::unexpected(library_error(code));
  return signature;
}

std::string oid_text(const git_oid& oid) {
  char buffer[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buffer, sizeof buffer, &oid);
  return buffer;
}

std::optional<std::chrono::sys_seconds> utc_time(git_time_t seconds) {
  // 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants an RFC 3339 text can hold.
  constexpr git_time_t kEarliest = -62167219200;
  constexpr git_time_t kLatest = 253402300799;
  if (seconds < kEarliest || seconds > kLatest) return std::nullopt;
  return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

}  // namespace vell::git::detail

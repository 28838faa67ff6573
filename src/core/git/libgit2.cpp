#include "core/git/libgit2.hpp"

#include <dlfcn.h>

namespace vell::git::detail {
namespace {

// The library this module was compiled against, by the name the dynamic loader knows it.
constexpr const char* kLibraryName = "libgit2.so." LIBGIT2_SOVERSION;

// Large enough for a directory of tens of thousands of item files.
constexpr std::size_t kTreeCacheLimit = std::size_t{4} << 20;

struct Loaded {
  Libgit2 functions;
  std::string failure;  // empty when every function was found and the library initialised
};

Loaded load() {
  Loaded loaded;
  // Kept open until the process ends, like the library's own global state.
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    loaded.failure = std::string("cannot load the git library ") + kLibraryName +
                     (reason != nullptr ? std::string(": ") + reason : std::string());
    return loaded;
  }
  std::string missing;
#define VELL_LIBGIT2_LOOKUP(name)                                                     \
  if (void* symbol = ::dlsym(handle, #name)) {                                        \
    loaded.functions.name = reinterpret_cast<decltype(loaded.functions.name)>(symbol); \
  } else {                                                                             \
    missing += missing.empty() ? #name : ", " #name;                                   \
  }
  VELL_LIBGIT2_FUNCTIONS(VELL_LIBGIT2_LOOKUP)
#undef VELL_LIBGIT2_LOOKUP
  if (!missing.empty()) {
    loaded.failure =
        std::string("the git library ") + kLibraryName + " lacks the functions " + missing;
    return loaded;
  }
  if (const int code = loaded.functions.git_libgit2_init(); code < 0) {
    // Not library_message(): that would ask for the functions still being loaded here.
    const ::git_error* error = loaded.functions.git_error_last();
    loaded.failure = std::string("cannot start the git library: ") +
                     (error != nullptr && error->message != nullptr ? error->message
                                                                    : std::to_string(code));
    return loaded;
  }
  // The library caches only trees under 4 KiB; an item directory of a few hundred files is
  // larger, so without this every history step would inflate it from the pack again.
  loaded.functions.git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE,
                                    kTreeCacheLimit);
  return loaded;
}

// A function-local static runs the loader exactly once, even under concurrent calls.
const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

}  // namespace

model::Result<void> ensure_libgit2() {
  if (!loaded().failure.empty()) return util::unexpected(git_failure(loaded().failure));
  return {};
}

const Libgit2& libgit2() { return loaded().functions; }

std::string library_message(int code) {
  const ::git_error* error = git_error_last();
  if (error != nullptr && error->message != nullptr) return error->message;
  return "git library error " + std::to_string(code);
}

model::VellError git_failure(std::string message) {
  return model::VellError(model::errors::Git{std::move(message)});
}

model::VellError library_error(int code) { return git_failure(library_message(code)); }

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

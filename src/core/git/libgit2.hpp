#pragma once
// Internal to the git module: the one place that includes the git library's header. The
// library is not linked into the program: it is loaded the first time a command asks a
// question of git history, so that the commands which never do (most of them) do not pay
// for mapping it and its own dependencies at start-up. Owning pointers free each library
// object, and library failures become Git errors.

#include <git2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/model/vell_error.hpp"

// Every library function the module calls. A function missing here fails to link, since the
// library itself is not on the link line.
#define VELL_LIBGIT2_FUNCTIONS(X)                                                             \
  X(git_blob_free) X(git_blob_lookup) X(git_blob_rawcontent) X(git_blob_rawsize)              \
  X(git_buf_dispose) X(git_commit_author) X(git_commit_committer) X(git_commit_free)          \
  X(git_commit_id) X(git_commit_lookup) X(git_commit_message_raw) X(git_commit_parent_id)     \
  X(git_commit_parentcount) X(git_commit_tree) X(git_commit_tree_id) X(git_config_free)       \
  X(git_config_get_path) X(git_error_last) X(git_libgit2_init)                              \
  X(git_libgit2_opts) X(git_object_free) X(git_object_id) X(git_object_lookup)                \
  X(git_object_peel) X(git_object_type) X(git_odb_hash) X(git_oid_equal) X(git_oid_fromstrn)  \
  X(git_oid_tostr) X(git_reference_free) X(git_reference_iterator_free)                       \
  X(git_reference_iterator_new) X(git_reference_lookup) X(git_reference_name)                 \
  X(git_reference_name_is_valid) X(git_reference_name_to_id) X(git_reference_next)            \
  X(git_reference_peel) X(git_reference_target) X(git_reference_type)                         \
  X(git_repository_config) X(git_repository_free) X(git_repository_is_bare)                   \
  X(git_repository_open_ext) X(git_repository_path) X(git_repository_workdir) X(git_revparse) \
  X(git_signature_free) X(git_tag_create)                                                     \
  X(git_tag_free) X(git_tag_message) X(git_tag_tagger) X(git_tree_dup)                        \
  X(git_tree_entry_byindex) X(git_tree_entry_bypath) X(git_tree_entry_filemode)               \
  X(git_tree_entry_free) X(git_tree_entry_id) X(git_tree_entry_name) X(git_tree_entry_type)   \
  X(git_tree_entrycount) X(git_tree_free) X(git_tree_lookup)                                  \
  /* clones that hold part of the history: the shallow file, a partial clone's promisors */   \
  X(git_config_foreach_match) X(git_config_get_string_buf) X(git_config_parse_bool)          \
  X(git_odb_exists_ext) X(git_odb_free) X(git_repository_commondir) X(git_repository_odb)     \
  X(git_tree_entry_byname)                                                                    \
  /* Finding the repository as git does, and the committer git would name. */                \
  X(git_repository_discover) X(git_repository_set_workdir) X(git_signature_new)

namespace vell::git {
namespace detail {

/// The library's functions, looked up once in the loaded library.
struct Libgit2 {
#define VELL_LIBGIT2_MEMBER(name) decltype(&::name) name = nullptr;
  VELL_LIBGIT2_FUNCTIONS(VELL_LIBGIT2_MEMBER)
#undef VELL_LIBGIT2_MEMBER
};

/// Loads and initialises the git library once per process; safe to call from any thread.
/// Fails, every time it is called, when the library cannot be loaded.
model::Result<void> ensure_libgit2();

/// The loaded library's functions. Only valid once ensure_libgit2() has succeeded, which
/// every path to a library object goes through.
const Libgit2& libgit2();

/// Calls one function of the loaded library. This general form serves the variadic ones
/// (`git_libgit2_opts`), whose arguments pass as given.
template <auto Function, class Pointer = decltype(Function)>
struct Libgit2Call {
  template <class... Args>
  decltype(auto) operator()(Args&&... args) const {
    return (libgit2().*Function)(std::forward<Args>(args)...);
  }
};

/// Takes the function's own parameter types, so that arguments convert at the call site
/// exactly as in a direct call (a literal 0 for an unsigned flag stays a constant).
template <auto Function, class Return, class... Params>
struct Libgit2Call<Function, Return (*Libgit2::*)(Params...)> {
  Return operator()(Params... args) const { return (libgit2().*Function)(args...); }
};

}  // namespace detail

// Each library function under its own name in this namespace, so the module's code reads as
// plain library calls. Being objects rather than functions, these hide the header's global
// declarations from unqualified lookup and argument-dependent lookup alike.
#define VELL_LIBGIT2_CALL(name) \
  inline constexpr detail::Libgit2Call<&detail::Libgit2::name> name{};
VELL_LIBGIT2_FUNCTIONS(VELL_LIBGIT2_CALL)
#undef VELL_LIBGIT2_CALL

namespace detail {

/// Frees any library object through its own release function.
struct Free {
  void operator()(git_repository* p) const { git_repository_free(p); }
  void operator()(git_reference* p) const { git_reference_free(p); }
  void operator()(git_object* p) const { git_object_free(p); }
  void operator()(git_commit* p) const { git_commit_free(p); }
  void operator()(git_tree* p) const { git_tree_free(p); }
  void operator()(git_tree_entry* p) const { git_tree_entry_free(p); }
  void operator()(git_blob* p) const { git_blob_free(p); }
  void operator()(git_tag* p) const { git_tag_free(p); }
  void operator()(git_signature* p) const { git_signature_free(p); }
  void operator()(git_reference_iterator* p) const { git_reference_iterator_free(p); }
  void operator()(git_config* p) const { git_config_free(p); }
  void operator()(git_odb* p) const { git_odb_free(p); }
};

template <class T>
using Owned = std::unique_ptr<T, Free>;

/// The library's text for the failure just reported on this thread.
std::string library_message(int code);

/// A Git error with the given message.
model::VellError git_failure(std::string message);

/// A Git error carrying the library's text for the failure just reported.
model::VellError library_error(int code);

/// The object id as lowercase hexadecimal.
std::string oid_text(const git_oid& oid);

/// A git time as a UTC instant, or nothing outside the years 0000 to 9999.
std::optional<std::chrono::sys_seconds> utc_time(git_time_t seconds);

}  // namespace detail
}  // namespace vell::git

#pragma once
// Internal to the git module: the one place that includes the git library's header. Owning
// pointers free each library object, and library failures become Git errors.

#include <git2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/model/vell_error.hpp"

namespace vell::git::detail {

/// Initialises the git library once per process; safe to call from any thread.
void ensure_libgit2();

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
  void operator()(git_revwalk* p) const { git_revwalk_free(p); }
  void operator()(git_reference_iterator* p) const { git_reference_iterator_free(p); }
  void operator()(git_config* p) const { git_config_free(p); }
};

template <class T>
using Owned = std::unique_ptr<T, Free>;

/// The library's text for the failure just reported on this thread.
std::string library_message(int code);

/// A Git error with the given message.
model::VellError git_failure(std::string message);

/// A Git error carrying the library's text for the failure just reported.
model::VellError library_error(int code);

/// The identity from the configuration, which must give both a name and an e-mail.
model::Result<Owned<git_signature>> default_signature(git_repository* repository);

/// The object id as lowercase hexadecimal.
std::string oid_text(const git_oid& oid);

/// A git time as a UTC instant, or nothing outside the years 0000 to 9999.
std::optional<std::chrono::sys_seconds> utc_time(git_time_t seconds);

}  // namespace vell::git::detail

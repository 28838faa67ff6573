// Baselines: annotated tags under "refs/tags/vell/", listed and created.

#include <algorithm>
#include <string>

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "util/utf8.hpp"

namespace vell::git {

using detail::library_error;
using detail::Owned;

namespace {

std::string baseline_ref_prefix() { return "refs/tags/" + std::string(kBaselineTagPrefix); }

struct Listed {
  std::string full_name;
  git_oid target;
};

// The direct references under the prefix, by name: the library's listing order is not
// sorted, and the date sort below keeps this order among equal dates.
model::Result<std::vector<Listed>> list_baseline_refs(git_repository* repository) {
  const std::string prefix = baseline_ref_prefix();
  git_reference_iterator* raw_iterator = nullptr;
  int code = git_reference_iterator_new(&raw_iterator, repository);
  // Takes ownership before the code is checked, so the iterator is freed on every return below.
  Owned<git_reference_iterator> iterator(raw_iterator);
  if (code != 0) return util::unexpected(library_error(code));
  std::vector<Listed> listed;
  git_reference* raw = nullptr;
  while ((code = git_reference_next(&raw, iterator.get())) == 0) {
    Owned<git_reference> reference(raw);
    const std::string name = git_reference_name(reference.get());
    // A search from position 0 can match only at the start: "refs/tags/vell/a" is kept,
    // "refs/tags/v1" is skipped.
    if (name.rfind(prefix, 0) != 0) continue;
    // A symbolic reference has no target id of its own; the library would give a null pointer,
    // which the next line dereferences.
    if (git_reference_type(reference.get()) != GIT_REFERENCE_DIRECT) continue;
    // The id is copied, since the pointer belongs to the reference, which is freed at the end of
    // this pass.
    listed.push_back({name, *git_reference_target(reference.get())});
  }
  // Any nonzero code ends the loop, but only GIT_ITEROVER means the end was reached; after another
  // code the partial list is dropped and the error returned.
  if (code != GIT_ITEROVER) return util::unexpected(library_error(code));
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.full_name < b.full_name; });
  return listed;
}

// Fails unless git accepts "refs/tags/" followed by the baseline's tag name.
model::Result<void> check_tag_name(const BaselineName& name) {
  int valid = 0;
  const std::string ref_name = "refs/tags/" + name.tag_name();
  // The return code tells whether the check could run and `valid` holds its verdict, so both are
  // tested.
  if (git_reference_name_is_valid(&valid, ref_name.c_str()) != 0 || valid == 0) {
    return util::unexpected(
        detail::git_failure("`" + name.tag_name() + "` is not a valid git tag name"));
  }
  return {};
}

}  // namespace

// Reads the sorted references, resolves each to a tag or commit object, and orders the result by
// date.
model::Result<std::vector<Baseline>> GitContext::baselines() const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto listed = list_baseline_refs(*repository);
  if (!listed) return util::unexpected(std::move(listed).error());

  // The prefix is 15 characters, so "refs/tags/vell/1.0" is listed as "1.0". Names found here do
  // not pass through BaselineName, so "refs/tags/vell/a/b" is listed as "a/b".
  const std::size_t prefix_size = baseline_ref_prefix().size();
  std::vector<Baseline> result;
  for (const auto& ref : *listed) {
    git_object* raw = nullptr;
    // A reference whose object cannot be looked up is left out instead of failing the whole
    // listing.
    if (git_object_lookup(&raw, *repository, &ref.target, GIT_OBJECT_ANY) != 0) continue;
    Owned<git_object> object(raw);
    Baseline baseline;
    baseline.name = util::utf8_lossy(std::string_view(ref.full_name).substr(prefix_size));
    switch (git_object_type(object.get())) {
      case GIT_OBJECT_COMMIT: {
        const auto* commit = reinterpret_cast<const git_commit*>(object.get());
        const char* message = git_commit_message_raw(commit);
        baseline.message = util::utf8_lossy(message != nullptr ? message : "");
        if (const git_signature* committer = git_commit_committer(commit)) {
          baseline.date = detail::utc_time(committer->when.time);
        }
        break;
      }
      case GIT_OBJECT_TAG: {
        const auto* tag = reinterpret_cast<const git_tag*>(object.get());
        const char* message = git_tag_message(tag);
        baseline.message = util::utf8_lossy(message != nullptr ? message : "");
        // A tag object may lack a tagger; its date then stays empty and it sorts ahead of the
        // dated ones.
        if (const git_signature* tagger = git_tag_tagger(tag)) {
          baseline.date = detail::utc_time(tagger->when.time);
        }
        break;
      }
      default:
        continue;  // a tree or a blob is no baseline
    }
    result.push_back(std::move(baseline));
  }
  // Undated baselines come first, then oldest to newest. Two undated ones compare as equal, as do
  // two with the same date, and the stable sort leaves both pairs in name order: b (no date), c
  // (day 1), a (day 2), d (day 2).
  std::stable_sort(result.begin(), result.end(), [](const Baseline& a, const Baseline& b) {
    if (!a.date || !b.date) return !a.date && b.date.has_value();
    return *a.date < *b.date;
  });
  return result;
}

// Changes nothing in the repository: it succeeds only when the name is acceptable to git and no
// such tag exists yet.
model::Result<void> GitContext::check_new_baseline(const BaselineName& name) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  // Comes before the lookup so that a malformed name is reported as such, not as a library error
  // from the lookup.
  if (auto checked = check_tag_name(name); !checked) return checked;
  const std::string ref_name = "refs/tags/" + name.tag_name();
  git_reference* raw = nullptr;
  const int code = git_reference_lookup(&raw, *repository, ref_name.c_str());
  Owned<git_reference> existing(raw);
  if (code == 0) {
    return util::unexpected(detail::git_failure("tag `" + name.tag_name() + "` already exists"));
  }
  // Not found is the wanted outcome here; other codes mean the lookup itself failed and says
  // nothing about the tag.
  if (code != GIT_ENOTFOUND) return util::unexpected(library_error(code));
  return {};
}

// Tags whatever commit HEAD names at the time of the call, so the commit to be recorded must be
// made first.
model::Result<void> GitContext::create_baseline_tag(const BaselineName& name,
                                                    std::string_view message) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  git_oid head;
  int code = git_reference_name_to_id(&head, *repository, "HEAD");
  if (code != 0) return util::unexpected(library_error(code));

  // The tagger is the committer of the stamp commit just made, its date included.
  auto committer = this->committer();
  if (!committer) return util::unexpected(std::move(committer).error());
  git_signature* raw_tagger = nullptr;
  code = git_signature_new(&raw_tagger, committer->name.c_str(), committer->email.c_str(),
                           committer->time, committer->offset_minutes);
  Owned<git_signature> tagger(raw_tagger);
  if (code != 0) return util::unexpected(library_error(code));
  // Repeated here because nothing in this method relies on check_new_baseline having been called.
  if (auto checked = check_tag_name(name); !checked) return checked;

  git_object* raw_target = nullptr;
  code = git_object_lookup(&raw_target, *repository, &head, GIT_OBJECT_COMMIT);
  Owned<git_object> target(raw_target);
  if (code != 0) return util::unexpected(library_error(code));

  git_oid tag_id;
  // A string_view need not end in a null character, which the library's C string parameter
  // requires, hence the copy.
  const std::string text(message);
  code = git_tag_create(&tag_id, *repository, name.tag_name().c_str(), target.get(), tagger.get(),
                        text.c_str(), /*force=*/0);
  // Without force the library refuses to replace an existing tag, so one created after
  // check_new_baseline ran gives an error here and is kept.
  if (code != 0) return util::unexpected(library_error(code));
  return {};
}

}  // namespace vell::git

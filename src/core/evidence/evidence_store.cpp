#include "core/evidence/evidence_store.hpp"

#include <cerrno>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "toml/reader.hpp"
#include "toml/writer.hpp"
#include "util/atomic_file.hpp"
#include "util/read_file.hpp"

namespace vell::evidence {
namespace {

constexpr std::uint32_t kSchemaVersion = 1;

model::VellError io_error(const std::filesystem::path& path, const util::FileError& error) {
  return model::errors::Io{path, model::Cause{error.message, {}}};
}

// Where the file for `path` is made when none was read: the place a dangling symbolic link
// there names (evidence kept elsewhere in the repository, before its first save; opening the
// repository refused a link that leads out of it), else the path itself.
std::filesystem::path creation_path(std::filesystem::path path) {
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) break;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Stores `value` under `key`, replacing an earlier one. Saved files list the records in key
// order, so a key past the last one is appended without a search.
template <class Key, class Value>
void put(std::map<Key, Value>& records, Key key, Value value) {
  if (records.empty() || records.rbegin()->first < key) {
    records.emplace_hint(records.end(), std::move(key), std::move(value));
  } else {
    records.insert_or_assign(std::move(key), std::move(value));
  }
}

// The evidence in `text`, read from `path`.
model::Result<Evidence> parse(const std::filesystem::path& path, std::string_view text) {
  auto file = toml::read_document<EvidenceFile>(text);
  if (!file) {
    return util::unexpected(
        model::VellError(model::errors::TomlParse{path, model::Cause{file.error().render(), {}}}));
  }
  if (file->schema_version != kSchemaVersion) {
    return util::unexpected(model::VellError(
        model::errors::UnsupportedSchemaVersion{path, file->schema_version, kSchemaVersion}));
  }
  // Of two records with one key the later in the file counts.
  Evidence evidence;
  for (ActivityEvidence& record : file->activity) {
    std::string id = record.id;
    put(evidence.activity_evidence, std::move(id), std::move(record));
  }
  for (Review& review : file->review) {
    model::RequirementId id = review.requirement;
    put(evidence.reviews, std::move(id), std::move(review));
  }
  return evidence;
}

// The file's text with its stamp; nothing where there is no file.
model::Result<std::optional<util::StampedText>> read_stamped(const std::filesystem::path& path) {
  auto read = util::read_stamped_text_file(path);
  if (read) return std::optional(std::move(*read));
  if (read.error().code == ENOENT) return std::nullopt;
  return util::unexpected(io_error(path, read.error()));
}

}  // namespace

std::filesystem::path evidence_path(const std::filesystem::path& root) {
  return root / ".vell" / "evidence.toml";
}

model::Result<Evidence> Evidence::load(const std::filesystem::path& root) {
  const std::filesystem::path path = evidence_path(root);
  auto text = util::read_text_file(path);
  if (!text) {
    if (text.error().code == ENOENT) return Evidence{};
    return util::unexpected(io_error(path, text.error()));
  }
  return parse(path, *text);
}

StampedEvidence Evidence::load_stamped(const std::filesystem::path& root) {
  const std::filesystem::path path = evidence_path(root);
  auto read = read_stamped(path);
  if (!read) return {util::unexpected(std::move(read).error()), std::nullopt};
  if (!*read) return {Evidence{}, std::nullopt};
  return {parse(path, (*read)->text), (*read)->stamp};
}

model::Result<ProvenEvidence> Evidence::load_proven(const std::filesystem::path& root) {
  const std::filesystem::path path = evidence_path(root);
  auto read = read_stamped(path);
  if (!read) return util::unexpected(std::move(read).error());
  if (!*read) return ProvenEvidence{};
  auto evidence = parse(path, (*read)->text);
  if (!evidence) return util::unexpected(std::move(evidence).error());
  return ProvenEvidence{std::move(*evidence), util::proof_of_reading(**read)};
}

model::Result<ProvenEvidence> Evidence::load_current(const std::filesystem::path& root,
                                                     StampedEvidence earlier) {
  // Writers replace the file whole, renaming a new one over it, which brings another inode
  // or a later change time; and a stamp is only given to a file settled before its reading.
  // So an equal stamp means nothing has written the file since.
  if (earlier.stamp && earlier.evidence && util::file_stamp(evidence_path(root)) == earlier.stamp) {
    return ProvenEvidence{std::move(*earlier.evidence), util::ReadingProof{earlier.stamp, {}}};
  }
  return load_proven(root);
}

std::string Evidence::render(std::string_view written_by) const {
  EvidenceFile file;
  file.schema_version = kSchemaVersion;
  file.written_by = std::string(written_by);
  file.activity.reserve(activity_evidence.size());
  for (const auto& [id, record] : activity_evidence) file.activity.push_back(record);
  file.review.reserve(reviews.size());
  for (const auto& [id, review] : reviews) file.review.push_back(review);
  return std::string(kEvidenceHeader) + "\n" + toml::write_document(file);
}

model::Result<void> Evidence::save(const std::filesystem::path& root,
                                   std::string_view written_by) const {
  const std::filesystem::path path = evidence_path(root);
  // Written beside the old file and renamed over it: a crash or a full disk never leaves
  // committed evidence half-written.
  if (auto written = util::replace_file_atomically(path, render(written_by)); !written) {
    return util::unexpected(io_error(path, written.error()));
  }
  return {};
}

model::Result<void> Evidence::save(const std::filesystem::path& root, std::string_view written_by,
                                   const std::optional<util::ReadingProof>& read) const {
  const std::filesystem::path path = evidence_path(root);
  const auto changed = [&] {
    return util::unexpected(model::VellError(model::errors::ChangedWhileWriting{{path}}));
  };
  if (!read) {
    // There was no file: one there now was made meanwhile (a checkout of a teammate's, say).
    auto created = util::create_file_exclusively(creation_path(path), render(written_by));
    if (!created && created.error().code == EEXIST) return changed();
    if (!created) return util::unexpected(io_error(path, created.error()));
    return {};
  }
  auto written = util::replace_file_atomically(path, render(written_by), *read);
  if (!written) return util::unexpected(io_error(path, written.error()));
  if (!*written) return changed();
  return {};
}

}  // namespace vell::evidence

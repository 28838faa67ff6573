#pragma once
// The one way existing item files change: an edit of the parsed document that keeps comments
// and layout, written back only when the text changed, and then by atomic replacement so an
// interrupted write never leaves half a file. A file that changed on disk after the edit read
// it (another program saved it meanwhile) is never replaced: it stays as it is and the edit
// fails with ChangedWhileWriting naming it, after the other files of a batch have landed. The
// paths come from a loading, so a file gone by the time the edit reads it was removed
// meanwhile: it is named the same way, and never made again.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/vell_error.hpp"
#include "toml/editor.hpp"
#include "util/atomic_file.hpp"
#include "util/date.hpp"
#include "util/expected.hpp"
#include "util/read_file.hpp"

namespace vell::repository {

/// An edit applied to a whole document; its error ends the edit and nothing is written.
using DocumentEdit = std::function<util::Expected<void, toml::Error>(toml::EditDocument&)>;

/// `text` after `edit`; the error of parsing it or of the edit otherwise.
util::Expected<std::string, toml::Error> edit_text(std::string text, const DocumentEdit& edit);

/// A file's text after an edit, with the proof of the reading it was made from.
struct EditedText {
  std::string text;
  util::ReadingProof read;
};

/// The text of the file at `path` after `edit`, or nothing when the edit changes nothing.
/// `Io` or `TomlEdit` on failure; `ChangedWhileWriting` when there is no file.
model::Result<std::optional<EditedText>> edited_text(const std::filesystem::path& path,
                                                     const DocumentEdit& edit);

/// Applies `edit` to the file at `path`; true when the file was rewritten, false when its text
/// would not change (the file is then left alone). `Io` or `TomlEdit` on failure, and
/// `ChangedWhileWriting` when the file changed after it was read.
model::Result<bool> edit_toml_file(const std::filesystem::path& path, const DocumentEdit& edit);

/// Edits of many files, made but not yet written, so that what they change can be judged
/// first: the new texts wait beside their files (util::ReplaceBatch) until `write`, and go
/// without a trace when it never comes.
class PendingEdits {
 public:
  /// Reads each file and applies its edit, on the pool; the first failing edit in the order
  /// given is the error, and nothing then waits. A file gone since the paths were listed is
  /// no failure here: `write` names it.
  static model::Result<PendingEdits> prepare(
      const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits);

  /// The paths whose text the edits change, in the order given.
  const std::vector<std::filesystem::path>& changed() const { return changed_; }

  /// Writes the changed files together, made durable at once. Files that changed after they
  /// were read, or were gone when read, stay as they are, the others land, and the result is
  /// `ChangedWhileWriting` naming them in the order given. Writes nothing a second time.
  model::Result<void> write();

 private:
  PendingEdits() = default;

  std::unique_ptr<util::ReplaceBatch> batch_;
  std::vector<std::filesystem::path> changed_;
  std::vector<std::filesystem::path> gone_;
  std::vector<std::size_t> gone_before_;  // per gone file: how many changed ones precede it
};

/// The paths whose text the edits would change, in the order given, with nothing written: what
/// PendingEdits::prepare would find, failing as it would, a file gone since counted unchanged.
model::Result<std::vector<std::filesystem::path>> forecast_toml_edits(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits);

/// Applies an edit to each of many files and writes the changed ones together, made durable
/// at once (PendingEdits prepared and written): the paths whose text changed, in the order
/// given. Nothing is written when an edit fails. Files that changed after they were read, or
/// were gone when read, stay as they are, the others land, and the result is
/// `ChangedWhileWriting` naming them in the order given.
model::Result<std::vector<std::filesystem::path>> edit_toml_files(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits);

/// The edit that sets the top-level `content_hash` of a requirement or need file.
DocumentEdit content_hash_edit(std::string hash);

/// The edit that stamps a requirement file for a baseline: `approval.baselined_at` set to the
/// date (a TOML local date) and `approval.baselined_by` to the approver, the table made when
/// the file has none.
DocumentEdit baseline_stamp_edit(std::string_view approver, const util::Date& date);

/// Sets the top-level `content_hash` of a requirement or need file; true when it changed.
model::Result<bool> write_content_hash(const std::filesystem::path& path, std::string_view hash);

}  // namespace vell::repository

#include "core/repository/edit_toml_file.hpp"

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/parallel_for.hpp"
#include "util/read_file.hpp"

namespace vell::repository {

util::Expected<std::string, toml::Error> edit_text(std::string text, const DocumentEdit& edit) {
  auto document = toml::EditDocument::parse(std::move(text));
  if (!document) return util::unexpected(std::move(document).error());
  if (auto edited = edit(*document); !edited) return util::unexpected(std::move(edited).error());
  return std::string(document->text());
}

namespace {

model::VellError changed_while_writing(std::vector<std::filesystem::path> paths) {
  return model::VellError(model::errors::ChangedWhileWriting{std::move(paths)});
}

}  // namespace

model::Result<std::optional<EditedText>> edited_text(const std::filesystem::path& path,
                                                     const DocumentEdit& edit) {
  auto read = util::read_stamped_text_file(path);
  if (!read) {
    // The path is one a loading found: a file gone since was removed meanwhile, a change like
    // any other.
    if (read.error().code == ENOENT) return util::unexpected(changed_while_writing({path}));
    return util::unexpected(model::io_error(path, read.error()));
  }
  auto edited = edit_text(read->text, edit);
  if (!edited) {
    return util::unexpected(
        model::VellError(model::errors::TomlEdit{path, model::Cause{edited.error().message, {}}}));
  }
  if (*edited == read->text) return std::optional<EditedText>();
  return std::optional<EditedText>(EditedText{std::move(*edited), util::proof_of_reading(*read)});
}

model::Result<bool> edit_toml_file(const std::filesystem::path& path, const DocumentEdit& edit) {
  auto edited = edited_text(path, edit);
  if (!edited) return util::unexpected(std::move(edited).error());
  if (!*edited) return false;
  auto written = util::replace_file_atomically(path, (*edited)->text, (*edited)->read);
  if (!written) return util::unexpected(model::io_error(path, written.error()));
  if (!*written) return util::unexpected(changed_while_writing({path}));
  return true;
}

namespace {

// What the edits change, each file's new text waiting in `batch` where one is given: per edit,
// whether its text changes, and whether its file was gone when read.
struct EditOutcomes {
  std::vector<char> changed;
  std::vector<char> gone;  // removed since the loading: named, not a failure
};

model::Result<EditOutcomes> make_edits(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits,
    util::ReplaceBatch* batch) {
  // Each file is read, edited and written to its temporary on the pool; the batch keeps the
  // order given. Once an edit fails, the later ones are skipped, and the earliest failure in
  // that order is the one reported, as if the files had been done one by one.
  const std::size_t first_place = batch != nullptr ? batch->reserve_places(edits.size()) : 0;
  std::vector<std::optional<model::VellError>> failures(edits.size());
  EditOutcomes outcomes{std::vector<char>(edits.size(), 0), std::vector<char>(edits.size(), 0)};
  std::atomic<std::size_t> first_failure{edits.size()};
  util::parallel_for(edits.size(), util::thread_count_for(edits.size(), 64), [&](std::size_t i) {
    if (i > first_failure.load(std::memory_order_relaxed)) return;
    const auto& [path, edit] = edits[i];
    auto fail = [&](model::VellError error) {
      failures[i] = std::move(error);
      std::size_t seen = first_failure.load();
      while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
      }
    };
    auto edited = edited_text(path, edit);
    if (!edited &&
        std::holds_alternative<model::errors::ChangedWhileWriting>(edited.error().variant())) {
      outcomes.gone[i] = 1;
      return;
    }
    if (!edited) return fail(std::move(edited).error());
    if (!*edited) return;
    if (batch != nullptr) {
      if (auto added =
              batch->add_at(first_place + i, path, (*edited)->text, std::move((*edited)->read));
          !added) {
        return fail(model::io_error(path, added.error()));
      }
    }
    outcomes.changed[i] = 1;
  });
  for (auto& failure : failures) {
    if (failure) return util::unexpected(std::move(*failure));
  }
  return outcomes;
}

}  // namespace

model::Result<PendingEdits> PendingEdits::prepare(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits) {
  PendingEdits pending;
  pending.batch_ = std::make_unique<util::ReplaceBatch>();
  auto outcomes = make_edits(edits, pending.batch_.get());
  if (!outcomes) return util::unexpected(std::move(outcomes).error());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (outcomes->gone[i] != 0) {
      pending.gone_.push_back(edits[i].first);
      pending.gone_before_.push_back(pending.changed_.size());
    } else if (outcomes->changed[i] != 0) {
      pending.changed_.push_back(edits[i].first);
    }
  }
  return pending;
}

model::Result<std::vector<std::filesystem::path>> forecast_toml_edits(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits) {
  auto outcomes = make_edits(edits, nullptr);
  if (!outcomes) return util::unexpected(std::move(outcomes).error());
  std::vector<std::filesystem::path> changed;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (outcomes->changed[i] != 0) changed.push_back(edits[i].first);
  }
  return changed;
}

model::Result<void> PendingEdits::write() {
  if (!batch_) return {};
  auto committed = batch_->commit();
  batch_.reset();
  if (!committed) {
    return util::unexpected(model::io_error(committed.error().path, committed.error()));
  }
  const std::vector<std::filesystem::path>& found_changed = *committed;
  // The files left alone, in the order given: those gone before their edit read them, and
  // those the batch found changed (in the order of their places, which is the order given).
  std::vector<std::filesystem::path> left_alone;
  auto found = found_changed.begin();
  std::size_t gone = 0;
  for (std::size_t i = 0; i <= changed_.size(); ++i) {
    while (gone < gone_.size() && gone_before_[gone] == i) left_alone.push_back(gone_[gone++]);
    if (i < changed_.size() && found != found_changed.end() && *found == changed_[i]) {
      left_alone.push_back(*found++);
    }
  }
  if (!left_alone.empty()) return util::unexpected(changed_while_writing(std::move(left_alone)));
  return {};
}

model::Result<std::vector<std::filesystem::path>> edit_toml_files(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits) {
  auto pending = PendingEdits::prepare(edits);
  if (!pending) return util::unexpected(std::move(pending).error());
  if (auto written = pending->write(); !written) {
    return util::unexpected(std::move(written).error());
  }
  return pending->changed();
}

DocumentEdit content_hash_edit(std::string hash) {
  return [value = toml::FreeValue{std::move(hash)}](toml::EditDocument& document) {
    return document.set("content_hash", value);
  };
}

DocumentEdit baseline_stamp_edit(std::string_view approver, const util::Date& date) {
  toml::DateTime day;
  day.kind = toml::DateTimeKind::kLocalDate;
  day.date = {date.year, date.month, date.day};
  return [date_value = toml::FreeValue(day),
          approver_value = toml::FreeValue(std::string(approver))](toml::EditDocument& document) {
    if (auto made = document.ensure_table({"approval"}); !made) return made;
    if (auto set = document.set_in({"approval"}, "baselined_at", date_value); !set) return set;
    return document.set_in({"approval"}, "baselined_by", approver_value);
  };
}

model::Result<bool> write_content_hash(const std::filesystem::path& path, std::string_view hash) {
  return edit_toml_file(path, content_hash_edit(std::string(hash)));
}

}  // namespace vell::repository

#include "core/repository/edit_toml_file.hpp"

#include <atomic>
#include <cerrno>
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

model::Result<std::vector<std::filesystem::path>> edit_toml_files(
    const std::vector<std::pair<std::filesystem::path, DocumentEdit>>& edits) {
  // Each file is read, edited and written to its temporary on the pool; the batch keeps the
  // order given. Once an edit fails, the later ones are skipped, and the earliest failure in
  // that order is the one reported, as if the files had been done one by one.
  util::ReplaceBatch batch;
  const std::size_t first_place = batch.reserve_places(edits.size());
  std::vector<std::optional<model::VellError>> failures(edits.size());
  std::vector<char> changed_at(edits.size(), 0);
  std::vector<char> gone_at(edits.size(), 0);  // removed since the loading: named, not a failure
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
      gone_at[i] = 1;
      return;
    }
    if (!edited) return fail(std::move(edited).error());
    if (!*edited) return;
    if (auto added =
            batch.add_at(first_place + i, path, (*edited)->text, std::move((*edited)->read));
        !added) {
      return fail(model::io_error(path, added.error()));
    }
    changed_at[i] = 1;
  });
  for (auto& failure : failures) {
    if (failure) return util::unexpected(std::move(*failure));
  }
  auto committed = batch.commit();
  if (!committed) {
    return util::unexpected(model::io_error(committed.error().path, committed.error()));
  }
  // The files left alone, in the order given: those gone before their edit read them, and
  // those the batch found changed (in the order of their places, which is the order given).
  std::vector<std::filesystem::path> left_alone;
  auto found_changed = committed->begin();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (gone_at[i] != 0) {
      left_alone.push_back(edits[i].first);
    } else if (changed_at[i] != 0 && found_changed != committed->end() &&
               *found_changed == edits[i].first) {
      left_alone.push_back(std::move(*found_changed++));
    }
  }
  if (!left_alone.empty()) return util::unexpected(changed_while_writing(std::move(left_alone)));
  std::vector<std::filesystem::path> changed;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (changed_at[i] != 0) changed.push_back(edits[i].first);
  }
  return changed;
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

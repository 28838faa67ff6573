#include "core/repository/item_loader.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "toml/parser.hpp"
#include "toml/reader.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::repository {
namespace {

// A thread pays for itself only over a few dozen files (starting one costs about as much as
// reading, parsing and reading records of twenty).
constexpr std::size_t kFilesPerThread = 64;
// Enough files that every thread gets a good share of each slice.
constexpr std::size_t kFilesPerSlice = 2048;

// The three codes are rows of the rule table, so making them cannot fail.
model::Diagnostic load_diagnostic(std::string_view code, std::string message) {
  return *model::Diagnostic::make(code, std::move(message));
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(kSpace);
  return std::string(text.substr(begin, end - begin + 1));
}

// A file that does not parse or read as its record: VL100 at the error's line and column.
model::Diagnostic unreadable_item(const toml::Error& error, std::string_view text,
                                  const std::filesystem::path& path) {
  model::Diagnostic diagnostic = load_diagnostic("VL100", trimmed(error.message));
  if (error.span) {
    const auto at = model::diagnostic::line_col(text, error.span->begin);
    diagnostic.at(path, at.line, at.column);
  } else {
    diagnostic.file(path);
  }
  return diagnostic;
}

// What every item kind needs from its map entries.
template <class Id, class Item>
struct Slots {
  std::map<Id, Item>& items;
  std::map<Id, std::string>& paths;
};

// What reading one file gave: its record, or the VL100 it earns and the id of a file that is
// valid TOML but no valid record. Computed on any thread; depends on the file alone.
template <class Item>
struct ReadItem {
  std::filesystem::path path;
  std::optional<Item> record;
  std::optional<model::Diagnostic> failure;
  std::optional<std::string> unparsed_id;
  KeyPlaceRow places;  // only when the load keeps key places
};

template <class Item>
ReadItem<Item> read_item(std::filesystem::path&& path, const std::vector<std::string>& key_paths) {
  ReadItem<Item> out{std::move(path), {}, {}, {}, {}};
  auto text = util::read_text_file(out.path);
  if (!text) {
    out.failure = load_diagnostic("VL100", "cannot read file: " + text.error().message);
    out.failure->file(out.path);
    return out;
  }
  // One parse serves both the record and, when the record fails, the id of the failed file.
  auto document = toml::parse(*text);
  if (!document) {
    out.failure = unreadable_item(document.error(), *text, out.path);
    return out;
  }
  // Taken while the tree and text are at hand, so that findings need not parse the file again.
  if (!key_paths.empty()) out.places = key_places_in(key_paths, document->table(), *text);
  auto record = toml::read_record<Item>(document->root, *text);
  if (!record) {
    if (const toml::Value* id = document->table().find("id")) {
      if (const toml::String* id_text = id->as_string()) out.unparsed_id = id_text->text;
    }
    out.failure = unreadable_item(record.error(), *text, out.path);
    return out;
  }
  out.record = std::move(*record);
  return out;
}

// Takes one read file into the set, in list order: the claims of earlier files decide VL101.
template <class Id, class Item>
void accept(ReadItem<Item>&& read, Slots<Id, Item> slots, RequirementSetData& set,
            ClaimedIds& claimed) {
  if (read.unparsed_id) set.unparsed_ids.insert(std::move(*read.unparsed_id));
  if (read.failure) {
    set.diagnostics.push_back(std::move(*read.failure));
    return;
  }
  std::filesystem::path& path = read.path;
  Id id = read.record->id;
  const model::EntityRef subject(id);
  if (const auto earlier = claimed.find(std::string_view(id.str())); earlier != claimed.end()) {
    set.diagnostics.push_back(load_diagnostic("VL101", "ID `" + id.str() +
                                                           "` is already defined in " +
                                                           util::path_display(*earlier->second))
                                  .file(path)
                                  .subject(subject)
                                  .field("id"));
    return;
  }
  if (path.stem().native() != id.str()) {
    set.diagnostics.push_back(
        load_diagnostic("VL102", "file name does not match ID; expected `" + id.str() + ".toml`")
            .file(path)
            .subject(subject)
            .field("id"));
  }
  const auto placed_path = slots.paths.emplace(id, path.native()).first;
  const auto placed_item = slots.items.emplace(std::move(id), std::move(*read.record)).first;
  claimed.emplace(placed_item->first.str(), &placed_path->second);
  if (!read.places.empty()) set.key_places.add(&placed_path->second, read.places);
}

// Reading, parsing and record building run on several threads; taking the results into the
// set runs on this one, in list order, so the set and its findings are those of a
// single-threaded load.
// The files go through in slices, so that only one slice's records wait between reading and
// insertion (reading every file before inserting any held each record twice at the peak).
// While this thread takes one slice into the set, the other threads read the next.
template <class Id, class Item>
void load_files(std::vector<std::filesystem::path>&& files, Slots<Id, Item> slots,
                RequirementSetData& set, ClaimedIds& claimed, std::size_t threads) {
  if (threads == 0) threads = util::thread_count_for(files.size(), kFilesPerThread);
  // Never changed while the files load, so every reading thread may look at it.
  const std::vector<std::string>& key_paths = set.key_places.paths();
  if (!key_paths.empty()) set.key_places.reserve(files.size());
  auto read_slice = [&](std::vector<ReadItem<Item>>& read, std::size_t begin) {
    const std::size_t count = std::min(kFilesPerSlice, files.size() - begin);
    read.clear();
    read.resize(count);
    util::parallel_for(count, threads, [&](std::size_t i) {
      read[i] = read_item<Item>(std::move(files[begin + i]), key_paths);
    });
  };
  std::vector<ReadItem<Item>> taking;
  std::vector<ReadItem<Item>> reading;
  auto take_slice = [&] {
    for (ReadItem<Item>& item : taking) accept(std::move(item), slots, set, claimed);
  };
  if (files.empty()) return;
  read_slice(taking, 0);
  for (std::size_t next = kFilesPerSlice; next < files.size(); next += kFilesPerSlice) {
    if (threads > 1) {
      util::run_side_by_side(take_slice, [&] { read_slice(reading, next); });
    } else {
      take_slice();
      read_slice(reading, next);
    }
    std::swap(taking, reading);
  }
  take_slice();
}

}  // namespace

void load_requirement_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed, std::size_t threads) {
  load_files(std::move(files), Slots{set.requirements, set.requirement_paths}, set, claimed,
             threads);
}

void load_need_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                     ClaimedIds& claimed, std::size_t threads) {
  load_files(std::move(files), Slots{set.needs, set.need_paths}, set, claimed, threads);
}

void load_stakeholder_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed, std::size_t threads) {
  load_files(std::move(files), Slots{set.stakeholders, set.stakeholder_paths}, set, claimed,
             threads);
}

}  // namespace vell::repository

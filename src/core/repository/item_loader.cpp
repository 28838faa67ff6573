#include "core/repository/item_loader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "core/repository/collect_toml_files.hpp"
#include "toml/parser.hpp"
#include "toml/reader.hpp"
#include "util/ordered_pipeline.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::repository {
namespace {

// A thread pays for itself only over a few dozen files (starting one costs about as much as
// reading, parsing and reading records of twenty), and a worker starts for every batch beyond
// the first.
constexpr std::size_t kFilesPerBatch = 64;
// Read files waiting for insertion: a bounded share of a large set, never the whole of it.
constexpr std::size_t kBatchesAhead = 64;

enum class ItemKind { kRequirement, kNeed, kStakeholder };

// Identifiers accepted so far, of any kind, with the file that claimed them; both point into
// the set's maps, whose entries never move.
using ClaimedIds = std::unordered_map<std::string_view, const std::string*>;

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
// valid TOML but no valid record. Computed on any thread; depends on the file alone. A record
// and its path come as the nodes the set's maps take as they are, made on the reading thread,
// so that the taking thread neither allocates, moves nor first touches a record.
template <class Item>
struct ReadItem {
  using Id = std::remove_cvref_t<decltype(std::declval<Item>().id)>;
  typename std::map<Id, Item>::node_type record;
  typename std::map<Id, std::string>::node_type path;  // the file's path as the set keeps it
  bool name_matches = true;                            // the file is named after the record's id
  std::optional<model::Diagnostic> failure;
  std::optional<std::string> unparsed_id;
  KeyPlaceRow places;  // only when the load keeps key places
};

// A file whose text cannot be had: VL100 naming why.
template <class Item>
ReadItem<Item> unread_item(const std::filesystem::path& path, std::string_view why) {
  ReadItem<Item> out;
  out.failure = load_diagnostic("VL100", "cannot read file: " + std::string(why));
  out.failure->file(path);
  return out;
}

// What the text of the file at `path` gives, wherever the text was read.
template <class Item>
ReadItem<Item> item_of_text(std::filesystem::path&& path, const std::string& text,
                            const std::vector<std::string>& key_paths) {
  using Id = typename ReadItem<Item>::Id;
  ReadItem<Item> out;
  // One parse serves both the record and, when the record fails, the id of the failed file.
  auto document = toml::parse(text);
  if (!document) {
    out.failure = unreadable_item(document.error(), text, path);
    return out;
  }
  // Taken while the tree and text are at hand, so that findings need not parse the file again.
  if (!key_paths.empty()) out.places = key_places_in(key_paths, document->table(), text);
  auto record = toml::read_record<Item>(document->root, text);
  if (!record) {
    if (const toml::Value* id = document->table().find("id")) {
      if (const toml::String* id_text = id->as_string()) out.unparsed_id = id_text->text;
    }
    out.failure = unreadable_item(record.error(), text, path);
    return out;
  }
  // Hashed here, on a reading thread, so that the commands that compare stored hashes hash
  // after the load only what loading found stale.
  if constexpr (requires { record->stored_hash_check; }) model::check_stored_hash(*record);
  out.name_matches = path.stem().native() == record->id.str();
  std::map<Id, std::string> one_path;
  out.path = one_path.extract(one_path.emplace(record->id, path.native()).first);
  std::map<Id, Item> one_record;
  Id id = record->id;
  out.record = one_record.extract(one_record.emplace(std::move(id), std::move(*record)).first);
  return out;
}

template <class Item>
ReadItem<Item> read_item(std::filesystem::path&& path, const std::vector<std::string>& key_paths) {
  auto text = util::read_text_file(path);
  if (!text) return unread_item<Item>(path, text.error().message);
  return item_of_text<Item>(std::move(path), *text, key_paths);
}

// Takes one read file into the set, in list order: the claims of earlier files decide VL101.
template <class Id, class Item>
void accept(ReadItem<Item>&& read, Slots<Id, Item> slots, RequirementSetData& set,
            ClaimedIds& claimed) {
  if (read.unparsed_id) set.unparsed_ids.insert(std::move(*read.unparsed_id));
  if (read.failure) {
    set.diagnostics.push_back(std::move(*read.failure));
    ++set.unloaded_files;
    return;
  }
  const Id& id = read.record.key();
  if (const auto earlier = claimed.find(std::string_view(id.str())); earlier != claimed.end()) {
    set.diagnostics.push_back(load_diagnostic("VL101", "ID `" + id.str() +
                                                           "` is already defined in " +
                                                           util::path_display(*earlier->second))
                                  .file(std::filesystem::path(read.path.mapped()))
                                  .subject(model::EntityRef(id))
                                  .field("id"));
    // Dropped like a file that cannot be read: what it says is not in the set, so no command
    // may pass over it in silence, whichever of the two files the user meant.
    ++set.unloaded_files;
    return;
  }
  if (!read.name_matches) {
    set.diagnostics.push_back(
        load_diagnostic("VL102", "file name does not match ID; expected `" + id.str() + ".toml`")
            .file(std::filesystem::path(read.path.mapped()))
            .subject(model::EntityRef(id))
            .field("id"));
  }
  // No id is claimed twice, so no map holds the id yet.
  const auto placed_path = slots.paths.insert(std::move(read.path)).position;
  const auto placed_item = slots.items.insert(std::move(read.record)).position;
  claimed.emplace(placed_item->first.str(), &placed_path->second);
  if (!read.places.empty()) set.key_places.add(&placed_path->second, read.places);
}

// A run of files of one kind, in walk order, and what reading them gave.
struct FileBatch {
  ItemKind kind;
  std::vector<std::filesystem::path> paths;
  // Read from the index: each file's text as it holds it (nothing where it is not UTF-8).
  // Empty otherwise, when each file is read at its path.
  std::vector<std::optional<std::string>> texts;
  std::variant<std::monostate, std::vector<ReadItem<model::Requirement>>,
               std::vector<ReadItem<model::Need>>, std::vector<ReadItem<model::Stakeholder>>>
      read;
};

template <class Item>
void read_batch(FileBatch& batch, const std::vector<std::string>& key_paths) {
  std::vector<ReadItem<Item>> read;
  read.reserve(batch.paths.size());
  for (std::size_t i = 0; i < batch.paths.size(); ++i) {
    std::filesystem::path& path = batch.paths[i];
    if (batch.texts.empty()) {
      read.push_back(read_item<Item>(std::move(path), key_paths));
    } else if (const std::optional<std::string>& text = batch.texts[i]) {
      read.push_back(item_of_text<Item>(std::move(path), *text, key_paths));
    } else {
      read.push_back(unread_item<Item>(path, util::kNotUtf8Message));
    }
  }
  batch.paths = {};
  batch.texts = {};
  batch.read = std::move(read);
}

template <class Id, class Item>
void take_batch(FileBatch& batch, Slots<Id, Item> slots, RequirementSetData& set,
                ClaimedIds& claimed) {
  for (ReadItem<Item>& item : std::get<std::vector<ReadItem<Item>>>(batch.read)) {
    accept(std::move(item), slots, set, claimed);
  }
  // Freed here, not when the pipeline drops the batch, so memory does not wait for that.
  batch.read = std::monostate{};
}

// Symbolic links followed; anything that is not there or not a directory counts as absent.
bool is_listable_dir(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The walk's order, component by component: a "/" sorts before every byte of a name.
bool before_in_walk(const git::ItemFileAtRevision& a, const git::ItemFileAtRevision& b) {
  const auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

// True when the set reads the folder's files out of the index: a folder outside the work tree
// is never committed, and without a repository there is no index.
bool from_index(const RequirementSetData& set, const std::filesystem::path& dir) {
  if (set.source != ItemSource::kIndex) return false;
  if (!set.git.has_repository()) return !set.git.refusal().empty();
  return set.git.path_in_work_tree(dir).has_value();
}

}  // namespace

// One thread walks the folders and hands out the files in batches as it finds them, so reading
// starts with the first folder listed. Reading, parsing and record building run on several
// threads; taking the results into the set runs on this one, in walk order, batch by batch as
// soon as each is read, so the set and its findings are those of a single-threaded load. Only
// a bounded run of read batches waits for insertion at any time (reading every file before
// inserting any held each record twice at the peak).
model::Result<void> load_item_files(RequirementSetData& set, const util::FolderBoundary& repository,
                                    std::size_t threads) {
  if (threads == 0) threads = util::thread_count_for(0, 0);
  // Never changed while the files load, so every reading thread may look at it.
  const std::vector<std::string>& key_paths = set.key_places.paths();
  // Written by the walking thread only, read here once the pipeline has joined it.
  model::Result<void> walked;
  // Written by the walking thread only, taken into the set once the pipeline has joined it.
  std::vector<std::string> read_from_index;
  ClaimedIds claimed;

  const auto produce = [&](const std::function<bool(FileBatch&&)>& publish) {
    FileBatch batch;
    bool going = true;
    // The files of the index, in the walk's order, with their texts read here, since only
    // one thread at a time may use the repository.
    const auto list_index = [&](ItemKind kind, const std::filesystem::path& dir) {
      auto listed = set.git.item_files_in_index(dir);
      if (!listed) {
        walked = util::unexpected(std::move(listed).error());
        return false;
      }
      std::sort(listed->begin(), listed->end(), before_in_walk);
      const std::string prefix = util::joined_prefix(dir);
      for (std::size_t begin = 0; begin < listed->size(); begin += kFilesPerBatch) {
        const std::size_t end = std::min(begin + kFilesPerBatch, listed->size());
        std::vector<const git::ItemFileAtRevision*> files;
        FileBatch read{kind, {}, {}, {}};
        for (std::size_t i = begin; i < end; ++i) {
          files.push_back(&(*listed)[i]);
          read.paths.emplace_back(prefix + (*listed)[i].path);
          if (!(*listed)[i].same_in_working_tree) read_from_index.push_back(read.paths.back());
        }
        auto texts = set.git.blob_texts(files, "the index", dir);
        if (!texts) {
          walked = util::unexpected(std::move(texts).error());
          return false;
        }
        read.texts = std::move(*texts);
        if (!publish(std::move(read))) return false;
      }
      return true;
    };
    const auto walk = [&](ItemKind kind, const std::filesystem::path& dir) {
      if (from_index(set, dir)) return list_index(kind, dir);
      batch = FileBatch{kind, {}, {}, {}};
      batch.paths.reserve(kFilesPerBatch);
      walked = for_each_toml_file(dir, &repository, [&](std::filesystem::path&& path) {
        batch.paths.push_back(std::move(path));
        if (batch.paths.size() < kFilesPerBatch) return true;
        going = publish(std::move(batch));
        batch = FileBatch{kind, {}, {}, {}};
        batch.paths.reserve(kFilesPerBatch);
        return going;
      });
      if (!walked || !going) return false;
      if (!batch.paths.empty()) going = publish(std::move(batch));
      return going;
    };
    // Requirements come first, so a requirement keeps an id that a need or stakeholder repeats.
    if (!walk(ItemKind::kRequirement, set.requirements_dir)) return;
    const auto listed = [&](const std::filesystem::path& dir) {
      return from_index(set, dir) || is_listable_dir(dir);
    };
    if (listed(set.needs_dir) && !walk(ItemKind::kNeed, set.needs_dir)) return;
    if (listed(set.stakeholders_dir)) walk(ItemKind::kStakeholder, set.stakeholders_dir);
  };
  const auto work = [&](FileBatch& batch) {
    switch (batch.kind) {
      case ItemKind::kRequirement:
        return read_batch<model::Requirement>(batch, key_paths);
      case ItemKind::kNeed:
        return read_batch<model::Need>(batch, key_paths);
      case ItemKind::kStakeholder:
        return read_batch<model::Stakeholder>(batch, key_paths);
    }
  };
  const auto take = [&](FileBatch& batch) {
    switch (batch.kind) {
      case ItemKind::kRequirement:
        return take_batch(batch, Slots{set.requirements, set.requirement_paths}, set, claimed);
      case ItemKind::kNeed:
        return take_batch(batch, Slots{set.needs, set.need_paths}, set, claimed);
      case ItemKind::kStakeholder:
        return take_batch(batch, Slots{set.stakeholders, set.stakeholder_paths}, set, claimed);
    }
  };
  util::run_ordered_pipeline(util::PipelineStages<FileBatch>{produce, work, take}, threads,
                             kBatchesAhead);
  set.read_from_index.insert(std::make_move_iterator(read_from_index.begin()),
                             std::make_move_iterator(read_from_index.end()));
  return walked;
}

}  // namespace vell::repository

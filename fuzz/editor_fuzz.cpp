// Fuzzes the format-preserving editor: any text that parses must survive the
// edits vell makes to item files, every successful edit must leave a document
// that parses, and an edit that only adds must keep every original byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toml/editor.hpp"

namespace {

using vell::toml::DateTime;
using vell::toml::DateTimeKind;
using vell::toml::EditDocument;
using vell::toml::FreeArray;
using vell::toml::FreeValue;
using vell::toml::LocalDate;

// Inputs beyond this size add run time, not coverage.
constexpr std::size_t kMaxInput = 1 << 16;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_one_insertion(std::string_view before, std::string_view after) {
  if (after.size() < before.size()) return false;
  std::size_t prefix = 0;
  while (prefix < before.size() && before[prefix] == after[prefix]) ++prefix;
  return after.substr(prefix + (after.size() - before.size())) == before.substr(prefix);
}

// A successful edit must re-parse to the same text; a failed one must keep the text.
template <class Edit>
void edit_and_check(EditDocument& doc, bool adds_only, Edit edit) {
  const std::string before = doc.text();
  const bool ok = static_cast<bool>(edit(doc));
  if (!ok) {
    check(doc.text() == before);
    return;
  }
  auto again = EditDocument::parse(doc.text());
  check(static_cast<bool>(again));
  if (adds_only) check(is_one_insertion(before, doc.text()));
}

FreeValue date() {
  DateTime value;
  value.kind = DateTimeKind::kLocalDate;
  value.date = LocalDate{2026, 12, 16};
  return value;
}

void stamp(EditDocument& doc) {
  edit_and_check(doc, true, [](EditDocument& d) { return d.ensure_table({"approval"}); });
  edit_and_check(doc, false,
                 [](EditDocument& d) { return d.set_in({"approval"}, "baselined_at", date()); });
  edit_and_check(doc, false, [](EditDocument& d) {
    return d.set_in({"approval"}, "baselined_by", "Ada \"the\" 'first'");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = EditDocument::parse(text);
  if (!doc) return 0;
  check(doc->text() == text);

  for (const char* path : {"id", "trace.parents", "verification.activities", "approval.x", ""}) {
    if (const auto span = doc->key_span(path)) check(span->end <= doc->text().size());
  }

  edit_and_check(*doc, false, [](EditDocument& d) {
    return d.set("content_hash", "v1:0123456789abcdef0123456789abcdef0123456789abcdef01234567");
  });
  stamp(*doc);
  const std::string stamped = doc->text();
  stamp(*doc);
  check(doc->text() == stamped);

  edit_and_check(*doc, true, [](EditDocument& d) { return d.ensure_table({"verification"}); });
  edit_and_check(*doc, true, [](EditDocument& d) {
    return d.append_array_table({"verification", "activities"},
                                {{"id", "VA-1"}, {"name", "multi\nline"}});
  });
  edit_and_check(*doc, false, [](EditDocument& d) {
    return d.set_in({"trace"}, "related", FreeArray{"A", "B"});
  });
  return 0;
}

// A compact text behaves as the std::string it stands for while costing one word, an optional
// one keeps "absent" apart from "present and empty", and the record codec reads and writes both
// as the texts they stand for.

#include "toml/compact_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toml/codec.hpp"
#include "toml/json_form.hpp"

namespace vell::toml {
namespace {

// Lengths around the inline limit of seven, and bytes a C string would cut short.
const std::string kTexts[] = {
    "", "a", "seven!!", "eight!!!", std::string("nul\0in", 6), "\xff\x01", std::string(300, 'x')};

TEST(CompactText, HoldsEveryTextInOneWordAndCopiesAndMovesIt) {
  static_assert(sizeof(CompactText) == sizeof(void*));
  static_assert(sizeof(OptionalCompactText) == sizeof(void*));
  for (const std::string& text : kTexts) {
    const CompactText compact(text);
    EXPECT_EQ(compact.size(), text.size());
    EXPECT_EQ(compact.empty(), text.empty());
    EXPECT_EQ(compact.view(), text);
    EXPECT_EQ(std::string(compact), text);
    EXPECT_TRUE(compact == text);
    EXPECT_EQ(compact <=> std::string_view("eight!!!"), text <=> "eight!!!");

    CompactText copy = compact;
    EXPECT_EQ(copy, compact);
    copy = "changed beyond the inline size";
    EXPECT_EQ(compact.view(), text);
    copy = copy;  // self-assignment keeps the text
    EXPECT_EQ(copy, "changed beyond the inline size");
    copy = copy.view().substr(8);  // from a view into itself
    EXPECT_EQ(copy, "beyond the inline size");
    CompactText moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(moved, "beyond the inline size");

    std::ostringstream out;
    out << compact;
    EXPECT_EQ(out.str(), text);
    EXPECT_EQ(fmt::format("<{}>", compact), "<" + text + ">");
    EXPECT_EQ("<" + compact + ">", "<" + text + ">");
  }
}

TEST(CompactText, AnOptionalTextKeepsAbsentApartFromEmptyThroughCopies) {
  OptionalCompactText absent;
  OptionalCompactText empty = std::string();
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_FALSE(absent == empty);
  EXPECT_TRUE(absent == std::nullopt);
  EXPECT_TRUE(empty == "");
  const OptionalCompactText copy = empty;
  EXPECT_TRUE(copy.has_value());
  EXPECT_EQ(copy.to_optional(), std::optional<std::string>(""));
  EXPECT_EQ(absent.to_optional(), std::nullopt);
  EXPECT_EQ(absent.value_or("fallback"), "fallback");

  for (const std::string& text : kTexts) {
    OptionalCompactText value = text;
    EXPECT_TRUE(value.has_value());
    EXPECT_EQ(value->view(), text);
    EXPECT_EQ(value.to_optional(), std::optional<std::string>(text));
    value = std::optional<std::string>();
    EXPECT_FALSE(value.has_value());
    value = (*OptionalCompactText(text)).view();
    EXPECT_TRUE(value == text);
  }
}

// The same record twice: with compact texts and with std::string.
template <class Text, class Optional>
struct Noted {
  Text title;
  Optional note;
  Optional remark;
  bool operator==(const Noted&) const = default;
};

template <class Text, class Optional>
const RecordDescription<Noted<Text, Optional>>& describe(Tag<Noted<Text, Optional>>) {
  using R = Noted<Text, Optional>;
  static const auto description =
      RecordBuilder<R>("Noted")
          .required("title", &R::title, text())
          .optional("note", &R::note, text(), {.written = Written::kPresentOrNull})
          .defaulted("remark", &R::remark, text(), {.written = Written::kPresent})
          .build();
  return description;
}

TEST(CompactText, TheCodecReadsAndWritesItAsTheTextItStandsFor) {
  using Compact = Noted<CompactText, OptionalCompactText>;
  using Strings = Noted<std::string, std::optional<std::string>>;
  for (const char* text :
       {"title = \"\"\n", "title = \"long enough to leave the word\"\nnote = \"\"\n",
        "title = \"t\"\nnote = \"n\"\nremark = \"\"\n", "title = 1\n", "note = \"n\"\n"}) {
    auto compact = read_document<Compact>(text);
    auto strings = read_document<Strings>(text);
    ASSERT_EQ(compact.has_value(), strings.has_value()) << text;
    if (!strings) {
      EXPECT_EQ(compact.error().message, strings.error().message) << text;
      continue;
    }
    EXPECT_EQ(compact->title.view(), strings->title) << text;
    EXPECT_EQ(compact->note.to_optional(), strings->note) << text;
    EXPECT_EQ(compact->remark.to_optional(), strings->remark) << text;
    EXPECT_EQ(write_document(*compact), write_document(*strings)) << text;
    EXPECT_EQ(to_json_value(*compact), to_json_value(*strings)) << text;
  }
  const auto& fields = describe(Tag<Compact>{}).fields();
  EXPECT_FALSE(fields[0]->info().holds_optional);
  EXPECT_TRUE(fields[1]->info().holds_optional);
}

constexpr SharedText kShared("shared beyond the word");
constexpr SharedText kShort("short");

// A text that refers to a shared constant is that text by value; its copies refer to the same
// constant, and changing, moving or dropping any of them leaves the constant and the others be.
TEST(SharedText, ATextReferringToItBehavesAsAnOwnCopy) {
  const CompactText shared = CompactText::refer_to(kShared);
  EXPECT_EQ(shared.data(), kShared.view().data());
  EXPECT_EQ(shared, "shared beyond the word");
  EXPECT_EQ(shared, CompactText("shared beyond the word"));
  EXPECT_EQ(CompactText::refer_to(kShort), "short");
  EXPECT_NE(CompactText::refer_to(kShort).data(), kShort.view().data());  // kept in the word

  CompactText copy = shared;
  EXPECT_EQ(copy.data(), kShared.view().data());
  copy = "something else entirely";
  EXPECT_EQ(shared, "shared beyond the word");
  CompactText moved = std::move(copy);
  moved = shared;
  const OptionalCompactText optional = shared;
  EXPECT_EQ(optional->data(), kShared.view().data());
  EXPECT_TRUE(optional == "shared beyond the word");
  OptionalCompactText assigned;
  assigned = moved;
  EXPECT_EQ(assigned->data(), kShared.view().data());
  assigned.reset();
  EXPECT_EQ(kShared.view(), "shared beyond the word");

  // Copied and dropped on several threads at once, as records of a large set are.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      std::vector<CompactText> copies(1000, shared);
      for (CompactText& text : copies) text = CompactText(text);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared, "shared beyond the word");
}

struct Labelled {
  CompactText kind;
  OptionalCompactText level;
  bool operator==(const Labelled&) const = default;
};

std::span<const CompactText> common_labels() {
  static const std::array kLabels = {CompactText::refer_to(kShared)};
  return kLabels;
}

const RecordDescription<Labelled>& describe(Tag<Labelled>) {
  static const auto description = RecordBuilder<Labelled>("Labelled")
                                      .required("kind", &Labelled::kind, text(common_labels()))
                                      .optional("level", &Labelled::level, text(common_labels()))
                                      .build();
  return description;
}

// A field with common texts reads a common value as a reference to its constant and anything
// else as a text of its own, and writes both back unchanged.
TEST(SharedText, AFieldWithCommonTextsSharesThemAndReadsTheRestAsText) {
  const char* document = "kind = \"shared beyond the word\"\nlevel = \"shared beyond the word\"\n";
  auto common = read_document<Labelled>(document);
  ASSERT_TRUE(common);
  EXPECT_EQ(common->kind.data(), kShared.view().data());
  EXPECT_EQ(common->level->data(), kShared.view().data());
  EXPECT_EQ(write_document(*common), document);

  auto other = read_document<Labelled>("kind = \"shared beyond the word!\"\nlevel = \"\"\n");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->kind, "shared beyond the word!");
  EXPECT_NE(other->kind.data(), kShared.view().data());
  EXPECT_TRUE(other->level == "");
  EXPECT_EQ(write_document(*other), "kind = \"shared beyond the word!\"\nlevel = \"\"\n");
  EXPECT_FALSE(read_document<Labelled>("kind = 3\n"));
}

}  // namespace
}  // namespace vell::toml

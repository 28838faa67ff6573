// A compact list behaves as a std::vector of its elements while costing one pointer, and the
// record codec reads and writes it as the list it stands for.

#include "toml/compact_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toml/codec.hpp"
#include "toml/compact_text.hpp"
#include "toml/json_form.hpp"

namespace vell::toml {
namespace {

using Texts = CompactList<std::string>;

std::vector<std::string> as_vector(const Texts& list) { return {list.begin(), list.end()}; }

TEST(CompactList, AnEmptyListIsOnePointerAndAllocatesNothing) {
  // With a single pointer in the object, the element count has to live in the allocated block.
  static_assert(sizeof(Texts) == sizeof(void*));
  const Texts empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(empty.begin(), empty.end());
  // Converting from an empty vector must not allocate either, so "empty" has one form: a null
  // pointer.
  EXPECT_EQ(Texts(std::vector<std::string>{}).data(), nullptr);
}

TEST(CompactList, GrowsKeepingOrderAndMayAppendItsOwnElements) {
  // Texts longer than the inline buffer of std::string, so a move that went wrong shows.
  Texts list;
  std::vector<std::string> expected;
  for (int i = 0; i < 9; ++i) {
    std::string text = "element number " + std::to_string(i) + " of the list";
    list.push_back(text);
    expected.push_back(text);
  }
  // Each append that fills the block moves the elements, including the one being appended.
  for (int i = 0; i < 8; ++i) {
    // The argument refers into the list's own block. When that block is full, the append has to
    // secure the value before the old storage goes, or it would copy from a dead element. Eight
    // appends after the first nine bring the list to 17 elements.
    list.push_back(list[0]);
    expected.push_back(expected[0]);
  }
  // The arguments go to the constructor of `std::string`, so 3 and 'x' build "xxx" as element 18.
  list.emplace_back(3, 'x');
  expected.emplace_back(3, 'x');
  EXPECT_EQ(as_vector(list), expected);
  EXPECT_EQ(list.size(), expected.size());
  EXPECT_EQ(list.front(), expected.front());
  EXPECT_EQ(list.back(), "xxx");
  list.clear();
  EXPECT_TRUE(list.empty());
}

TEST(CompactList, CopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
  Texts original = {"first text beyond the inline size", "second"};
  Texts copy = original;
  // Writing through the copy would show up in `original` if the two shared a block.
  copy[0] = "changed";
  EXPECT_EQ(original[0], "first text beyond the inline size");
  EXPECT_FALSE(copy == original);

  Texts assigned;
  assigned = original;
  EXPECT_EQ(assigned, original);
  assigned = assigned;  // self-assignment keeps the elements
  EXPECT_EQ(assigned, original);

  // `std::string` leaves a moved-from value unspecified, but this list promises an empty source,
  // and the next check relies on that.
  Texts moved = std::move(original);
  EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): the state is specified
  EXPECT_EQ(moved, assigned);
  moved = Texts{};
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(Texts(std::vector<std::string>{"a", "b"}), (Texts{"a", "b"}));
  // A list that is only the beginning of another is not equal to it, so the sizes have to be
  // compared too.
  EXPECT_FALSE(Texts{"a"} == (Texts{"a", "b"}));
}

// The same record twice: with compact lists and with std::vector.
template <class List>
struct Tagged {
  // `tags` is written when it has elements and `labels` in any case, so one record covers both
  // rules for an empty list.
  List tags;
  List labels;
  bool operator==(const Tagged&) const = default;
};

// Each list type gets its own instance of this function and so its own static description. The
// keys and rules are the same for all, which makes the results comparable.
template <class List>
const RecordDescription<Tagged<List>>& describe(Tag<Tagged<List>>) {
  using R = Tagged<List>;
  static const auto description =
      RecordBuilder<R>("Tagged")
          .defaulted("tags", &R::tags, list(text()), {.written = Written::kNotEmpty})
          .defaulted("labels", &R::labels, list(text()), {.written = Written::kAlways})
          .build();
  return description;
}

TEST(CompactList, TheCodecReadsAndWritesItAsTheListItStandsFor) {
  using Compact = Tagged<Texts>;
  using CompactTexts = Tagged<CompactList<CompactText>>;
  using Vectors = Tagged<std::vector<std::string>>;
  // The inputs cover absent keys, a filled list, a list given as empty, a longer text and an
  // element of the wrong type.
  for (const char* text : {"", "tags = [\"a\", \"b\"]\n", "tags = []\nlabels = [\"c\"]\n",
                           "tags = [\"a text past seven characters\"]\n", "tags = [1]\n"}) {
    auto compact = read_document<Compact>(text);
    auto texts = read_document<CompactTexts>(text);
    auto vectors = read_document<Vectors>(text);
    // The vector version is the reference. Success has to agree before the values are used, since
    // a failed read has none to look at.
    ASSERT_EQ(compact.has_value(), vectors.has_value()) << text;
    ASSERT_EQ(texts.has_value(), vectors.has_value()) << text;
    // This is the path of `tags = [1]`, where the compact forms must fail with the same message as
    // the vector.
    if (!vectors) {
      EXPECT_EQ(compact.error().message, vectors.error().message) << text;
      EXPECT_EQ(texts.error().message, vectors.error().message) << text;
      continue;
    }
    EXPECT_EQ(as_vector(compact->tags), vectors->tags) << text;
    EXPECT_EQ(as_vector(compact->labels), vectors->labels) << text;
    EXPECT_EQ(std::vector<std::string>(texts->tags.begin(), texts->tags.end()), vectors->tags)
        << text;
    EXPECT_EQ(write_document(*compact), write_document(*vectors)) << text;
    EXPECT_EQ(write_document(*texts), write_document(*vectors)) << text;
    EXPECT_EQ(write_document(*compact, Mode::kPlain), write_document(*vectors, Mode::kPlain))
        << text;
    EXPECT_EQ(to_json_value(*compact), to_json_value(*vectors)) << text;
    EXPECT_EQ(to_json_value(*texts), to_json_value(*vectors)) << text;
  }
  // A null pointer inside an empty list must not make the codec treat the field as an optional. It
  // is described as a plain list.
  EXPECT_FALSE(describe(Tag<Compact>{}).fields()[0]->info().holds_optional);
}

}  // namespace
}  // namespace vell::toml

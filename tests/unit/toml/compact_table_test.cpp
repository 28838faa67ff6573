// A compact free table reads as the FreeTable it stands for while costing one pointer, copies
// deeply, and the record codec reads and writes it as that table.

#include "toml/compact_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "toml/codec.hpp"
#include "toml/json_form.hpp"

namespace vell::toml {
namespace {

// Checks CompactFreeTable first as a container and then as a field type in a record. The container
// test copies a table and changes the copy, which shows whether two tables share storage. The
// codec test describes one record template over both table types, feeds the same texts to both and
// uses the FreeTable record as the reference for values, errors and written output.
TEST(CompactFreeTable, IsOnePointerAndCopiesDeeply) {
  static_assert(sizeof(CompactFreeTable) == sizeof(void*));
  CompactFreeTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
  EXPECT_EQ(table.find("x"), table.end());
  table["team"] = FreeValue("core");
  CompactFreeTable copy = table;
  // The table is a single pointer, so a shallow copy would let this write reach the original, and
  // the next check would find 1 instead of "core".
  copy["team"] = FreeValue(1);
  EXPECT_EQ(table.at("team"), FreeValue("core"));
  EXPECT_EQ(copy.size(), 1u);
  // Both tables hold one entry under the same key, so the difference has to come from comparing
  // values.
  EXPECT_FALSE(copy == table);
  copy = table;
  EXPECT_EQ(copy, table);
  EXPECT_EQ(static_cast<const FreeTable&>(copy), (FreeTable{{"team", "core"}}));
  copy = FreeTable{};
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy, CompactFreeTable());
}

// The same record twice: with a compact table and with a FreeTable.
template <class Table>
struct Extended {
  Table custom;
  Table kept;
  bool operator==(const Extended&) const = default;
};

template <class Table>
const RecordDescription<Extended<Table>>& describe(Tag<Extended<Table>>) {
  using R = Extended<Table>;
  // Each instantiation gets its own static description, built on first use from the same builder
  // calls.
  static const auto description =
      RecordBuilder<R>("Extended")
          .defaulted("custom", &R::custom, free_table(), {.written = Written::kNotEmpty})
          .defaulted("kept", &R::kept, free_table(), {.written = Written::kAlways})
          .build();
  return description;
}

TEST(CompactFreeTable, TheCodecReadsAndWritesItAsTheTableItStandsFor) {
  using Compact = Extended<CompactFreeTable>;
  using Tables = Extended<FreeTable>;
  // No text mentions `kept`, so that field comes from its default each time. The last text puts an
  // integer where a table belongs, to compare the error messages.
  for (const char* text : {"", "[custom]\n", "[custom]\nb = 1\na = [\"x\"]\n[custom.t]\nz = true\n",
                           "custom = 1\n"}) {
    auto compact = read_document<Compact>(text);
    auto tables = read_document<Tables>(text);
    ASSERT_EQ(compact.has_value(), tables.has_value()) << text;
    if (!tables) {
      EXPECT_EQ(compact.error().message, tables.error().message) << text;
      continue;
    }
    EXPECT_EQ(compact->custom.table(), tables->custom) << text;
    EXPECT_EQ(write_document(*compact), write_document(*tables)) << text;
    EXPECT_EQ(write_document(*compact, Mode::kPlain), write_document(*tables, Mode::kPlain))
        << text;
    EXPECT_EQ(to_json_value(*compact), to_json_value(*tables)) << text;
  }
  const auto& compact_fields = describe(Tag<Compact>{}).fields();
  const auto& table_fields = describe(Tag<Tables>{}).fields();
  // One index serves both lists because both descriptions come from the same template, with the
  // same fields in the same order.
  for (std::size_t i = 0; i < compact_fields.size(); ++i) {
    EXPECT_EQ(compact_fields[i]->info().default_value, table_fields[i]->info().default_value);
    EXPECT_EQ(compact_fields[i]->info().default_written, table_fields[i]->info().default_written);
  }
}

}  // namespace
}  // namespace vell::toml

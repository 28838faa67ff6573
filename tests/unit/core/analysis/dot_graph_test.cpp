// The DOT text of a validated set: fixed header and footer, nodes then edges, escaped values.

#include "core/analysis/dot_graph.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "set_fixture.hpp"

namespace vell::analysis {
namespace {

using repository::testing::read_text;
using repository::testing::ScratchDir;
using testing::empty_set;
using testing::golden_dir;
using testing::validated;

TEST(DotGraph, EmptySetIsHeaderAndFooterOnly) {
  EXPECT_EQ(to_dot(validated(empty_set())),
            "digraph {\n"
            "    node [style=filled fontname=\"Helvetica\"];\n"
            "    edge [fontname=\"Helvetica\" fontsize=10];\n"
            "}\n");
}

// The fixture holds quotes and backslashes in names and titles, nine categories in use (one
// more defined but unused, sorting first), a root and a non-root category, every edge kind,
// ids that name no item, and links that must give no edge.
TEST(DotGraph, MatchesGolden) {
  const auto set = validated(testing::load(golden_dir() / "graph"));
  EXPECT_EQ(to_dot(set), read_text(golden_dir() / "graph.dot"));
}

TEST(DotGraph, GraphvizAcceptsTheText) {
  if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "dot is not installed";
  const ScratchDir dir;
  dir.write("graph.dot", to_dot(validated(testing::load(golden_dir() / "graph"))));
  const std::string command = "dot -Tsvg -o /dev/null '" + (dir.path() / "graph.dot").string() +
                              "' 2>'" + (dir.path() / "stderr.txt").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_text(dir.path() / "stderr.txt"), "");
}

}  // namespace
}  // namespace vell::analysis

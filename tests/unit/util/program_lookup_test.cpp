#include "util/program_lookup.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_dir.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;

TEST(FindProgramTest, OnlyAbsoluteEntriesAreSearched) {
  const test_support::ScratchDir scratch("vell-lookup-");
  const fs::path dir = scratch.path();
  // "tool" as a program in bin and other, as a file that cannot run in plain, and as a folder.
  for (const char* place : {"bin/tool", "other/tool", "plain/tool"}) {
    test_support::write_text(dir / place, "#!/bin/sh\n");
  }
  fs::permissions(dir / "bin/tool", fs::perms::owner_all);
  fs::permissions(dir / "other/tool", fs::perms::owner_all);
  fs::create_directories(dir / "folder/tool");
  const std::string bin = (dir / "bin").string();
  const std::string other = (dir / "other").string();
  const std::string plain = (dir / "plain").string();
  const std::string folder = (dir / "folder").string();

  struct Case {
    std::string program;
    std::string path;
    std::string found;  // empty when not found
    int error;
  };
  const Case cases[] = {
      {"tool", bin + ":" + other, bin + "/tool", 0},
      {"tool", other + "/:" + bin, other + "/tool", 0},
      // Relative entries name nothing, however they are written.
      {"tool", ":" + bin, bin + "/tool", 0},
      {"tool", ".:bin:./bin:" + other, other + "/tool", 0},
      {"tool", bin + ":", bin + "/tool", 0},
      // What cannot run is passed over, and named when nothing else is found.
      {"tool", plain + ":" + folder + ":" + bin, bin + "/tool", 0},
      {"tool", plain, "", EACCES},
      {"tool", folder, "", EACCES},
      {"tool", (dir / "missing").string() + ":" + plain + "/tool", "", ENOENT},
      {"tool", "", "", ENOENT},
      {"tool", ".", "", ENOENT},
      {"", bin, "", ENOENT},
      // A name with a slash is the caller's path, not looked up.
      {"./tool", bin, "./tool", 0},
      {"bin/tool", other, "bin/tool", 0},
  };
  for (const Case& c : cases) {
    const auto found = find_program(c.program, c.path);
    if (c.found.empty()) {
      ASSERT_FALSE(found.has_value()) << c.program << " in " << c.path;
      EXPECT_EQ(found.error(), c.error) << c.program << " in " << c.path;
    } else {
      ASSERT_TRUE(found.has_value()) << c.program << " in " << c.path;
      EXPECT_EQ(*found, c.found) << c.program << " in " << c.path;
    }
  }
}

TEST(FindProgramTest, WithoutPathTheSystemDefaultIsSearched) {
  const auto found = find_program("sh", std::nullopt);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(*found == "/bin/sh" || *found == "/usr/bin/sh") << *found;
}

}  // namespace
}  // namespace vell::util

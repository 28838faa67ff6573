/*
 * Checks the skills embedded in the program and the code that reads and lists them. The embedded
 * texts are compared with a table of fixed values, both directly and through parse_frontmatter,
 * whose own rules are tested on small inputs. The list is then checked as text and as JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/skills/builtin.hpp"
#include "cli/skills/frontmatter.hpp"
#include "unit/cli/golden.hpp"

namespace vell::cli::skills {
namespace {

// The order of the names and of the two files matters, because other tests address files by index.
// Four skills with two files make the total of 8, so no embedded file is left without a skill.
TEST(BuiltinSkills, NamesInTableOrderEachOwningItsTwoFiles) {
  const std::vector<std::string_view> expected{"vell-requirements", "vell-verification",
                                               "to-requirements", "requirements-review"};
  EXPECT_EQ(skill_names(), expected);
  for (std::string_view name : expected) {
    const auto files = files_of_skill(name);
    ASSERT_EQ(files.size(), 2u) << name;
    EXPECT_EQ(files[0].path, std::string(name) + "/SKILL.md");
    EXPECT_EQ(files[1].path, std::string(name) + "/agents/openai.yaml");
  }
  EXPECT_EQ(builtin_files().size(), 8u);
}

// The name and `user_invoked` are compared with the front matter of SKILL.md, the two display
// texts with the agent metadata.
struct SkillExpectation {
  std::string_view name;
  bool user_invoked;
  std::string_view display_name;
  std::string_view short_description;
};

constexpr SkillExpectation kSkills[] = {
    {"vell-requirements", false, "vell: Requirements",
     "Read and write requirements, needs and stakeholders in .vell/"},
    {"vell-verification", false, "vell: Verification",
     "Link tests to requirements and record evidence"},
    {"to-requirements", true, "To Requirements",
     "Turn a conversation or spec into needs and requirements"},
    {"requirements-review", true, "Requirements Review",
     "Review a diff against the requirements it touches"},
};

TEST(BuiltinSkills, FrontMatterAndAgentMetadataHoldTheFixedValues) {
  for (const SkillExpectation& skill : kSkills) {
    SCOPED_TRACE(std::string(skill.name));
    const auto files = files_of_skill(skill.name);
    ASSERT_EQ(files.size(), 2u);
    const std::string_view text = files[0].contents;
    const SkillInfo info = parse_frontmatter(text);
    EXPECT_EQ(info.name, skill.name);
    EXPECT_EQ(info.user_invoked, skill.user_invoked);
    EXPECT_FALSE(info.description.empty());
    // The parser has to strip the quotes, since the descriptions of user-invoked skills are quoted
    // in the file.
    EXPECT_NE(info.description.front(), '"');
    EXPECT_NE(info.description.back(), '"');

    // Keys in their fixed order, the quoting rule of the description, the shared values.
    const std::string head = "---\nname: " + std::string(skill.name) + "\ndescription: ";
    EXPECT_TRUE(text.starts_with(head));
    // `head` ends just before the description, so this is the first character of its value.
    const char quote = text[head.size()];
    EXPECT_EQ(quote == '"', skill.user_invoked);
    // These keys must follow the description directly and in this order, with a blank line and a
    // heading after the closing line. The text is searched for rather than compared at a position
    // because the length of the description varies.
    const std::string tail =
        std::string(skill.user_invoked ? "\ndisable-model-invocation: true" : "") +
        "\nlicense: MIT\ncompatibility: Requires the vell CLI and a repository set up with vell "
        "init.\n---\n\n# ";
    EXPECT_NE(text.find(tail), std::string_view::npos);
    EXPECT_TRUE(text.ends_with("\n"));
    if (skill.user_invoked) {
      EXPECT_TRUE(info.description.ends_with("Runs only when the user asks for it by name."));
    }

    std::string yaml = "interface:\n  display_name: \"" + std::string(skill.display_name) +
                       "\"\n  short_description: \"" + std::string(skill.short_description) +
                       "\"\n";
    if (skill.user_invoked) yaml += "policy:\n  allow_implicit_invocation: false\n";
    // The whole file is compared, so an extra key or a missing final line break fails too.
    EXPECT_EQ(files[1].contents, yaml);
  }
}

struct FrontmatterCase {
  const char* name;
  std::string_view text;
  std::string_view expected_name;
  std::string_view expected_description;
  bool expected_user_invoked;
};

class FrontmatterTest : public ::testing::TestWithParam<FrontmatterCase> {};

TEST_P(FrontmatterTest, ReadsKeys) {
  const SkillInfo info = parse_frontmatter(GetParam().text);
  EXPECT_EQ(info.name, GetParam().expected_name);
  EXPECT_EQ(info.description, GetParam().expected_description);
  EXPECT_EQ(info.user_invoked, GetParam().expected_user_invoked);
}

// Without an exact `---` line at the start and another to close it, nothing is read, even if a
// `name` line is there. Values are trimmed before the quotes are taken off, so `"x: y"` followed
// by a carriage return gives `x: y`. The first of two `name` lines wins, `names` is not mistaken
// for `name`, and only lower case `true` marks a skill as user-invoked.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontmatterTest,
    ::testing::Values(
        FrontmatterCase{"plain", "---\nname: a\ndescription: b c\n---\nbody", "a", "b c", false},
        FrontmatterCase{"quoted_and_user",
                        "---\nname: a\ndescription: \"x: y\"\r\n"
                        "disable-model-invocation: true\n---\n",
                        "a", "x: y", true},
        FrontmatterCase{"no_opening_line", "name: a\n---\n", "", "", false},
        FrontmatterCase{"opening_without_line_feed", "---name: a\n---\n", "", "", false},
        FrontmatterCase{"no_closing_line", "---\nname: a\ndescription: b\n", "", "", false},
        FrontmatterCase{"too_short", "---", "", "", false},
        FrontmatterCase{"upper_case_true_is_not_true",
                        "---\nname: a\ndisable-model-invocation: True\n---\n", "a", "", false},
        FrontmatterCase{"first_line_of_a_key_wins", "---\nname: a\nname: b\n---\n", "a", "", false},
        FrontmatterCase{"key_must_be_followed_by_colon", "---\nnames: x\nname:  y \n---\n", "y", "",
                        false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SkillList, TextFormMatchesGolden) {
  EXPECT_EQ(format_skill_list(builtin_skill_infos(), false),
            testing::golden("../authoring/skills_list.txt"));
}

// Quotes inside the description must be escaped, and the keys keep the order name, description,
// user_invoked.
TEST(SkillList, JsonFormHasNameDescriptionUserInvoked) {
  util::JsonWriter writer;
  write_json(writer, SkillInfo{"a", "b \"c\"", true});
  EXPECT_EQ(*writer.finish(),
            "{\n  \"name\": \"a\",\n  \"description\": \"b \\\"c\\\"\",\n  \"user_invoked\": "
            "true\n}");
}

}  // namespace
}  // namespace vell::cli::skills

#pragma once
// The git pre-commit hook: its managed block and its installation.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::hook {

inline constexpr std::string_view kBeginMarker = "# BEGIN vell-managed";
inline constexpr std::string_view kEndMarker = "# END vell-managed";
// The body for a project at the top of the work tree, where git runs its hooks. Each command
// ends the hook with its own status when it fails; no `set -e`, which would hold for the
// user's lines after the block too.
inline constexpr std::string_view kBody = "vell rehash || exit $?\nvell lint || exit $?";
// The text a hook file starts from when it does not exist yet.
inline constexpr std::string_view kShebang = "#!/bin/sh\n";

struct HookInstall {
  std::filesystem::path hook;  // absolute: the repository's hooks folder, then the hook
  std::string_view action;     // "installed" or "updated"
  // Set when `core.hooksPath` has git run the hooks of another folder, which it names: git
  // will not run the hook installed here.
  std::optional<std::filesystem::path> hooks_elsewhere;
  // Set, to why, when git could not be asked where it runs hooks (the program not found).
  std::optional<std::string> hooks_place_unknown;
};

// The two commands of the block.
struct HookCommands {
  std::string rehash;
  std::string lint;
};

// The commands for a project whose root lies at `root_in_tree` from the top of the work tree
// ("" for the top itself; an absolute path for a root outside it), the root quoted for sh;
// nullopt for a root the hook cannot name (one holding a line break).
std::optional<HookCommands> hook_commands(const std::filesystem::path& root_in_tree);

// The block's body: each command, ending the hook when it fails (kBody for the top of the work
// tree).
std::string hook_body(const HookCommands& commands);

// True when the hook text may end before reaching its last line: it holds a word that leaves
// the shell or hands it over (`exit`, `exec`, `return`) or runs text not in the hook (`.`,
// `source`, `eval`). Judged word by word, not by parsing the shell: comments, quotes and the
// insides of functions and conditions count too, so a hook that only might end early is taken
// to do so.
bool may_end_early(std::string_view hook_text);

// The hook text with the block of `body` where it runs on every commit. A block already there
// is replaced where it stands, unless it stands at the end behind a line that may end the hook
// (where earlier versions appended it); a new block is appended to a hook that cannot end
// early. Otherwise the block goes right after the interpreter line (at the top without one),
// so that it runs before any line of the user's.
std::string place_block(std::string_view hook_text, std::string_view body);

// The program the hook's first line starts when it cannot run the block: a "#!" line naming
// anything but a shell of the sh family (directly or through `env`). Nothing for a shell, and
// for a hook without "#!", which git runs with sh.
std::optional<std::string> foreign_interpreter(std::string_view hook_text);

// The warning for a hook git will not run because `core.hooksPath` names another folder.
std::string hooks_elsewhere_warning(const HookInstall& installed);

// The warnings about where git runs hooks from: that it runs them elsewhere, or that it could
// not be asked.
std::vector<std::string> hook_place_warnings(const HookInstall& installed);

// Puts the managed block into the pre-commit hook of the repository git would use for
// `repo_root`, with mode 0755; with `dry_run` it only reads. A hook that another interpreter
// runs is left untouched and refused.
util::Expected<HookInstall, CommandError> install(const std::filesystem::path& repo_root,
                                                  bool dry_run);

}  // namespace vell::cli::hook

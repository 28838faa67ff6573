#include "cli/hook/pre_commit.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "cli/file_write.hpp"
#include "cli/hook/git_dir.hpp"
#include "core/git/commit_hook.hpp"
#include "util/managed_block.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/shell_word.hpp"
#include "util/utf8.hpp"

namespace vell::cli::hook {
namespace fs = std::filesystem;
namespace {

// Shells that run the block as sh does: two plain commands, each with `|| exit $?`.
constexpr std::array<std::string_view, 13> kShells = {"sh",   "ash",   "dash", "bash",  "zsh",
                                                      "ksh",  "ksh93", "mksh", "pdksh", "oksh",
                                                      "lksh", "yash",  "posh"};

std::string_view base_name(std::string_view program) {
  const std::size_t slash = program.rfind('/');
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

bool is_shell(std::string_view program) {
  const std::string_view name = base_name(program);
  return std::find(kShells.begin(), kShells.end(), name) != kShells.end();
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    result.push_back(line.substr(start, end - start));
    at = end;
  }
  return result;
}

// Words after which the shell may not reach the hook's next line.
constexpr std::array<std::string_view, 6> kEndingWords = {"exit",   "exec", "return",
                                                          "source", ".",    "eval"};

// Where the text after the "#!" line starts; 0 without one.
std::size_t interpreter_line_end(std::string_view text) {
  if (!text.starts_with("#!")) return 0;
  const std::size_t newline = text.find('\n');
  return newline == std::string_view::npos ? text.size() : newline + 1;
}

// The block right after the interpreter line (the first `head` bytes), one blank line after
// that line as in a new hook, and one between the block and the user's lines.
std::string block_at_top(std::string_view text, std::size_t head, std::string_view body) {
  std::string result(text.substr(0, head));
  if (head > 0) {
    if (result.back() != '\n') result += '\n';
    result += '\n';
  }
  result += util::managed_block_text(kBeginMarker, kEndMarker, body);
  const std::string_view rest = text.substr(head);
  if (!rest.empty() && rest.front() != '\n') result += '\n';
  result += rest;
  return result;
}

// The root quoted for sh; a leading "-" would read as an option.
std::string sh_quoted(const std::string& root) {
  return util::single_quoted(root.starts_with('-') ? "./" + root : root);
}

// Why git could not be asked: the cause alone, as the warning's own words name git.
std::string unasked_because(const model::VellError& error) {
  const auto* git = error.get_if<model::errors::Git>();
  return git != nullptr ? git->reason : error.message();
}

}  // namespace

std::optional<HookCommands> hook_commands(const fs::path& root_in_tree) {
  const std::string& root = root_in_tree.native();
  if (root.empty()) return HookCommands{"vell rehash", "vell lint"};
  // A line break would put part of the root on a line of its own, where it could pass for a
  // marker of the block.
  if (root.find_first_of("\n\r") != std::string::npos) return std::nullopt;
  const std::string vell = "vell --repo-root " + sh_quoted(root);
  return HookCommands{vell + " rehash", vell + " lint"};
}

std::string hook_body(const HookCommands& commands) {
  return commands.rehash + " || exit $?\n" + commands.lint + " || exit $?";
}

bool may_end_early(std::string_view hook_text) {
  // Anything but these bytes separates words, so `exit;`, `&&exec` and `"return"` are found;
  // a name merely containing one of the words (`on_exit`, `./exit.sh`) is not.
  const auto in_word = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0 || c == '_' || c == '-' || c == '.' || c == '/';
  };
  std::size_t at = interpreter_line_end(hook_text);
  while (at < hook_text.size()) {
    while (at < hook_text.size() && !in_word(hook_text[at])) ++at;
    const std::size_t start = at;
    while (at < hook_text.size() && in_word(hook_text[at])) ++at;
    const std::string_view word = hook_text.substr(start, at - start);
    if (std::find(kEndingWords.begin(), kEndingWords.end(), word) != kEndingWords.end()) {
      return true;
    }
  }
  return false;
}

std::string place_block(std::string_view hook_text, std::string_view body) {
  const std::size_t head = interpreter_line_end(hook_text);
  if (const auto stretch = util::find_managed(hook_text, kBeginMarker, kEndMarker)) {
    const bool at_end = hook_text.find_first_not_of('\n', stretch->end) == std::string_view::npos;
    if (!at_end || stretch->begin < head || !may_end_early(hook_text.substr(0, stretch->begin))) {
      return util::splice_managed(hook_text, kBeginMarker, kEndMarker, body);
    }
    // Moved from behind the line that keeps it from running; the blank line it was appended
    // after goes with it.
    std::string_view before = hook_text.substr(0, stretch->begin);
    while (!before.empty() && before.back() == '\n') before.remove_suffix(1);
    return block_at_top(std::string(before) + "\n", head, body);
  }
  if (!may_end_early(hook_text)) {
    return util::splice_managed(hook_text, kBeginMarker, kEndMarker, body);
  }
  return block_at_top(hook_text, head, body);
}

std::optional<std::string> foreign_interpreter(std::string_view hook_text) {
  if (!hook_text.starts_with("#!")) return std::nullopt;
  std::string_view line = hook_text.substr(2, hook_text.find('\n') - 2);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> parts = words(line);
  std::size_t at = 0;
  // `env` and `busybox` start the program named after them (env's options and assignments
  // skipped); what matters is that program.
  while (at + 1 < parts.size() &&
         (base_name(parts[at]) == "env" || base_name(parts[at]) == "busybox")) {
    ++at;
    while (at + 1 < parts.size() &&
           (parts[at].starts_with('-') || parts[at].find('=') != std::string_view::npos)) {
      ++at;
    }
  }
  if (at >= parts.size() || is_shell(parts[at])) return std::nullopt;
  return util::utf8_lossy(parts[at]);
}

std::string hooks_elsewhere_warning(const HookInstall& installed) {
  return "git runs hooks from " + util::path_display(*installed.hooks_elsewhere) +
         " (`core.hooksPath`), so it will not run the hook installed in " +
         util::path_display(installed.hook);
}

std::vector<std::string> hook_place_warnings(const HookInstall& installed) {
  std::vector<std::string> warnings;
  if (installed.hooks_elsewhere) warnings.push_back(hooks_elsewhere_warning(installed));
  if (installed.hooks_place_unknown) {
    warnings.push_back("could not ask git whether `core.hooksPath` has it run hooks from another "
                       "folder (" + *installed.hooks_place_unknown +
                       "); if it does, git will not run the hook installed in " +
                       util::path_display(installed.hook));
  }
  return warnings;
}

util::Expected<HookInstall, CommandError> install(const fs::path& repo_root, bool dry_run) {
  std::error_code ec;
  const fs::path root = fs::canonical(repo_root, ec);
  if (ec) return util::unexpected(os_error(ec));
  auto place = hook_place(root);
  if (!place) return util::unexpected(std::move(place).error());
  if (!*place) {
    return util::unexpected(
        CommandError::error("no .git directory found from " + util::path_display(repo_root)));
  }
  const fs::path& hooks_dir = (*place)->hooks_dir;
  const fs::path hook_path = hooks_dir / "pre-commit";

  // git runs the hook at the top of the work tree: a project below it is named in the commands.
  const auto below_top = util::strip_root(root, (*place)->top);
  const auto commands = hook_commands(below_top ? *below_top : root);
  if (!commands) {
    return util::unexpected(
        CommandError::error("the repository root " + util::path_display(root) +
                            " holds a line break, which the pre-commit hook cannot name"));
  }

  const bool exists = fs::exists(fs::status(hook_path, ec)) && !ec;
  std::string current(kShebang);
  if (exists) {
    auto text = util::read_text_file(hook_path);
    if (!text) return util::unexpected(CommandError::error(text.error().message));
    current = std::move(*text);
  }
  if (const auto interpreter = foreign_interpreter(current)) {
    return util::unexpected(CommandError::error(
        "the pre-commit hook " + util::path_display(hook_path) + " runs `" + *interpreter +
        "`, not a shell, and was left untouched; add these two lines to it by hand, each "
        "stopping the commit when it fails: `" +
        commands->rehash + "` and `" + commands->lint + "`"));
  }
  auto elsewhere = git::hooks_folder_elsewhere((*place)->top, hooks_dir);
  HookInstall result{hook_path,
                     util::has_marker_line(current, kBeginMarker) ? "updated" : "installed",
                     elsewhere ? *elsewhere : std::nullopt,
                     elsewhere ? std::nullopt : std::optional(unasked_because(elsewhere.error()))};
  if (dry_run) return result;

  if (auto made = make_folders(hooks_dir); !made) return util::unexpected(made.error());
  // An existing entry, a dangling link included, is written through its link.
  const std::string spliced = place_block(current, hook_body(*commands));
  if (auto written = write_text_file(hook_path, spliced); !written) {
    return util::unexpected(written.error());
  }
  // Only a change of mode is asked of the system: a hook of another user's, written in place,
  // that already has the mode would otherwise fail here although nothing needs changing.
  constexpr auto kHookMode = static_cast<fs::perms>(0755);
  const fs::file_status status = fs::status(hook_path, ec);
  if (ec) return util::unexpected(os_error(ec));
  if ((status.permissions() & fs::perms::mask) != kHookMode) {
    fs::permissions(hook_path, kHookMode, fs::perm_options::replace, ec);
    if (ec) return util::unexpected(os_error(ec));
  }
  return result;
}

}  // namespace vell::cli::hook

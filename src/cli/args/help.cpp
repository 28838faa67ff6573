/*
 * Builds the text of help pages, usage lines and argument errors from the command specs, without
 * printing anything. render_help turns commands, positionals and options into HelpRow lists, and
 * render_section lays out each list in two aligned columns. render_usage supplies the usage line
 * for both help and errors. The chain must not be empty, because its first or last entry is read
 * without a check.
 */
#include "cli/args/help.hpp"

#include <algorithm>
#include <vector>

#include "cli/output/table.hpp"
#include "util/join.hpp"

namespace vell::cli::args {
namespace {

struct HelpRow {
  std::string left;
  std::string right;
  std::vector<std::string> extra;  // lines under the right column (possible values)
};

HelpRow option_row(const ArgSpec& arg) {
  HelpRow row;
  // Both branches are six columns wide, so long names line up whether or not there is a short one.
  row.left = arg.short_name != 0 ? std::string("  -") + arg.short_name + ", " : "      ";
  row.left += "--" + std::string(arg.long_name);
  if (arg.form == ArgForm::kOption) {
    row.left += " <" + std::string(arg.value_name) + ">";
    if (arg.multiple_values) row.left += "...";
  }
  row.right = std::string(arg.help);
  auto append = [&row](const std::string& text) {
    if (!row.right.empty()) row.right += ' ';
    row.right += text;
  };
  if (!arg.default_values.empty()) append("[default: " + util::join(arg.default_values, ",") + "]");
  if (!arg.possible_values.empty()) {
    // One member with help text is enough to give the whole set its own lines; otherwise the names
    // go inline in brackets.
    bool any_help = std::any_of(arg.possible_values.begin(), arg.possible_values.end(),
                                [](const PossibleValue& v) { return !v.help.empty(); });
    std::vector<std::string> names;
    std::size_t widest = 0;
    for (const PossibleValue& value : arg.possible_values) {
      names.emplace_back(value.name);
      widest = std::max(widest, value.name.size());
    }
    if (!any_help) {
      append("[possible values: " + util::join(names, ", ") + "]");
    } else {
      row.extra.push_back("Possible values:");
      for (const PossibleValue& value : arg.possible_values) {
        std::string line = "- " + std::string(value.name) + ":";
        // Pads so that the help texts start in one column: with the names "a" and "long", widest
        // is 4, so "a" gets 4 spaces and "long" gets 1.
        line.append(widest - value.name.size() + 1, ' ');
        row.extra.push_back(line + std::string(value.help));
      }
    }
  }
  return row;
}

// An empty list prints nothing, not even its title. The right column starts two spaces after the
// widest left text, measured with display_width rather than size().
void render_section(std::string& out, std::string_view title, const std::vector<HelpRow>& rows) {
  if (rows.empty()) return;
  std::size_t column = 0;
  for (const HelpRow& row : rows) column = std::max(column, display_width(row.left));
  column += 2;
  out += "\n" + std::string(title) + ":\n";
  for (const HelpRow& row : rows) {
    std::string line = row.left;
    if (!row.right.empty() || !row.extra.empty()) {
      line.append(column - display_width(row.left), ' ');
      line += row.right;
    }
    // Help texts carry no trailing spaces.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    for (const std::string& extra : row.extra) out += std::string(column, ' ') + extra + "\n";
  }
}

// The pointers refer to the root's own args, so they hold only as long as that vector is
// unchanged.
std::vector<const ArgSpec*> globals_of(CommandChain chain) {
  std::vector<const ArgSpec*> globals;
  for (const ArgSpec& arg : chain.front()->args) {
    if (arg.global) globals.push_back(&arg);
  }
  return globals;
}

}  // namespace

std::string render_usage(std::string_view program, CommandChain chain) {
  std::string usage(program);
  // Starts at 1 because the program name stands in for the root's own name.
  for (std::size_t i = 1; i < chain.size(); ++i) usage += " " + std::string(chain[i]->name);
  const CommandSpec& command = *chain.back();
  usage += " [OPTIONS]";
  // Two passes put required options before positionals, whatever their declaration order; other
  // options are covered by [OPTIONS].
  for (const ArgSpec& arg : command.args) {
    if (arg.form != ArgForm::kPositional && arg.required) usage += " " + arg.display();
  }
  for (const ArgSpec& arg : command.args) {
    if (arg.form != ArgForm::kPositional) continue;
    usage += arg.required ? " <" + std::string(arg.value_name) + ">"
                          : " [" + std::string(arg.value_name) + "]";
  }
  if (!command.subcommands.empty()) usage += " <COMMAND>";
  return usage;
}

std::string render_help(std::string_view program, CommandChain chain, bool long_help) {
  const CommandSpec& command = *chain.back();
  bool is_root = chain.size() == 1;
  std::string out;
  std::string_view about =
      long_help && !command.long_about.empty() ? command.long_about : command.about;
  if (!about.empty()) out += std::string(about) + "\n\n";
  out += "Usage: " + render_usage(program, chain) + "\n";

  std::vector<HelpRow> commands;
  for (const CommandSpec& sub : command.subcommands) {
    commands.push_back({"  " + std::string(sub.name), std::string(sub.about), {}});
  }
  // The parser takes the word "help" as a command only at the root, so only the root lists it.
  if (is_root) {
    commands.push_back({"  help", "Print this message or the help of the given command(s)", {}});
  }
  render_section(out, "Commands", commands);

  std::vector<HelpRow> positionals;
  for (const ArgSpec& arg : command.args) {
    if (arg.form != ArgForm::kPositional) continue;
    std::string left = arg.required ? "  <" + std::string(arg.value_name) + ">"
                                    : "  [" + std::string(arg.value_name) + "]";
    positionals.push_back({left, std::string(arg.help), {}});
  }
  render_section(out, "Arguments", positionals);

  std::vector<HelpRow> options;
  for (const ArgSpec& arg : command.args) {
    // At the root the globals are left out here because globals_of adds them below; without this
    // test they would be listed twice.
    if (arg.form != ArgForm::kPositional && !(is_root && arg.global)) {
      options.push_back(option_row(arg));
    }
  }
  for (const ArgSpec* arg : globals_of(chain)) options.push_back(option_row(*arg));
  options.push_back({"  -h, --help", "Print help", {}});
  if (is_root) options.push_back({"  -V, --version", "Print version", {}});
  render_section(out, "Options", options);

  // Appended as it stands, with no line break added after it.
  if (is_root && !command.after_help.empty()) out += "\n" + std::string(command.after_help);
  return out;
}

std::string render_error(std::string_view program, CommandChain chain, std::string_view message) {
  return "error: " + std::string(message) + "\n\nUsage: " + render_usage(program, chain) +
         "\n\nFor more information, try '--help'.\n";
}

}  // namespace vell::cli::args

/*
 * Turns argument declarations into display text, builds the three basic argument forms and looks
 * up subcommands. Further settings are added afterwards with the chained ArgSpec setters. The
 * specs keep string views, so the text passed in must outlive them.
 */
#include "cli/args/spec.hpp"

namespace vell::cli::args {

std::string ArgSpec::display() const {
  // Positionals show angle brackets here even when optional, unlike in the usage line.
  if (form == ArgForm::kPositional) {
    return "<" + std::string(value_name) + ">" + (multiple_values ? "..." : "");
  }
  std::string text = "--" + std::string(long_name);
  if (form == ArgForm::kOption) {
    text += " <" + std::string(value_name) + ">";
    if (multiple_values) text += "...";
  }
  return text;
}

ArgSpec flag(std::string_view id, std::string_view long_name, std::string_view help) {
  ArgSpec spec;
  spec.id = id;
  spec.form = ArgForm::kFlag;
  spec.long_name = long_name;
  spec.help = help;
  return spec;
}

ArgSpec option(std::string_view id, std::string_view long_name, std::string_view value_name,
               std::string_view help) {
  ArgSpec spec;
  spec.id = id;
  spec.form = ArgForm::kOption;
  spec.long_name = long_name;
  spec.value_name = value_name;
  spec.help = help;
  return spec;
}

ArgSpec positional(std::string_view id, std::string_view value_name, std::string_view help) {
  ArgSpec spec;
  spec.id = id;
  spec.form = ArgForm::kPositional;
  spec.value_name = value_name;
  spec.help = help;
  return spec;
}

// The pointer refers into subcommands, so it is valid only while that vector is unchanged.
const CommandSpec* CommandSpec::find_subcommand(std::string_view wanted) const {
  for (const CommandSpec& sub : subcommands) {
    if (sub.name == wanted) return &sub;
  }
  return nullptr;
}

}  // namespace vell::cli::args

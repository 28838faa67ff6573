#pragma once
// The declarations the command-line parser works from: arguments, commands and value sets.
// The command table builds one tree of these per run; help, parsing and dispatch read it.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::args {

class Matches;

// One member of a fixed value set: its command-line name and optional help text.
struct PossibleValue {
  std::string_view name{};
  std::string_view help;
};

enum class ArgForm { kFlag, kOption, kPositional };

struct ArgSpec {
  std::string_view id;  // the field the argument fills
  ArgForm form = ArgForm::kFlag;
  std::string_view long_name;  // without the leading "--"; empty for positionals
  char short_name = 0;
  std::string_view value_name;
  std::string_view help;
  bool required = false;
  bool repeatable = false;       // each occurrence adds its values
  bool comma_split = false;      // each value is split at every ","
  bool multiple_values = false;  // one or more values per occurrence, up to the next option
  bool raw_bytes = false;        // a path: any bytes, not only UTF-8
  bool global = false;           // accepted before and after the command name
  std::span<const PossibleValue> possible_values;
  std::vector<std::string> default_values;
  std::string_view requires_id;        // another argument that must be present too
  std::string_view conflicts_with_id;  // another argument that must not be present

  ArgSpec with_short(char name) && {
    short_name = name;
    return std::move(*this);
  }
  ArgSpec make_required() && {
    required = true;
    return std::move(*this);
  }
  ArgSpec make_repeatable() && {
    repeatable = true;
    return std::move(*this);
  }
  ArgSpec comma_separated() && {
    comma_split = true;
    return std::move(*this);
  }
  ArgSpec one_or_more() && {
    multiple_values = true;
    return std::move(*this);
  }
  ArgSpec path() && {
    raw_bytes = true;
    return std::move(*this);
  }
  ArgSpec make_global() && {
    global = true;
    return std::move(*this);
  }
  ArgSpec values(std::span<const PossibleValue> set) && {
    possible_values = set;
    return std::move(*this);
  }
  ArgSpec defaults(std::vector<std::string> list) && {
    default_values = std::move(list);
    return std::move(*this);
  }
  ArgSpec requires_arg(std::string_view other) && {
    requires_id = other;
    return std::move(*this);
  }
  ArgSpec conflicts_with(std::string_view other) && {
    conflicts_with_id = other;
    return std::move(*this);
  }

  // "--name <VALUE>", "--name", "-s, --short" style display used in messages.
  std::string display() const;
};

// A flag: true when present, takes no value.
ArgSpec flag(std::string_view id, std::string_view long_name, std::string_view help);
// An option with one value per occurrence.
ArgSpec option(std::string_view id, std::string_view long_name, std::string_view value_name,
               std::string_view help);
// A positional value, taken in declaration order.
ArgSpec positional(std::string_view id, std::string_view value_name, std::string_view help);

// A command ready to run: the record was extracted, only the run is left.
using Runner = std::function<CommandResult(const Context&)>;
// Extracts the command's record from its matches; a failure is a parse error message.
using Prepare = std::function<util::Expected<Runner, std::string>(const Matches&)>;

struct CommandSpec {
  std::string_view name{};
  std::string_view about{};       // the one-line description
  std::string_view long_about{};  // shown by --help and `help` instead of `about` when set
  std::vector<ArgSpec> args{};
  std::vector<CommandSpec> subcommands{};  // when not empty, one of them is required
  std::string_view version{};              // the root only
  std::string_view after_help{};           // the root only
  Prepare prepare{};                       // leaves only

  // The subcommand with exactly this name, or nullptr.
  const CommandSpec* find_subcommand(std::string_view wanted) const;
};

}  // namespace vell::cli::args

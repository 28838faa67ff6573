/*
 * Walks the argument list once from left to right and sorts each token into a long option, a
 * cluster of short options or a plain word. A plain word opens the next command level or fills the
 * next positional, and matches are stored in the Level that declares the argument. A step that
 * returns false has stored an outcome, which ends the parse at once; help and version use the same
 * path as errors. Relations, required arguments and defaults wait for finish(), after the last
 * token, so help works on an otherwise incomplete command line.
 */
#include "cli/args/parser.hpp"

#include <algorithm>
#include <optional>

#include "cli/args/help.hpp"
#include "util/utf8.hpp"

namespace vell::cli::args {
namespace {

bool is_negative_number(std::string_view token) {
  return token.size() > 1 && token[0] == '-' &&
         std::isdigit(static_cast<unsigned char>(token[1])) != 0;
}

// A token the parser reads as an option rather than as a value.
bool looks_like_option(std::string_view token) {
  return token.size() > 1 && token[0] == '-' && !is_negative_number(token);
}

std::string joined_names(std::span<const PossibleValue> values) {
  std::string out;
  for (const PossibleValue& value : values) {
    if (!out.empty()) out += ", ";
    out += value.name;
  }
  return out;
}

// One Parser serves one parse, because run() moves parsed_ or outcome_ out. The root spec and the
// arguments are only referenced, so both must outlive it.
class Parser {
 public:
  Parser(const CommandSpec& root, std::string_view program, std::span<const std::string> args)
      : root_(root), program_(program), args_(args) {
    // The root level is always present, so levels.front() and levels.back() are valid throughout.
    parsed_.levels.push_back({&root, {}});
  }

  util::Expected<Parsed, ParseOutcome> run() {
    for (index_ = 0; index_ < args_.size(); ++index_) {
      // outcome_ is dereferenced unchecked, so whatever returns false must go through outcome()
      // first. A step may also move index_ past values it consumed.
      if (!step()) return util::unexpected(std::move(*outcome_));
    }
    if (!finish()) return util::unexpected(std::move(*outcome_));
    return std::move(parsed_);
  }

 private:
  // Handles args_[index_]; false when an outcome ends the parse.
  bool step() {
    const std::string& token = args_[index_];
    if (!only_positionals_ && token == "--") {
      only_positionals_ = true;
      return true;
    }
    if (!only_positionals_ && token.starts_with("--")) return long_option(token.substr(2));
    if (!only_positionals_ && looks_like_option(token)) return short_options(token);
    return word(token);
  }

  bool long_option(std::string_view text) {
    std::optional<std::string> inline_value;
    std::string_view name = text;
    // Splits at the first "=", so --out=a=b yields the value a=b. --out= yields an empty value,
    // which is not the same as no value.
    if (auto eq = text.find('='); eq != std::string_view::npos) {
      name = text.substr(0, eq);
      inline_value = std::string(text.substr(eq + 1));
    }
    if (name == "help") return help(false /* long form */);
    if (name == "version" && at_root()) return version();
    auto [arg, level] = find_arg(
        [&](const ArgSpec& a) { return a.form != ArgForm::kPositional && a.long_name == name; });
    if (arg == nullptr) return error("unexpected argument '--" + std::string(name) + "' found");
    return consume(*arg, *level, std::move(inline_value));
  }

  bool short_options(std::string_view token) {
    for (std::size_t j = 1; j < token.size(); ++j) {
      char c = token[j];
      if (c == 'h') return help(true /* short form */);
      if (c == 'V' && at_root()) return version();
      auto [arg, level] = find_arg(
          [c](const ArgSpec& a) { return a.form != ArgForm::kPositional && a.short_name == c; });
      if (arg == nullptr) return error("unexpected argument '-" + std::string(1, c) + "' found");
      if (arg->form == ArgForm::kFlag) {
        if (!consume(*arg, *level, std::nullopt)) return false;
        continue;
      }
      // An option takes the rest of the cluster as its value: in -vo=x, with v a flag and o an
      // option, o gets x. -o= gives an empty value, and a bare -o leaves the value to the next
      // token.
      std::string_view rest = token.substr(j + 1);
      if (rest.starts_with('=')) rest.remove_prefix(1);
      std::optional<std::string> value;
      if (!rest.empty() || token.substr(j + 1).starts_with('=')) value = std::string(rest);
      return consume(*arg, *level, std::move(value));
    }
    return true;
  }

  bool word(const std::string& token) {
    Level& level = parsed_.levels.back();
    const CommandSpec& spec = *level.spec;
    if (!spec.subcommands.empty()) {
      if (at_root() && token == "help") return help_command();
      const CommandSpec* sub = spec.find_subcommand(token);
      if (sub == nullptr) return error("unrecognized subcommand '" + token + "'");
      // Adding a level may move the others in memory, so the level reference must not be used
      // after this line.
      parsed_.levels.push_back({sub, {}});
      positional_index_ = 0;
      return true;
    }
    std::size_t seen = 0;
    for (const ArgSpec& arg : spec.args) {
      if (arg.form != ArgForm::kPositional) continue;
      // Passes over the positionals that earlier words filled: with positional_index_ at 1, the
      // second one declared takes this word.
      if (seen++ < positional_index_) continue;
      if (!accept_value(arg, level.matches, token)) return false;
      level.matches.mark(arg.id, index_);
      ++positional_index_;
      return true;
    }
    return error("unexpected argument '" + token + "' found");
  }

  bool consume(const ArgSpec& arg, Level& level, std::optional<std::string> inline_value) {
    if (arg.form == ArgForm::kFlag) {
      if (inline_value) {
        return error("unexpected value '" + util::utf8_lossy(*inline_value) + "' for '" +
                     arg.display() + "' found; no more were expected");
      }
      level.matches.mark(arg.id, index_);  // a flag given twice is still just set
      return true;
    }
    // Globals are recorded at the root, so one use before and one after the command name count as
    // two here.
    if (!arg.repeatable && level.matches.occurrences(arg.id) > 0) {
      return error("the argument '" + arg.display() + "' cannot be used multiple times");
    }
    // Marked before index_ moves on, so the position is that of the option itself, not of its
    // value.
    level.matches.mark(arg.id, index_);
    if (inline_value) {
      if (!accept_value(arg, level.matches, *inline_value)) return false;
    } else if (index_ + 1 < args_.size() && !looks_like_option(args_[index_ + 1])) {
      // The test above lets -5 or a lone "-" through as a value, but not "--".
      ++index_;
      if (!accept_value(arg, level.matches, args_[index_])) return false;
    } else {
      return error("a value is required for '" + arg.display() + "' but none was supplied");
    }
    // Further values stop at any leading dash, which is stricter than for the first value: in --in
    // -1 2 -3 the option takes -1 and 2, and -3 is left to step().
    while (arg.multiple_values && index_ + 1 < args_.size() &&
           !args_[index_ + 1].starts_with("-")) {
      ++index_;
      if (!accept_value(arg, level.matches, args_[index_])) return false;
    }
    return true;
  }

  // Parts stored before a bad one stay in matches but are never returned, because the failure ends
  // the parse.
  bool accept_value(const ArgSpec& arg, Matches& matches, const std::string& value) {
    const std::vector<std::string_view> parts =
        arg.comma_split ? util::split(value, ',') : std::vector<std::string_view>{value};
    for (const std::string_view part : parts) {
      if (!arg.possible_values.empty()) {
        bool known = std::any_of(arg.possible_values.begin(), arg.possible_values.end(),
                                 [&part](const PossibleValue& v) { return v.name == part; });
        if (!known) {
          return error("invalid value '" + util::utf8_lossy(part) + "' for '" + arg.display() +
                       "'\n  [possible values: " + joined_names(arg.possible_values) + "]");
        }
      } else if (!arg.raw_bytes && !util::is_valid_utf8(part)) {
        return error("invalid UTF-8 was detected in the value '" + util::utf8_lossy(part) +
                     "' of '" + arg.display() + "'");
      }
      matches.add_value(arg.id, std::string(part));
    }
    return true;
  }

  // The current level's own argument, else a global argument of the root.
  template <class Pred>
  std::pair<const ArgSpec*, Level*> find_arg(Pred pred) {
    // The current level is searched first, so a command's own option hides a root global of the
    // same name. The returned Level pointer lasts only until another level is added.
    Level& level = parsed_.levels.back();
    for (const ArgSpec& arg : level.spec->args) {
      if (pred(arg)) return {&arg, &level};
    }
    for (const ArgSpec& arg : root_.args) {
      if (arg.global && pred(arg)) return {&arg, &parsed_.levels.front()};
    }
    return {nullptr, nullptr};
  }

  bool finish() {
    const CommandSpec& last = *parsed_.levels.back().spec;
    if (!last.subcommands.empty()) {
      // Stopping at a command group, or giving no arguments at all, answers with the help text but
      // as an error.
      if (!at_root()) return outcome(OutcomeKind::kError, render_help(program_, chain(), false));
      if (args_.empty()) return outcome(OutcomeKind::kError, render_help(program_, chain(), false));
      return error("a command is required but none was provided");
    }
    // Runs before defaults are filled in and looks at occurrences, so a default can neither cause
    // a conflict nor meet a requirement.
    for (Level& level : parsed_.levels) {
      if (!check_relations(level)) return false;
    }
    std::vector<std::string> missing;
    for (Level& level : parsed_.levels) {
      for (const ArgSpec& arg : level.spec->args) {
        // Collected over all levels so that one message names every missing argument. The test
        // comes before set_defaults, so a default does not satisfy required.
        if (arg.required && !level.matches.contains(arg.id)) missing.push_back(arg.display());
        if (!arg.default_values.empty() && !level.matches.contains(arg.id)) {
          level.matches.set_defaults(arg.id, arg.default_values);
        }
      }
    }
    if (!missing.empty()) {
      std::string message = "the following required arguments were not provided:";
      for (const std::string& name : missing) message += "\n  " + name;
      return error(message);
    }
    return true;
  }

  bool check_relations(const Level& level) {
    const Matches& m = level.matches;
    auto find = [&level](std::string_view id) -> const ArgSpec* {
      for (const ArgSpec& arg : level.spec->args) {
        if (arg.id == id) return &arg;
      }
      return nullptr;
    };
    for (const ArgSpec& arg : level.spec->args) {
      if (m.occurrences(arg.id) == 0) continue;
      if (!arg.conflicts_with_id.empty() && m.occurrences(arg.conflicts_with_id) > 0) {
        // Not null here: an id with occurrences at this level was marked from this level's own
        // specs.
        const ArgSpec* other = find(arg.conflicts_with_id);
        const ArgSpec* first = &arg;
        // Names the two in typed order: if --a declares the conflict and the line is --b --a,
        // position 0 is less than 1, so they swap and --b is named first.
        if (m.first_position(other->id) < m.first_position(arg.id)) std::swap(first, other);
        return error("the argument '" + first->display() + "' cannot be used with '" +
                     other->display() + "'");
      }
      if (!arg.requires_id.empty() && m.occurrences(arg.requires_id) == 0) {
        const ArgSpec* other = find(arg.requires_id);
        return error("the argument '" + arg.display() + "' requires '" +
                     (other ? other->display() : std::string(arg.requires_id)) + "'");
      }
    }
    return true;
  }

  bool help_command() {
    // Walks the spec tree without adding levels, so an error here shows the root's usage line. A
    // bare "help" leaves the path at the root.
    std::vector<const CommandSpec*> path{&root_};
    for (std::size_t i = index_ + 1; i < args_.size(); ++i) {
      const CommandSpec* sub = path.back()->find_subcommand(args_[i]);
      if (sub == nullptr) {
        return error("unrecognized subcommand '" + util::utf8_lossy(args_[i]) + "'");
      }
      path.push_back(sub);
    }
    return outcome(OutcomeKind::kHelp, render_help(program_, path, true));
  }

  bool help(bool short_form) {
    return outcome(OutcomeKind::kHelp, render_help(program_, chain(), !short_form));
  }

  bool version() {
    return outcome(OutcomeKind::kVersion,
                   std::string(root_.name) + " " + std::string(root_.version) + "\n");
  }

  bool error(const std::string& message) {
    return outcome(OutcomeKind::kError, render_error(program_, chain(), message));
  }

  bool outcome(OutcomeKind kind, std::string text) {
    outcome_ = ParseOutcome{kind, std::move(text)};
    return false;
  }

  bool at_root() const { return parsed_.levels.size() == 1; }
  std::vector<const CommandSpec*> chain() const { return parsed_.chain(); }

  const CommandSpec& root_;
  std::string program_;
  std::span<const std::string> args_;
  Parsed parsed_;
  std::size_t index_ = 0;
  std::size_t positional_index_ = 0;
  bool only_positionals_ = false;
  std::optional<ParseOutcome> outcome_;
};

}  // namespace

std::vector<const CommandSpec*> Parsed::chain() const {
  std::vector<const CommandSpec*> specs;
  for (const Level& level : levels) specs.push_back(level.spec);
  return specs;
}

util::Expected<Parsed, ParseOutcome> parse(const CommandSpec& root, std::string_view program,
                                           std::span<const std::string> args) {
  return Parser(root, program, args).run();
}

std::string program_name(std::span<const std::string> argv) {
  if (argv.empty()) return "vell";
  std::string_view first = argv.front();
  // /usr/bin/vell becomes vell; a name ending in a slash leaves nothing and takes the fallback
  // below.
  if (auto slash = first.rfind('/'); slash != std::string_view::npos) {
    first.remove_prefix(slash + 1);
  }
  if (first.empty()) return "vell";
  return util::utf8_lossy(first);
}

}  // namespace vell::cli::args

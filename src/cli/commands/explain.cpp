/*
 * Prints the built-in lint rules, either one line for each or a single rule with its advice on
 * fixing it. The run function goes to list_all when no code is given; otherwise it folds the code
 * to upper case and looks it up. Both paths share rule_line for text and have their own JSON form.
 */
#include "cli/commands/explain.hpp"

#include <string>

#include "cli/output/style.hpp"
#include "core/model/rules.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::explain {
namespace {

// The padding lines up the summaries; a severity word longer than this is not cut.
constexpr std::size_t kSeverityWidth = 8;

// "  CODE  severity summary": the severity word padded inside its colour.
std::string rule_line(const model::Rule& rule, bool styled) {
  std::string severity(model::severity_name(rule.severity));
  if (severity.size() < kSeverityWidth) severity.append(kSeverityWidth - severity.size(), ' ');
  const Colour colour = rule.severity == model::Severity::kError ? Colour::kRed : Colour::kYellow;
  return "  " + paint(rule.code, {.bold = true}, styled) + "  " +
         paint(severity, {.colour = colour}, styled) + " " + std::string(rule.summary) + "\n";
}

// Codes are upper case; only ASCII letters are folded, so no other text can come to match.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    // For example 'e' is 101, and 101 - 97 + 65 gives 69, which is 'E'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

CommandResult list_all(const Context& ctx) {
  const auto rules = model::rules::all();
  if (ctx.options.json) {
    util::JsonWriter writer;
    model::write_json(writer, rules);
    return exit_zero_after(ctx.out.print_json_document(writer));
  }
  std::string text;
  for (const model::Rule& rule : rules) text += rule_line(rule, ctx.out.styled());
  ctx.out.text(text);
  return ExitCode{0};
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  if (!args.code) return list_all(ctx);

  const std::string code = ascii_upper(*args.code);
  const model::Rule* rule = model::rules::rule(code);
  // An unknown code is a usage error, and the message shows it in its upper-case form.
  if (rule == nullptr) {
    return util::unexpected(
        CommandError::usage("unknown rule `" + code + "`; run `vell explain` to list rules"));
  }
  if (ctx.options.json) return exit_zero_after(ctx.out.json(*rule));
  ctx.out.text(rule_line(*rule, ctx.out.styled()) + "\n  Fix: " + std::string(rule->fix) + "\n");
  return ExitCode{0};
}

}  // namespace vell::cli::commands::explain

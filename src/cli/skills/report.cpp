/*
 * Renders the outcome of an installation as JSON or as text for the terminal. The JSON side nests:
 * a report writes its lists, and each list of entries writes its members, with the same `KeyOrder`
 * passed down so that the levels agree. The text side goes through the files, then the instruction
 * files, and ends with a hint if a local edit was kept.
 */
#include "cli/skills/report.hpp"

#include <algorithm>

#include "cli/output/style.hpp"
#include "util/path.hpp"

namespace vell::cli::skills {
namespace {

void write_paths(util::JsonWriter& out, const std::vector<std::filesystem::path>& paths) {
  out.begin_array();
  for (const auto& path : paths) out.path(path.native());
  out.end_array();
}

void write_entries(util::JsonWriter& out, const std::vector<Written>& entries, KeyOrder order) {
  out.begin_array();
  for (const Written& entry : entries) write_json(out, entry, order);
  out.end_array();
}

struct Label {
  std::string text;
  Style style;
};

Label label_of(Action action, bool dry_run) {
  const std::string dry = dry_run ? "(dry run)" : "";
  // With no `default`, a compiler can warn about a new action left unhandled; `kSkippedModified`
  // leaves the switch for the return below.
  switch (action) {
    case Action::kCreated:
      return {"create " + dry, Style{.colour = Colour::kGreen}};
    case Action::kUpdated:
      return {"update " + dry, Style{.colour = Colour::kYellow}};
    case Action::kUnchanged:
      // No dry-run note here: an unchanged file is not written in a real run either.
      return {"unchanged", Style{.dim = true}};
    case Action::kLinked:
      return {"link " + dry, Style{.colour = Colour::kGreen}};
    case Action::kSkippedModified:
      break;
  }
  return {"kept (edited locally)", Style{.colour = Colour::kRed}};
}

std::string_view instruction_word(const Written& entry) {
  switch (entry.action) {
    case Action::kCreated:
      return "Created";
    case Action::kUpdated:
      // `appended` tells a block new to an existing file from one that was replaced.
      return entry.appended ? "Added" : "Updated";
    default:
      return "Unchanged";
  }
}

}  // namespace

void write_json(util::JsonWriter& out, const Written& written, KeyOrder order) {
  auto path = [&] {
    out.key("path");
    out.path(written.path.native());
  };
  auto link = [&] {
    // A missing target leaves the key out instead of writing null.
    if (!written.link_target) return;
    out.key("link_target");
    out.path(written.link_target->native());
  };
  out.begin_object();
  if (order == KeyOrder::kSorted) {
    // The alphabetical order is written out by hand, so a new key must be placed in both branches.
    out.entry("action", action_name(written.action));
    link();
    path();
  } else {
    path();
    out.entry("action", action_name(written.action));
    link();
  }
  out.end_object();
}

void write_json(util::JsonWriter& out, const Report& report, KeyOrder order) {
  out.begin_object();
  out.key("dirs");
  write_paths(out, report.dirs);
  // `dry_run` sorts between `dirs` and `files` but is declared last, hence the two places.
  if (order == KeyOrder::kSorted) {
    out.key("dry_run");
    out.boolean(report.dry_run);
  }
  out.key("files");
  write_entries(out, report.files, order);
  out.key("instructions");
  write_entries(out, report.instructions, order);
  if (order == KeyOrder::kDeclared) {
    out.key("dry_run");
    out.boolean(report.dry_run);
  }
  out.end_object();
}

std::string format_report(const Report& report, bool styled) {
  constexpr std::size_t kLabelWidth = 24;
  const std::string dry = report.dry_run ? "(dry run)" : "";
  std::string text;
  for (const Written& entry : report.files) {
    Label label = label_of(entry.action, report.dry_run);
    // Padded before painting, so styling does not count: `create (dry run)` has 16 characters and
    // gets 8 spaces.
    if (label.text.size() < kLabelWidth) label.text.append(kLabelWidth - label.text.size(), ' ');
    text += "  " + paint(label.text, label.style, styled) + " " + util::path_display(entry.path);
    if (entry.link_target) text += " -> " + util::path_display(*entry.link_target);
    text += "\n";
  }
  if (report.instructions.empty()) {
    text +=
        "\n  No AGENTS.md or CLAUDE.md found. Point your agents at the skills with `vell skills "
        "install --instructions AGENTS.md`.\n";
  }
  for (const Written& entry : report.instructions) {
    text += "\n  " + std::string(instruction_word(entry)) + " vell block in " +
            util::path_display(entry.path) + " " + dry + "\n";
  }
  const bool kept = std::any_of(report.files.begin(), report.files.end(), [](const Written& w) {
    return w.action == Action::kSkippedModified;
  });
  if (kept) text += "  Skills edited locally were kept; pass --force to replace them.\n";
  return text;
}

}  // namespace vell::cli::skills

/*
 * Builds the command tree as data: a CommandSpec describes a command's arguments and holds either
 * a prepare function or subcommands. Work is split in two steps. prepare turns the parsed matches
 * into an error text or a Runner, and calling that Runner with a Context starts the command.
 * Building the table therefore runs no command, and a value that cannot be read is reported before
 * one starts. An argument and its reader are linked by the id string, the first parameter of
 * option, flag and positional, so both places must use the same text.
 */
#include "cli/command_table.hpp"

#include "cli/args/extractor.hpp"
#include "cli/commands/add.hpp"
#include "cli/commands/add_activity.hpp"
#include "cli/commands/add_need.hpp"
#include "cli/commands/add_stakeholder.hpp"
#include "cli/commands/baseline.hpp"
#include "cli/commands/context.hpp"
#include "cli/commands/coverage.hpp"
#include "cli/commands/diff.hpp"
#include "cli/commands/explain.hpp"
#include "cli/commands/export_cmd.hpp"
#include "cli/commands/graph.hpp"
#include "cli/commands/impact.hpp"
#include "cli/commands/init.hpp"
#include "cli/commands/install_hook.hpp"
#include "cli/commands/lint.hpp"
#include "cli/commands/log.hpp"
#include "cli/commands/open.hpp"
#include "cli/commands/rehash.hpp"
#include "cli/commands/report.hpp"
#include "cli/commands/review.hpp"
#include "cli/commands/scan.hpp"
#include "cli/commands/schema.hpp"
#include "cli/commands/search.hpp"
#include "cli/commands/skills.hpp"
#include "cli/commands/trace.hpp"
#include "cli/commands/verify.hpp"
#include "cli/value_sets.hpp"

namespace vell::cli {
namespace {

using args::ArgSpec;
using args::CommandSpec;
using args::Extractor;
using args::flag;
using args::option;
using args::positional;
namespace cmd = commands;

// Codes 2 and 3 restate in words how the front end maps CommandError: usage() gives 2, error()
// gives 3. A change to that mapping has to be repeated here, since nothing ties this text to it.
constexpr std::string_view kAfterHelp =
    "Exit codes:\n"
    "  0  success, nothing to report\n"
    "  1  findings: lint errors, failed or suspect verification, stale evidence\n"
    "  2  usage error: bad arguments or unsupported option\n"
    "  3  error: configuration, I/O or git failure\n";

// Shared by the three commands that create a new item file: add, add-stakeholder and add-need.
// add-activity has its own wording because it adds to an existing file.
constexpr std::string_view kDryRunCreate =
    "Print the file that would be created without writing it";
// Shared by verify and review, which both record into the evidence file.
constexpr std::string_view kDryRunRecord = "Report what would be recorded without writing";

// Extracts the record with `extract` and binds it to the run function.
template <class Record, class Extract>
args::Prepare with_record(Extract extract, CommandResult (*run)(const Context&, const Record&)) {
  // The closure outlives this call, as it is stored in the table, so extract and run are captured
  // by value. Record is deduced from the signature of run, and whatever extract returns has to
  // convert to it.
  return [extract, run](const args::Matches& matches) -> util::Expected<args::Runner, std::string> {
    Extractor x(matches);
    // The record is built in full before status() is asked, so one check covers the reads of all
    // its fields. When that check fails the record is dropped and run is never bound.
    Record record = extract(x);
    if (auto status = x.status(); !status) return util::unexpected(status.error());
    // The record moves into the runner, which owns it until the command is started; run sees it by
    // const reference.
    return args::Runner(
        [run, record = std::move(record)](const Context& ctx) { return run(ctx, record); });
  };
}

// Binds a run function that takes the global options alone.
args::Prepare without_record(CommandResult (*run)(const Context&)) {
  // The matches are ignored, so this prepare step cannot fail. It suits commands that declare no
  // arguments of their own; an argument declared next to it would be accepted and then silently
  // lost.
  return [run](const args::Matches&) -> util::Expected<args::Runner, std::string> {
    return args::Runner(run);
  };
}

// Written without with_record because --agents is not part of the options record: it picks which
// of two run functions gets that record.
CommandSpec init_command() {
  return {
      .name = "init",
      .about = "Scaffold a new requirement set in the current repo",
      .args = {option("requirements_dir", "requirements-dir", "REQUIREMENTS_DIR", ""),
               flag("force", "force", "Overwrite an existing `.vell/config.toml`"),
               flag("agents", "agents",
                    "Also install the agent skills (see `vell skills install`)"),
               flag("example", "example", "Also create an example stakeholder and need"),
               flag("hook", "hook",
                    "Also install the git pre-commit hook (see `vell install-hook`)"),
               flag("dry_run", "dry-run",
                    "Report the files that would be created without writing them")},
      .prepare = [](const args::Matches& matches) -> util::Expected<args::Runner, std::string> {
        Extractor x(matches);
        // The values are matched to the members of InitOptions by position. The last four are all
        // booleans, so swapping two of them, say example and hook, still compiles and makes one
        // flag act as the other.
        cmd::init::InitOptions options{x.optional_text("requirements_dir"), x.flag("force"),
                                       x.flag("example"), x.flag("hook"), x.flag("dry_run")};
        // This read comes before the status check so that the check covers it too.
        bool agents = x.flag("agents");
        if (auto status = x.status(); !status) return util::unexpected(status.error());
        // Both values are captured by copy, because these locals are gone by the time the runner
        // is called.
        return args::Runner([options, agents](const Context& ctx) {
          return agents ? cmd::init::run_with_agents(ctx, options) : cmd::init::run(ctx, options);
        });
      },
  };
}

// The defaults named in brackets for priority, method, level and phase are help text alone: no
// defaults() is set, since they depend on the repository's config, which is not read while the
// table is built. Parents and satisfies split at commas, so `--parent A,B --parent C` gives three
// ids. Activities do not, so a name such as "Start, then stop" stays one activity.
CommandSpec add_command() {
  return {
      .name = "add",
      .about = "Add a new requirement with the next free ID in its category",
      .args = {option("category", "category", "CATEGORY",
                      "Category key from `.vell/config.toml`, e.g. SYS")
                   .make_required(),
               option("req_type", "type", "REQ_TYPE", "Requirement type from `types.allowed`")
                   .make_required(),
               option("title", "title", "TITLE", "").make_required(),
               option("statement", "statement", "STATEMENT",
                      "A single normative sentence, e.g. \"The system shall …\"")
                   .make_required(),
               option("rationale", "rationale", "RATIONALE", ""),
               option("parents", "parent", "PARENTS",
                      "Parent requirement ID (repeatable, or comma-separated)")
                   .make_repeatable()
                   .comma_separated(),
               option("satisfies", "satisfies", "SATISFIES",
                      "ID of a need this requirement satisfies (repeatable, or comma-separated)")
                   .make_repeatable()
                   .comma_separated(),
               option("priority", "priority", "PRIORITY",
                      "Priority from `priority.levels` [default: Medium, or the middle level]"),
               option("method", "method", "METHOD",
                      "Verification method from `verification.methods` [default: the first]"),
               option("level", "level", "LEVEL",
                      "Verification level from `verification.levels` [default: the first]"),
               option("phase", "phase", "PHASE",
                      "Verification phase from `verification.phases` [default: the first]"),
               option("criteria", "criteria", "CRITERIA",
                      "Success criteria: what a passing verification shows"),
               option(
                   "activities", "activity", "ACTIVITIES",
                   "Add a verification activity with this name (repeatable). IDs are generated as "
                   "VA-<CATEGORY>-<NUMBER>-<NN>")
                   .make_repeatable(),
               flag("dry_run", "dry-run", kDryRunCreate)},
      .prepare = with_record(
          [](Extractor& x) {
            // The order here is the member order of Args. Neighbours often share a type, as
            // method, level and phase do, so a new member has to be inserted at the same place in
            // both or values shift without a compile error.
            return cmd::add::Args{x.text("category"),
                                  x.text("req_type"),
                                  x.text("title"),
                                  x.text("statement"),
                                  x.optional_text("rationale"),
                                  x.list("parents"),
                                  x.list("satisfies"),
                                  x.optional_text("priority"),
                                  x.optional_text("method"),
                                  x.optional_text("level"),
                                  x.optional_text("phase"),
                                  x.optional_text("criteria"),
                                  x.list("activities"),
                                  x.flag("dry_run")};
          },
          &cmd::add::run),
  };
}

// The requirement is positional because it names an item that exists already, while the id of the
// new activity is an option that may be left out.
CommandSpec add_activity_command() {
  return {
      .name = "add-activity",
      .about = "Add a verification activity to an existing requirement",
      .args = {positional("requirement", "REQUIREMENT", "Requirement ID").make_required(),
               option("name", "name", "NAME", "What the activity checks").make_required(),
               option("id", "id", "ID", "Defaults to the next free VA-<CATEGORY>-<NUMBER>-<NN>"),
               flag("dry_run", "dry-run",
                    "Print the activity that would be added without writing it")},
      .prepare = with_record(
          [](Extractor& x) {
            // Both requirement and name are required texts read in the same way, so their order is
            // what keeps the two apart.
            return cmd::add_activity::Args{x.text("requirement"), x.text("name"),
                                           x.optional_text("id"), x.flag("dry_run")};
          },
          &cmd::add_activity::run),
  };
}

// Only the name is required. The id, role and organization are read as optional texts, so leaving
// one out is passed on to the command and not refused here.
CommandSpec add_stakeholder_command() {
  return {
      .name = "add-stakeholder",
      .about = "Add a new stakeholder definition",
      .args = {option("id", "id", "ID", "Defaults to the next free STK-NNN"),
               option("name", "name", "NAME", "").make_required(),
               option("role", "role", "ROLE", ""),
               option("organization", "organization", "ORGANIZATION", ""),
               flag("dry_run", "dry-run", kDryRunCreate)},
      .prepare = with_record(
          [](Extractor& x) {
            // The id comes first although it is optional. Role and organization are read alike, so
            // exchanging them would compile and store each under the other's name.
            return cmd::add_stakeholder::Args{x.optional_text("id"), x.text("name"),
                                              x.optional_text("role"),
                                              x.optional_text("organization"), x.flag("dry_run")};
          },
          &cmd::add_stakeholder::run),
  };
}

// Repeating --stakeholders and separating by commas can be mixed: `--stakeholders A,B
// --stakeholders C` names three. The option is not required, so a need can be requested without
// naming a stakeholder.
CommandSpec add_need_command() {
  return {
      .name = "add-need",
      .about = "Add a new stakeholder need",
      .args = {option("id", "id", "ID", "Defaults to the next free NEED-NNNN"),
               option("title", "title", "TITLE", "").make_required(),
               option("statement", "statement", "STATEMENT", "").make_required(),
               option("stakeholders", "stakeholders", "STAKEHOLDERS",
                      "Stakeholder IDs associated with this need (comma-separated)")
                   .make_repeatable()
                   .comma_separated(),
               option("rationale", "rationale", "RATIONALE", "Why the stakeholders need it"),
               flag("dry_run", "dry-run", kDryRunCreate)},
      .prepare = with_record(
          [](Extractor& x) {
            // Stakeholders are read with optional_list, where add_command reads its parents with
            // list, so the two commands receive their lists in different forms. Keep the reader in
            // line with the member's type when changing either.
            return cmd::add_need::Args{
                x.optional_text("id"),        x.text("title"),
                x.text("statement"),          x.optional_list("stakeholders"),
                x.optional_text("rationale"), x.flag("dry_run")};
          },
          &cmd::add_need::run),
  };
}

// A command whose only argument is a required positional id.
template <class Record>
CommandSpec id_command(std::string_view name, std::string_view about, std::string_view value_name,
                       std::string_view help, CommandResult (*run)(const Context&, const Record&)) {
  // The argument's id is fixed as "id", which is what the extractor reads; value_name changes only
  // how it is shown. Record must be constructible from that single text. A command that needs one
  // more option no longer fits and writes its own spec, as review does.
  return {
      .name = name,
      .about = about,
      .args = {positional("id", value_name, help).make_required()},
      .prepare = with_record([](Extractor& x) { return Record{x.text("id")}; }, run),
  };
}

CommandSpec coverage_command() {
  // Because allow requires strict, `vell coverage --allow X` on its own is refused instead of
  // having no effect. The accepted values come from allow_values(), while the extraction uses
  // kAllowNames, so a state added to one must be in the other as well.
  return {
      .name = "coverage",
      .about = "Report need satisfaction and verification status (verified / suspect / failed / …)",
      .args = {flag("strict", "strict",
                    "Exit 1 unless every requirement is Verified and every need is satisfied"),
               option("allow", "allow", "ALLOW",
                      "With --strict, also accept requirements in this state (repeatable), e.g. "
                      "for requirements written ahead of their implementation")
                   .make_repeatable()
                   .values(allow_values())
                   .requires_arg("strict"),
               flag("short", "short", "Print only the one-line summary").with_short('s')},
      .prepare = with_record(
          [](Extractor& x) {
            // members is used here because --allow may be repeated; the single choice of graph and
            // export is read with member.
            return cmd::coverage::Args{x.flag("strict"), x.members("allow", kAllowNames),
                                       x.flag("short")};
          },
          &cmd::coverage::run),
  };
}

CommandSpec graph_command() {
  // The format has a default, so plain `vell graph` works; export makes its format required
  // instead.
  return {
      .name = "graph",
      .about = "Print the traceability graph of stakeholders, needs and requirements",
      .args = {option("format", "format", "FORMAT", "")
                   .values(graph_format_values())
                   .defaults(default_graph_format())},
      .prepare = [](const args::Matches& matches) -> util::Expected<args::Runner, std::string> {
        // cmd::graph::run takes the context alone, so with_record has no record type to deduce,
        // and without_record would skip reading the format. Hence the steps are spelled out.
        Extractor x(matches);
        (void)x.member("format", kGraphFormatNames);  // dot is the only format: read, not passed
        // Although the value is dropped, a failure in reading it still stops the command here.
        if (auto status = x.status(); !status) return util::unexpected(status.error());
        return args::Runner(&cmd::graph::run);
      },
  };
}

CommandSpec verify_command() {
  // Results can be given as `--results a.xml b.xml` or by repeating the option, and at least one
  // file is needed. No positional argument is declared, so none competes with the file names that
  // follow. The conflict between check and dry_run is declared on check and names the other by its
  // id, dry_run, not by its dashed spelling.
  return {
      .name = "verify",
      .about = "Record test results as verification evidence in `.vell/evidence.toml`",
      .long_about =
          "Record test results as verification evidence in `.vell/evidence.toml`.\n\n"
          "Reads JUnit XML (cargo-nextest, pytest --junitxml, go-junit-report, jest-junit, …), "
          "matches test cases to `verifies` links and records each activity's outcome against "
          "the requirement's current content hash.",
      .args = {option("results", "results", "RESULTS", "JUnit XML result files")
                   .make_required()
                   .make_repeatable()
                   .one_or_more()
                   .path(),
               flag("check", "check", "Do not write; exit 1 if the evidence file is out of date")
                   .conflicts_with("dry_run"),
               flag("dry_run", "dry-run", kDryRunRecord)},
      .prepare = with_record(
          [](Extractor& x) {
            // check and dry_run are both booleans, so their order must follow VerifyArgs: swapped,
            // a request to check would be handled as a dry run.
            return cmd::verify::VerifyArgs{x.path_list("results"), x.flag("check"),
                                           x.flag("dry_run")};
          },
          &cmd::verify::run),
  };
}

CommandSpec skills_command() {
  // Both subcommands are built first as named values, which keeps the long install spec out of the
  // nested braces of its parent.
  CommandSpec list{
      .name = "list",
      .about = "List the bundled skills and who can invoke them",
      .prepare = without_record(&cmd::skills::list),
  };
  // The first line of long_about repeats about word for word, here as in verify, review and
  // rehash, so an edit to one belongs in the other. --dir overrides --for but is not declared as
  // conflicting with it: the targets have defaults, and both values reach the command, which has
  // to settle the precedence.
  CommandSpec install{
      .name = "install",
      .about = "Write the skills into the repo and point AGENTS.md / CLAUDE.md at them",
      .long_about =
          "Write the skills into the repo and point AGENTS.md / CLAUDE.md at them.\n\n"
          "By default the skills go into `.agents/skills` (read by Codex, Cursor, GitHub Copilot, "
          "Gemini CLI, OpenCode, Amp and most other agents), and `.claude/skills` links to them "
          "for Claude Code. Skills you have edited are kept unless --force is given. The vell "
          "block goes into AGENTS.md and/or CLAUDE.md where they exist; no file is created "
          "unless named with --instructions.",
      .args = {option("targets", "for", "TARGETS", "Agents to install for")
                   .make_repeatable()
                   .comma_separated()
                   .values(agent_target_values())
                   .defaults(default_agent_targets()),
               option("dir", "dir", "DIR",
                      "Install a single copy into this directory instead (overrides --for)")
                   .path(),
               flag("copy", "copy",
                    "Copy the skills into .claude/skills instead of linking to .agents/skills"),
               option("instructions", "instructions", "INSTRUCTIONS",
                      "Instructions file (AGENTS.md or CLAUDE.md) to add the vell block to; "
                      "created if missing. Repeat for several")
                   .make_repeatable()
                   .path(),
               flag("force", "force", "Replace skills that were edited locally"),
               flag("dry_run", "dry-run", "Report what would be written without writing")},
      .prepare = with_record(
          [](Extractor& x) {
            // Targets are turned into members of a fixed set, while instructions stay paths as
            // typed; that they mean AGENTS.md or CLAUDE.md is stated in the help but not enforced
            // by this spec.
            return cmd::skills::InstallArgs{x.members("targets", kAgentTargetNames),
                                            x.optional_path("dir"),
                                            x.flag("copy"),
                                            x.path_list("instructions"),
                                            x.flag("force"),
                                            x.flag("dry_run")};
          },
          &cmd::skills::install),
  };
  // The parent has no prepare function of its own: it groups list and install, and one of them
  // does the work.
  return {
      .name = "skills",
      .about = "Agent skills for working with vell in coding agents (Claude Code, Codex, …)",
      .subcommands = {std::move(list), std::move(install)},
  };
}

}  // namespace

// Returns the whole tree by value, so the caller owns it. Longer specs have their own functions
// above, short ones are written in place.
args::CommandSpec build_command_table() {
  // repo_root and json are global, so they need not be declared again per command. No extractor in
  // the table reads them: run functions find them in the options of their Context. The root
  // defaults to ".", the directory the program was started in.
  CommandSpec root{
      .name = "vell",
      .about = "Requirements traceability for the repository you are in",
      .args = {option("repo_root", "repo-root", "REPO_ROOT",
                      "Repository root (the directory containing `.vell/`)")
                   .path()
                   .make_global()
                   .defaults({"."}),
               flag(
                   "json", "json",
                   "Print one JSON document to stdout instead of text. Errors go to stderr as JSON")
                   .make_global()},
      .version = VELL_VERSION,
      .after_help = kAfterHelp,
  };
  // A reference into root, so each push lands in the tree that is returned. It has to be a
  // reference; a copy would leave root without commands.
  std::vector<CommandSpec>& c = root.subcommands;
  c.push_back(init_command());
  c.push_back(add_command());
  c.push_back(add_activity_command());
  c.push_back(add_stakeholder_command());
  c.push_back(add_need_command());
  c.push_back({
      .name = "lint",
      .about = "Check every file against the schema, the config and the `verifies` links in source",
      .prepare = without_record(&cmd::lint::run),
  });
  // The empty help text leaves the id undescribed, since the description of the command already
  // says which kinds of item it accepts.
  c.push_back(id_command("context",
                         "Everything relevant to one requirement, need or stakeholder: links, "
                         "tests, status, evidence and lint findings. Designed as the briefing for "
                         "working on an item",
                         "ID", "", &cmd::context::run));
  // The base stays plain text here. A branch, a SHA and a baseline name look alike to the parser,
  // so telling them apart is left to the command.
  c.push_back({
      .name = "impact",
      .about =
          "What changed since a git revision, and which requirements and activities it affects",
      .args = {positional("base", "BASE",
                          "Branch, tag, SHA, `HEAD~N` or baseline name to compare the working "
                          "tree against")
                   .make_required()},
      .prepare = with_record([](Extractor& x) { return cmd::impact::Args{x.text("base")}; },
                             &cmd::impact::run),
  });
  c.push_back(id_command("trace", "Show the parent/child traceability chain of a requirement", "ID",
                         "", &cmd::trace::run));
  c.push_back(coverage_command());
  c.push_back(graph_command());
  // This version is a positional of baseline and has nothing to do with the program's own version
  // set on the root.
  c.push_back({
      .name = "baseline",
      .about = "Stamp all requirements and create a git tag baseline for HEAD",
      .args = {positional("version", "VERSION", "").make_required(),
               flag("dry_run", "dry-run",
                    "Report what would be stamped and tagged without changing anything")},
      .prepare = with_record(
          [](Extractor& x) {
            return cmd::baseline::Args{x.text("version"), x.flag("dry_run")};
          },
          &cmd::baseline::run),
  });
  // The format has to be named, as there is no default, and must be one of export_format_values().
  // The output may be left out, and the command then receives no path.
  c.push_back({
      .name = "export",
      .about = "Export requirements to a file in the given format",
      .args =
          {option("format", "format", "FORMAT", "").make_required().values(export_format_values()),
           option("output", "output", "OUTPUT", "").path()},
      .prepare = with_record(
          [](Extractor& x) {
            return cmd::export_cmd::Args{x.member("format", kExportFormatNames),
                                         x.optional_path("output")};
          },
          &cmd::export_cmd::run),
  });
  c.push_back({
      .name = "diff",
      .about = "Show requirements that changed between two git revisions or baselines",
      .args = {positional("from", "FROM", "").make_required(),
               positional("to", "TO", "").make_required()},
      .prepare = with_record(
          [](Extractor& x) {
            // Both revisions are plain texts, so this order alone decides the direction of the
            // comparison: `vell diff A B` goes from A to B.
            return cmd::diff::Args{x.text("from"), x.text("to")};
          },
          &cmd::diff::run),
  });
  c.push_back({
      .name = "scan",
      .about = "List `verifies` links between source code and verification activities",
      .prepare = without_record(&cmd::scan::run),
  });
  c.push_back(verify_command());
  // Not built with id_command, despite the single id, because of the extra note and dry-run
  // options. The note is optional, so a review can be recorded without a reason.
  c.push_back({
      .name = "review",
      .about = "Confirm a requirement still holds after something it depends on changed",
      .long_about =
          "Confirm a requirement still holds after something it depends on changed.\n\n"
          "Settles a Suspect requirement whose tests passed again unchanged after it was "
          "reworded, or whose ancestor or need changed. Recorded in `.vell/evidence.toml`.",
      .args = {positional("id", "ID", "Requirement ID").make_required(),
               option("note", "note", "NOTE",
                      "Why the requirement still holds, kept with the review"),
               flag("dry_run", "dry-run", kDryRunRecord)},
      .prepare = with_record(
          [](Extractor& x) {
            return cmd::review::Args{x.text("id"), x.optional_text("note"), x.flag("dry_run")};
          },
          &cmd::review::run),
  });
  // The field names have no values() list, so the parser lets an unknown one through and it
  // reaches the command as typed. Repeats and commas combine: `-f title,notes -f id` names three
  // fields.
  c.push_back({
      .name = "search",
      .about = "Search requirements, needs and stakeholders by substring",
      .args = {positional("pattern", "PATTERN", "Pattern to search for").make_required(),
               flag("ignore_case", "ignore-case", "Case-insensitive matching").with_short('i'),
               option("field", "field", "FIELD",
                      "Restrict search to specific fields: id, title, statement, rationale, "
                      "notes, keywords")
                   .with_short('f')
                   .make_repeatable()
                   .comma_separated()},
      .prepare = with_record(
          [](Extractor& x) {
            // The record's order differs from the order of the arguments above: field comes before
            // ignore_case. Follow the struct and not the list when adding a member.
            return cmd::search::Args{x.text("pattern"), x.optional_list("field"),
                                     x.flag("ignore_case")};
          },
          &cmd::search::run),
  });
  c.push_back(id_command("open", "Open a requirement file in $EDITOR", "ID", "", &cmd::open::run));
  c.push_back(id_command("log", "Show the git commit history for a single requirement", "ID", "",
                         &cmd::log::run));
  c.push_back({
      .name = "install-hook",
      .about = "Install a git pre-commit hook that runs `vell rehash` and `vell lint`",
      .prepare = without_record(&cmd::install_hook::run),
  });
  // Plain `vell rehash` leaves files without a hash alone; with --all they are stamped too. Both
  // flags can be combined, which shows what a full stamping would change.
  c.push_back({
      .name = "rehash",
      .about = "Refresh stored content hashes that no longer match their requirement or need",
      .long_about =
          "Refresh stored content hashes that no longer match their requirement or need.\n\n"
          "Only files that carry a `content_hash` are touched; `--all` also stamps the rest.",
      .args = {flag("all", "all", "Also write a hash into files that have none"),
               flag("dry_run", "dry-run", "Report stale hashes without writing")},
      .prepare = with_record(
          [](Extractor& x) {
            // Two booleans in a row: exchanged, `--dry-run` would be taken as `--all` and write
            // files.
            return cmd::rehash::Args{x.flag("all"), x.flag("dry_run")};
          },
          &cmd::rehash::run),
  });
  // A path is optional here, and its absence is meaningful: the report then goes to stdout.
  c.push_back({
      .name = "report",
      .about = "Generate a Markdown requirements report",
      .args = {option("output", "output", "OUTPUT", "Write to this file instead of stdout")
                   .with_short('o')
                   .path()},
      .prepare =
          with_record([](Extractor& x) { return cmd::report::Args{x.optional_path("output")}; },
                      &cmd::report::run),
  });
  // The kind is not marked as required, so a bare `vell schema` is valid and lists the kinds. It
  // has no values() list either, so a misspelt kind passes the parser and is left to the command.
  c.push_back({
      .name = "schema",
      .about = "Print the JSON Schema of a file kind, or list the kinds",
      .args = {positional("kind", "KIND", "config, requirement, need, stakeholder or evidence")},
      .prepare =
          with_record([](Extractor& x) { return cmd::schema::Args{x.optional_text("kind")}; },
                      &cmd::schema::run),
  });
  // Works like schema: without a code the command is asked for the list of rules, and a given code
  // is passed on unchecked.
  c.push_back({
      .name = "explain",
      .about = "Explain a lint rule and how to fix it, or list all rules",
      .args = {positional("code", "CODE", "")},
      .prepare =
          with_record([](Extractor& x) { return cmd::explain::Args{x.optional_text("code")}; },
                      &cmd::explain::run),
  });
  c.push_back(skills_command());
  return root;
}

}  // namespace vell::cli

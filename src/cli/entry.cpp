#include "cli/entry.hpp"

#include <new>
#include <vector>

#include "cli/args/extractor.hpp"
#include "cli/args/help.hpp"
#include "cli/args/parser.hpp"
#include "cli/command_context.hpp"
#include "cli/command_table.hpp"
#include "cli/output/stream.hpp"

namespace vell::cli {
namespace {

// The exit code of a run that a fault cut short; the binary has no other way to say it.
constexpr int kFaultExitCode = 3;

int run_parsed(const std::string& program, const args::Parsed& parsed) {
  std::vector<const args::CommandSpec*> chain = parsed.chain();
  auto parse_error = [&](const std::string& message) {
    print_ignoring_errors(Stream::kStderr, args::render_error(program, chain, message));
    return 2;
  };

  args::Extractor globals(parsed.levels.front().matches);
  GlobalOptions options{globals.path("repo_root"), globals.flag("json")};
  if (auto status = globals.status(); !status) return parse_error(status.error());

  const args::Level& leaf = parsed.levels.back();
  if (!leaf.spec->prepare) return parse_error("a subcommand is required but one was not provided");
  auto runner = leaf.spec->prepare(leaf.matches);
  if (!runner) return parse_error(runner.error());

  quiet_broken_pipes();
  Context ctx{options, Output::for_run(options.json)};
  CommandResult result = ExitCode{0};
  try {
    result = (*runner)(ctx);
  } catch (const std::bad_alloc&) {
    // Unwinding has given back what the command held, so the error can still be printed.
    result = util::unexpected(CommandError::error("out of memory"));
  }
  if (result) return *result;
  const CommandError& error = result.error();
  ctx.out.error(error.message(), error.is_usage());
  return error.is_usage() ? 2 : 3;
}

}  // namespace

util::Expected<int, Fault> run_with_args(std::span<const std::string> args) {
  try {
    return run_with_table(build_command_table(), args);
  } catch (const std::exception& e) {
    Fault fault{std::string("internal error: ") + e.what()};
    report_fault(fault);
    return util::unexpected(std::move(fault));
  }
}

util::Expected<int, Fault> run_with_table(const args::CommandSpec& table,
                                          std::span<const std::string> args) {
  ignore_sigpipe();
  try {
    std::string program = args::program_name(args);
    std::span<const std::string> rest = args.empty() ? args : args.subspan(1);
    auto parsed = args::parse(table, program, rest);
    if (!parsed) {
      const args::ParseOutcome& outcome = parsed.error();
      bool is_error = outcome.kind == args::OutcomeKind::kError;
      print_ignoring_errors(is_error ? Stream::kStderr : Stream::kStdout, outcome.text);
      return is_error ? 2 : 0;
    }
    return run_parsed(program, *parsed);
  } catch (const FaultSignal& signal) {
    return util::unexpected(signal.fault());
  } catch (const std::exception& e) {
    Fault fault{std::string("internal error: ") + e.what()};
    report_fault(fault);
    return util::unexpected(std::move(fault));
  }
}

int run_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto result = run_with_args(args);
  return result ? *result : kFaultExitCode;
}

}  // namespace vell::cli

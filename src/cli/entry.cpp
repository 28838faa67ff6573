#include "cli/entry.hpp"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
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

// The options with the root made absolute, once, against the folder the run starts in: a
// thread of the host that changes the process's folder during the run changes nothing of it.
GlobalOptions global_options(const std::filesystem::path& root, bool json) {
  GlobalOptions options{.repo_root = root, .given_root = root, .start_dir = {}, .json = json};
  std::error_code error;
  std::filesystem::path start = std::filesystem::current_path(error);
  if (!error) {
    options.repo_root = start / root;  // an absolute root stays as it is
    options.start_dir = std::move(start);
  }
  return options;
}

int run_parsed(const std::string& program, const args::Parsed& parsed, const util::Cancel* cancel) {
  std::vector<const args::CommandSpec*> chain = parsed.chain();
  auto parse_error = [&](const std::string& message) {
    print_ignoring_errors(Stream::kStderr, args::render_error(program, chain, message));
    return 2;
  };

  args::Extractor globals(parsed.levels.front().matches);
  const std::filesystem::path root = globals.path("repo_root");
  const bool json = globals.flag("json");
  if (auto status = globals.status(); !status) return parse_error(status.error());
  const GlobalOptions options = global_options(root, json);

  const args::Level& leaf = parsed.levels.back();
  if (!leaf.spec->prepare) return parse_error("a subcommand is required but one was not provided");
  auto runner = leaf.spec->prepare(leaf.matches);
  if (!runner) return parse_error(runner.error());

  quiet_broken_pipes();
  Output out = Output::for_run(options.json);
  out.show_root_as_given(options.repo_root, options.given_root);
  const Context ctx{options, std::move(out), cancel};
  CommandResult result = ExitCode{0};
  try {
    result = (*runner)(ctx);
  } catch (const std::bad_alloc&) {
    // Unwinding has given back what the command held, so the error can still be printed.
    result = util::unexpected(CommandError::error("out of memory"));
  }
  if (result) return *result;
  const CommandError& error = result.error();
  // A run its caller gave up on ends without a word: the caller tells of the interruption.
  if (!ctx.cancelled()) ctx.out.error(error.message(), error.is_usage());
  return error.is_usage() ? 2 : 3;
}

// The fault of a run that ran out of memory, which a Python caller raises as MemoryError.
util::Unexpected<Fault> out_of_memory() {
  Fault fault{.message = "out of memory", .out_of_memory = true};
  report_fault(fault);
  return util::unexpected(std::move(fault));
}

}  // namespace

util::Expected<int, Fault> run_with_args(std::span<const std::string> args,
                                         const util::Cancel* cancel) {
  try {
    return run_with_table(build_command_table(), args, cancel);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::exception& e) {
    Fault fault{std::string("internal error: ") + e.what()};
    report_fault(fault);
    return util::unexpected(std::move(fault));
  }
}

util::Expected<int, Fault> run_with_table(const args::CommandSpec& table,
                                          std::span<const std::string> args,
                                          const util::Cancel* cancel) {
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
    return run_parsed(program, *parsed, cancel);
  } catch (const FaultSignal& signal) {
    return util::unexpected(signal.fault());
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::exception& e) {
    Fault fault{std::string("internal error: ") + e.what()};
    report_fault(fault);
    return util::unexpected(std::move(fault));
  }
}

int run_main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv, argv + argc);
    auto result = run_with_args(args);
    return result ? *result : kFaultExitCode;
  } catch (const std::bad_alloc&) {
    // Copying the arguments ran out of memory: the run itself lets no such error escape.
    (void)out_of_memory();
    return kFaultExitCode;
  }
}

}  // namespace vell::cli

#pragma once
// What a command's run function works with: the global options and the run's output.

#include "cli/global_options.hpp"
#include "cli/output/output.hpp"

namespace vell::cli {

struct Context {
  GlobalOptions options;
  Output out;
};

}  // namespace vell::cli

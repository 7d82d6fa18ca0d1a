// The bound on the work of one board's search that every command searching
// boards takes, and how a search that reached it is reported.
#ifndef GRILEX_GRILEX_STEPS_H_
#define GRILEX_GRILEX_STEPS_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>

#include "Engine.h"
#include "grilex_cli.h"

namespace grilex_cli {

// Adds --max-steps, which starts at the engine's default.
inline void AddMaxStepsOption(CLI::App& app, std::uint64_t& maxSteps) {
  maxSteps = grilex::DEFAULT_MAX_STEPS;
  app.add_option("--max-steps", maxSteps,
                 "Cells the search of one board may enter before it gives up on the board; "
                 "no real board comes near the default")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max()))
      ->capture_default_str();
}

// "stopped after N steps (--max-steps)", for a search that ran out of steps.
inline std::string StoppedAfter(std::uint64_t steps) {
  return "stopped after " + std::to_string(steps) + (steps == 1 ? " step" : " steps") +
         " (--max-steps)";
}

// The error that ends solve and check on a board whose search ran out of
// steps: a partial list of words must not pass for the whole.
inline CliError StoppedSearch(const grilex::Solution& solution) {
  return CliError{STATUS_USAGE, "the search of this board " + StoppedAfter(solution.Steps()) +
                                    "; a larger --max-steps lets it finish"};
}

}  // namespace grilex_cli

#endif  // GRILEX_GRILEX_STEPS_H_

// The bound on the work of one board's search that every command searching
// boards takes, and how a search that reached it is reported.
#ifndef GRILEX_GRILEX_STEPS_H_
#define GRILEX_GRILEX_STEPS_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>

#include "grilex/Engine.h"
#include "grilex_cli.h"

namespace grilex_cli {

// Adds --max-steps, which starts at the engine's default and takes a whole
// number from 1 to 2^64 - 1 in decimal digits only, so that "-1" or a number
// past the top is an error rather than some other budget.
inline void AddMaxStepsOption(CLI::App& app, std::uint64_t& maxSteps) {
  maxSteps = grilex::DEFAULT_MAX_STEPS;
  const auto isWholeNumber = [](const std::string& text) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
      value = value * 10 + digit;
    }
    return value > 0;
  };
  const CLI::Validator wholeNumber(
      [isWholeNumber](std::string& text) {
        return isWholeNumber(text) ? std::string()
                                   : text + ": expected a whole number from 1 to " +
                                         std::to_string(std::numeric_limits<std::uint64_t>::max());
      },
      "");
  app.add_option_function<std::string>(
         "--max-steps", [&maxSteps](const std::string& text) { maxSteps = std::stoull(text); },
         "Cells the search of one board may go on from before it gives up on the board; "
         "no real board comes near the default")
      ->type_name("N")
      ->check(wholeNumber)
      ->default_str(std::to_string(grilex::DEFAULT_MAX_STEPS));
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

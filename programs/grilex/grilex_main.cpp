// grilex: finds every word hidden in a board a person brings. The first
// argument names a subcommand; anything else is a board to solve.
//
// Exit status: 0 on success; 1 when the dictionary or standard input cannot
// be read, the dictionary holds an invalid word, an output cannot be written
// or anything else fails; 2 for bad options, a bad board or a word to check
// longer than any board can hold. Tested by tests/grilex_cli_test.cpp,
// tests/grilex_terminal_test.cpp and tests/grilex_hostile_test.cpp.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Help.h"
#include "grilex_cli.h"
#include "grilex_serve.h"

namespace {

struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"solve", "BOARD", "Every word on the board, with points (the default)", grilex_cli::RunSolve},
    {"check", "BOARD [WORD...]", "Whether the words a player claims count, and why not",
     grilex_cli::RunCheck},
    {"batch", "[FILE]", "Many boards, one per line, on all cores", grilex_cli::RunBatch},
    {"random", "", "Random boards with the dictionary's letter frequencies", grilex_cli::RunRandom},
    {"compile", "LIST -o FILE", "A word list compiled for grilex to map at once",
     grilex_cli::RunCompile},
    {"serve", "", "A page and a JSON API on http://127.0.0.1:8471/", grilex_cli::RunServe},
    {"best", "", "The highest-scoring boards of a shape, and the proof for small ones",
     grilex_cli::RunBest},
};

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.emplace_back(command.name);
  names.emplace_back("help");
  return names;
}

void writeUsage(std::ostream& out) {
  using grilex_cli::TwoColumns;
  using grilex_cli::Wrapped;
  const std::size_t width = grilex_cli::HelpWidth();
  out << Wrapped("grilex finds every word hidden in a board of letter cells.", width, 0, 0)
      << "\nUsage: " << Wrapped("grilex [COMMAND] [OPTIONS] [ARGUMENTS]", width, 11, 7)
      << "\nCommands:\n";
  std::vector<std::pair<std::string, std::string>> commands;
  for (const Command& command : kCommands) {
    commands.emplace_back(
        std::string(command.name) + (*command.arguments != '\0' ? " " : "") + command.arguments,
        command.summary);
  }
  commands.emplace_back("help [COMMAND]", "This help, or the options of COMMAND");
  out << TwoColumns(commands, width);

  // The options most commands take, with the texts they give in each one's
  // help.
  CLI::App common;
  grilex_cli::DictionaryOptions dictionary;
  grilex_cli::BoardOptions board;
  grilex_cli::AddDictionaryOptions(common, dictionary);
  grilex_cli::AddBoardOptions(common, board);
  common.set_help_flag("-h,--help", "Show this help, or after a command its options");
  common.set_version_flag("--version", std::string(), "Show the version of grilex");
  out << "\nCommon options:\n" << TwoColumns(grilex_cli::OptionRows(common), width) << '\n';
  out << Wrapped(
             "BOARD is the cells row by row: one letter per cell (auconlniosaemaie), or cells "
             "separated by spaces or commas (\"qu a c o n l n i ...\"), rows optionally "
             "separated by / (auco/nlni/osae/maie); \".\" is a blocked cell. A square size "
             "comes from the cell count; --size RxC gives any other.",
             width, 0, 0)
      << "\nExamples:\n";
  const char* const examples[][2] = {
      {"Every word on a 4x4 board, by length, with points:", "grilex auconlniosaemaie"},
      {"Whether the words a player found count:", "grilex check auco/nlni/osae/maie salon mosaic"},
      {"The words and points of 100 random boards:", "grilex random --count 100 | grilex batch"},
  };
  for (const auto& example : examples) {
    out << "  " << Wrapped(example[0], width, 2, 2) << "    " << example[1] << '\n';
  }
}

int writeHelp() {
  writeUsage(std::cout);
  std::cout.flush();
  return std::cout ? grilex_cli::STATUS_OK : grilex_cli::STATUS_FAILED;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    writeUsage(std::cerr);
    return grilex_cli::STATUS_USAGE;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") return writeHelp();
  if (first == "help") {
    const std::string topic = argc > 2 ? argv[2] : "";
    if (argc == 2 || topic == "--help" || topic == "-h" || topic == "help") return writeHelp();
    for (const Command& command : kCommands) {
      if (argv[2] == std::string(command.name)) {
        char help[] = "--help";
        char* arguments[] = {argv[2], help, nullptr};
        return command.run(2, arguments);
      }
    }
    std::cerr << "grilex: "
              << grilex_cli::NotACommand(argv[2], grilex_cli::NearestName(argv[2], commandNames()))
              << '\n';
    return grilex_cli::STATUS_USAGE;
  }
  if (first == "--version") {
    std::cout << grilex_cli::VersionLine() << std::endl;
    return std::cout ? grilex_cli::STATUS_OK : grilex_cli::STATUS_FAILED;
  }
  for (const Command& command : kCommands) {
    if (first == command.name) return command.run(argc - 1, argv + 1);
  }
  const std::string nearest = first.empty() || first[0] == '-'
                                  ? std::string()
                                  : grilex_cli::NearestName(first, commandNames());
  return grilex_cli::RunDefault(argc, argv, nearest);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    // Only the help and the choice of command get here: each command
    // reports its own failures.
    std::cerr << "grilex: " << error.what() << '\n';
    return grilex_cli::STATUS_FAILED;
  }
}

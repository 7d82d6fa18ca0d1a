// grilex: finds every word hidden in a board a person brings. The first
// argument names a subcommand; anything else is a board to solve.
//
// Exit status: 0 on success; 1 when the dictionary or standard input cannot
// be read, the dictionary holds an invalid word, an output cannot be written
// or anything else fails; 2 for bad options, a bad board or a word to check
// longer than any board can hold. Tested by tests/grilex_cli_test.cpp and
// tests/grilex_hostile_test.cpp.
#include <cstring>
#include <iostream>

#include "grilex_cli.h"

namespace {

struct Command {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"solve", "solve BOARD [OPTIONS]       every word on the board, with points",
     grilex_cli::RunSolve},
    {"check", "check BOARD [WORD...]       whether the words a player claims count",
     grilex_cli::RunCheck},
    {"batch", "batch [FILE] [OPTIONS]      many boards, one per line, on all cores",
     grilex_cli::RunBatch},
    {"random", "random [OPTIONS]            random boards with the dictionary's letter frequencies",
     grilex_cli::RunRandom},
    {"compile", "compile LIST -o FILE        a word list compiled for grilex to map at once",
     grilex_cli::RunCompile},
    {"best", "best [OPTIONS]              the highest-scoring boards of a shape, and their proof",
     grilex_cli::RunBest},
};

void writeUsage(std::ostream& out) {
  out << "grilex: finds every word hidden in a board of letter cells\n\n"
         "Usage:\n"
         "  grilex BOARD [OPTIONS]             the same as grilex solve\n";
  for (const Command& command : kCommands) out << "  grilex " << command.usage << '\n';
  out << "  grilex COMMAND --help              the options of a command\n"
         "  grilex --version\n\n"
         "BOARD is the cells row by row: one letter per cell (auconlniosaemaie),\n"
         "or cells separated by spaces or commas (\"qu a c o n l n i ...\"), rows\n"
         "optionally separated by / (auco/nlni/osae/maie); \".\" is a blocked cell.\n"
         "A square size comes from the cell count; --size RxC gives any other.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc < 2) {
    writeUsage(std::cerr);
    return grilex_cli::STATUS_USAGE;
  }
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
      std::strcmp(first, "help") == 0) {
    writeUsage(std::cout);
    std::cout.flush();
    return std::cout ? grilex_cli::STATUS_OK : grilex_cli::STATUS_FAILED;
  }
  if (std::strcmp(first, "--version") == 0) {
    std::cout << grilex_cli::VersionLine() << std::endl;
    return std::cout ? grilex_cli::STATUS_OK : grilex_cli::STATUS_FAILED;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(first, command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  return grilex_cli::RunSolve(argc, argv);
}

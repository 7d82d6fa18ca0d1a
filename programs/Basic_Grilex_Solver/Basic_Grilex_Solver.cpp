// Solves the built-in board with the words of "dictionary.txt": prints the
// word count, asks whether to show the board with each word, writes the
// report to the console and to "solve_output_basic.txt", and saves the words
// found to "solve_dictionary.txt".
//
// Exit status: 0 on success; 1 when the dictionary cannot be read or it or
// the board holds an invalid character, when an output cannot be written, or
// when memory runs out. Tested by tests/basic_solver_test.cpp and
// tests/hostile_test.cpp.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>

#include "Messages.h"
#include "grilex/Dictionary.h"
#include "grilex/FileReplacement.h"
#include "grilex/Grilex.h"

// Fills `board` with the built-in layout.
void HardCodedBoard(BoardGrid& board);
// Fills `board` from standard input, prompting row by row; tokens are stored
// as typed, and cells left unread at end of input keep their contents.
void GetBoard(BoardGrid& board);

namespace {

const char* const kProgram = "Basic_Grilex_Solver";
const char* const kDictionaryFile = "dictionary.txt";
const char* const kReportFile = "solve_output_basic.txt";
const char* const kFoundFile = "solve_dictionary.txt";

// The word of an error while loading; a word the loader cut short says so.
std::string quotedWord(const DictionaryError& error) {
  return grilex::Quoted(error.word, error.word.size(), !error.wordCut);
}

// Reads the answer line and says whether it is exactly "y". Only two bytes
// are kept: the rest of the line is read and dropped, so that a line typed at
// a terminal is taken whole rather than left for the shell, but no more
// than a terminal's line could hold, so that an endless line (/dev/zero,
// say) cannot hold up the run.
bool answerIsY() {
  constexpr int kMostRead = 1 << 16;
  std::streambuf* const in = std::cin.rdbuf();
  std::string kept;
  for (int i = 0; i < kMostRead; ++i) {
    const int c = in->sbumpc();
    if (c == std::char_traits<char>::eof() || c == '\n') break;
    if (kept.size() < 2) kept += static_cast<char>(c);
  }
  return kept == "y";
}

// Loading a file that cannot be read finds no words and goes on; this says
// why, so that a run in the wrong folder is not a silent mystery.
void warnIfUnreadable(const char* fileName) {
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) {
    std::cerr << kProgram << ": warning: " << fileName << " is a directory; no words loaded"
              << std::endl;
    return;
  }
  errno = 0;
  const std::ifstream probe(fileName);
  if (!probe.is_open()) {
    std::cerr << kProgram << ": warning: cannot open " << fileName;
    if (errno != 0) std::cerr << ": " << std::strerror(errno);
    std::cerr << "; no words loaded" << std::endl;
  }
}

// Where a search stopped on an invalid character: the first cell, row by row,
// that holds one.
void reportInvalidCell(const BoardGrid& board) {
  for (int row = 0; row < BOARD_SIZE; ++row) {
    for (int col = 0; col < BOARD_SIZE; ++col) {
      for (const char c : board[row][col]) {
        if (c < 'a' || c > 'z') {
          std::cerr << kProgram << ": Invalid character in board cell (" << row << ", " << col
                    << ") " << grilex::Quoted(board[row][col]) << std::endl;
          return;
        }
      }
    }
  }
  std::cerr << kProgram << ": Invalid character on the board" << std::endl;
}

int run() {
  warnIfUnreadable(kDictionaryFile);
  Grilex solver;  // loads "dictionary.txt"; see main for the errors
  BoardGrid board;
  HardCodedBoard(board);
  std::cout << solver.GetDictionary().WordCount() << " words loaded." << std::endl << std::endl;
  solver.SetBoard(board);

  std::cout << "Show board? (y/n):  " << std::flush;
  const bool showBoard = answerIsY();
  std::cout << std::endl;

  try {
    solver.SolveBoard(showBoard, std::cout);
  } catch (const DictionaryError&) {
    reportInvalidCell(board);
    return 1;
  }

  int status = 0;
  grilex::FileReplacement report(kReportFile);
  solver.SolveBoard(showBoard, report.Stream());
  if (!report.Commit()) {
    std::cerr << kProgram << ": cannot write " << kReportFile << std::endl;
    status = 1;
  }
  if (!solver.WordsFound().SaveDictionaryFile(kFoundFile)) {
    std::cerr << kProgram << ": cannot write " << kFoundFile << std::endl;
    status = 1;
  }
  if (!std::cout.flush()) {
    std::cerr << kProgram << ": cannot write standard output" << std::endl;
    status = 1;
  }
  return status;
}

}  // namespace

void HardCodedBoard(BoardGrid& board) {
  board = {
      {{"a", "u", "c", "o"}, {"n", "l", "n", "i"}, {"o", "s", "a", "e"}, {"m", "a", "i", "e"}}};
}

void GetBoard(BoardGrid& board) {
  std::cout << "Enter Board" << std::endl;
  std::cout << "-----------" << std::endl;
  for (int row = 0; row < BOARD_SIZE; ++row) {
    std::cout << "Row " << row << ": " << std::flush;
    for (int col = 0; col < BOARD_SIZE; ++col) std::cin >> board[row][col];
  }
  std::cout << std::endl;
}

int main() {
#ifdef SIGPIPE
  // A closed pipe on standard output is then a failed write like any other:
  // the run goes on to save both files and says so at the end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    return run();
  } catch (const DictionaryError& error) {
    std::cerr << kProgram << ": " << grilex::FileLine(error.fileName, error.line) << ": "
              << error.message << " in word " << quotedWord(error) << std::endl;
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": out of memory" << std::endl;
  } catch (const std::length_error&) {
    std::cerr << kProgram << ": out of memory" << std::endl;
  } catch (const std::system_error& error) {
    // Only the loader throws one: the dictionary opened but could not be read.
    std::cerr << kProgram << ": cannot read " << kDictionaryFile << ": " << error.code().message()
              << std::endl;
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << std::endl;
  }
  return 1;
}

// Reads arbitrary text as a board, with --qu and --size drawn from the
// input, and checks that every board read is written in a notation that
// reads back to the same board, within the longest board text, and that
// typing its cells one by one gives it again; every cell of a board read holds
// letters or is blocked. No text may fail other than with CliError.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "grilex/Engine.h"
#include "grilex_cli.h"

namespace {

using grilex_cli::BoardOptions;
using grilex_cli::CliError;

bool sameBoard(const grilex::Board& a, const grilex::Board& b) {
  return a.Rows() == b.Rows() && a.Cols() == b.Cols() && a.Cells() == b.Cells() &&
         a.BlockedCells() == b.BlockedCells();
}

// Every cell holds letters or is blocked: no text gives an empty cell that
// paths pass through.
bool lettersOrBlocked(const grilex::Board& board) {
  for (int cell = 0; cell < board.CellCount(); ++cell) {
    if (board.Cell(cell).empty() != board.Blocked(cell)) return false;
  }
  return true;
}

// The board typed for -i: a line per row, its cells separated by spaces,
// "." for a blocked one.
grilex::Board typedBack(const grilex::Board& board, BoardOptions options) {
  std::string typed;
  for (int cell = 0; cell < board.CellCount(); ++cell) {
    typed += (board.Blocked(cell) ? "." : board.Cell(cell)) +
             ((cell + 1) % board.Cols() == 0 ? "\n" : " ");
  }
  options.size = std::to_string(board.Rows()) + "x" + std::to_string(board.Cols());
  grilex_cli::ResolveSize(options);
  std::stringbuf in(typed);
  grilex_cli::TokenReader reader(in);
  std::ostringstream prompts;
  return grilex_cli::ReadBoard(reader, prompts, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > std::size_t{1} << 16) return 0;
  // The first byte: bit 0 --qu, bit 1 a --size from the second byte, rows
  // in its high half and columns in its low, each 0 to 8.
  BoardOptions options;
  options.qu = (data[0] & 1) != 0;
  std::size_t used = 1;
  if ((data[0] & 2) != 0 && size >= 2) {
    options.size = std::to_string((data[1] >> 4) % 9) + "x" + std::to_string((data[1] & 15) % 9);
    used = 2;
  }
  const std::string text(reinterpret_cast<const char*>(data + used), size - used);
  try {
    grilex_cli::ResolveSize(options);
  } catch (const CliError& error) {
    FUZZ_CHECK(error.status == grilex_cli::STATUS_USAGE);
    return 0;
  }

  // The same text typed in for -i: only CliError may end it.
  {
    std::stringbuf in(text);
    grilex_cli::TokenReader reader(in);
    std::ostringstream prompts;
    try {
      FUZZ_CHECK(lettersOrBlocked(grilex_cli::ReadBoard(reader, prompts, options)));
    } catch (const CliError& error) {
      FUZZ_CHECK(!error.message.empty());
    }
  }

  std::optional<grilex::Board> parsed;
  try {
    parsed.emplace(grilex_cli::ParseBoard(text, options));
  } catch (const CliError& error) {
    FUZZ_CHECK(error.status == grilex_cli::STATUS_USAGE);
    FUZZ_CHECK(error.message.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(text.size() <= grilex_cli::MAX_BOARD_TEXT);
  const grilex::Board& board = *parsed;
  FUZZ_CHECK(lettersOrBlocked(board));

  const std::string notation = grilex_cli::BoardNotation(board);
  FUZZ_CHECK(notation.size() <= grilex_cli::MAX_BOARD_TEXT);
  try {
    FUZZ_CHECK(sameBoard(grilex_cli::ParseBoard(notation, options), board));
    FUZZ_CHECK(sameBoard(typedBack(board, options), board));
  } catch (const CliError& error) {
    std::fprintf(stderr, "notation \"%s\" does not read back: %s\n", notation.c_str(),
                 error.message.c_str());
    std::abort();
  }
  return 0;
}

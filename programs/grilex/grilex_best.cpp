// grilex best: the boards of a shape that hold the most points, found by a
// local search on all cores, and the proof by branch and bound that no
// board holds more, whole or in shards that a merge puts together.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BestSearch.h"
#include "Messages.h"
#include "Progress.h"
#include "grilex/Engine.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

namespace best = grilex::best;

// The first field of a proof's result line, with the version of its format.
constexpr const char* kResultTag = "grilex-best-proof-1";
// The longest line a result file may hold: a few hundred bytes of fields
// and the list of classes left, a few thousand at most.
constexpr std::size_t kMaxResultLine = 1 << 20;
// Without a bound of its own, the search that seeds a proof stops when its
// best has not improved for this many boards in each thread.
constexpr std::uint64_t kSeedStableBoards = 100000;
// Without --seconds, a proof stops after an hour.
constexpr double kProveSeconds = 3600;
// Without a bound at all, the search stops after this many seconds.
constexpr double kSearchSeconds = 10;

// Draws a line over and over on standard error when it is a terminal that
// can take it.
class StatusLine {
 public:
  // Decides once whether status is drawn at all. An unset TERM counts like "dumb", and the null
  // test has to come first because strcmp must not be given a null pointer.
  StatusLine() {
    const char* term = std::getenv("TERM");
    on = grilex::IsTerminal(2) && term != nullptr && std::strcmp(term, "dumb") != 0;
  }
  // The text ends without a newline and the next call returns to column 0 and erases to the end of
  // the line, so a shorter text leaves no tail of a longer one.
  void Show(const std::string& text) {
    if (!on) return;
    std::cerr << "\r\x1b[K" << text << std::flush;
    drawn = true;
  }
  // Has to run before other output goes to the terminal, or that output would continue on the
  // status text. With nothing drawn it writes nothing, so a second call does no harm.
  void Clear() {
    if (on && drawn) std::cerr << "\r\x1b[K" << std::flush;
    drawn = false;
  }

 private:
  bool on = false;
  bool drawn = false;
};

// The buffer bounds the result: anything longer than 63 characters is cut by snprintf, not written
// past the end.
std::string fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Takes a share from 0 to 1, so 0.5 gives "50.00%". Rounding can turn 0.99999 into "100.00%",
// which is why completeness is decided from the classes left and not from this figure.
std::string percent(double share) { return fixed(100 * share, 2) + "%"; }

// Zero-padded to 16 digits, so equal fingerprints give equal text; resuming and merging compare
// them as strings.
std::string hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Each byte of a board is an index into trie.Letters(), not a character. boardLetters goes the
// other way, from text to indices.
std::string notation(const best::WordTrie& trie, const best::Shape& shape,
                     const best::Letters& board) {
  std::vector<std::string> cells;
  for (const std::uint8_t slot : board) cells.push_back(trie.Letters()[slot]);
  return BoardNotation(grilex::Board(shape.rows, shape.cols, std::move(cells)));
}

std::string classCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " class" : " classes");
}

std::string sizeText(const BoardShape& shape) {
  return std::to_string(shape.rows) + "x" + std::to_string(shape.cols);
}

// A shard "K/N" with 1 <= K <= N.
struct Shard {
  // The default 1/1 is the whole proof: any hash modulo 1 is 0, which equals index - 1, so inShard
  // accepts every class.
  std::size_t index = 1;
  std::size_t count = 1;
};

// Accepts digits only, so signs, spaces and empty text fail. The limit of 18 digits keeps the
// value below 10^18, which fits a signed 64-bit number too, so the multiplication cannot overflow
// there. On failure `value` may already have been changed.
bool parseWhole(const std::string& text, std::size_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// "2/4" gives index 2 and count 4, while "0/4", "5/4" and "1/0" fail the range tests. In "1/2/3"
// the part after the first slash is "2/3", which parseWhole refuses. `shard` may be partly written
// when the result is false.
bool parseShard(const std::string& text, Shard& shard) {
  const std::size_t slash = text.find('/');
  return slash != std::string::npos && parseWhole(text.substr(0, slash), shard.index) &&
         parseWhole(text.substr(slash + 1), shard.count) && shard.count >= 1 && shard.index >= 1 &&
         shard.index <= shard.count;
}

// Whether top class `index` falls to `shard`. The classes are dealt out
// by a hash of their number rather than in turn, because in turn the
// letters of a cell go by the same step and the shards that get the
// vowels, whose classes take longest, get all of them.
bool inShard(std::size_t index, const Shard& shard) {
  // The product wraps modulo 2^64 and its upper half picks the shard. With 4 shards, class 0 has
  // the upper half 0x9E3779B9, which leaves 1 modulo 4 and so falls to shard 2/4; class 1 has
  // 0x3C6EF372, which leaves 2, and falls to 3/4. The formula is in effect part of the result
  // format: changing it would deal classes differently from the runs that wrote existing lines.
  const std::uint64_t mixed = (static_cast<std::uint64_t>(index) + 1) * 0x9E3779B97F4A7C15ULL;
  return (mixed >> 32) % shard.count == shard.index - 1;
}

// One line of a proof's results: tab-separated NAME=VALUE fields after the
// tag.
struct ResultLine {
  // The values as text, just as read. runMerge compares them and writes the board and words back
  // out without parsing them.
  std::map<std::string, std::string> fields;
  Shard shard;
  // The part of this shard's own boards that is excluded. Multiplied by `share`, the shard's part
  // of all boards, it gives the part of the whole space.
  double excluded = 0;
  double share = 0;
  long long points = 0;
  bool complete = false;
  // Numbers of classes still open, as indices into the list that TopClasses returns. parseResult
  // lets a line through only if this is empty exactly when `complete` is true.
  std::vector<std::size_t> left;
};

// Every name here must be on a line for parseResult to accept it, and the later at() calls rely on
// that. runProve has to write each of them.
const char* const kResultFields[] = {"size",    "min",      "list",     "letters", "shard",
                                     "classes", "complete", "excluded", "share",   "points",
                                     "words",   "board",    "left"};

// Parses a result line; throws CliError naming `where` when it is not one.
ResultLine parseResult(const std::string& line, const std::string& where) {
  // Builds the error and leaves the throwing to the caller, so each check below shows its own
  // throw.
  const auto bad = [&where](const std::string& why) {
    return CliError{STATUS_USAGE, where + ": " + why};
  };
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) parts.push_back(part);
  // The whole tag must match, version included, so a line of another format version is refused
  // before its fields are read.
  if (parts.empty() || parts[0] != kResultTag) {
    throw bad(std::string("not a result line of grilex best --prove (it starts with ") +
              kResultTag + ")");
  }
  ResultLine result;
  // Starts after the tag, but the message counts the tag as field 1, hence i + 1.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t equals = parts[i].find('=');
    if (equals == std::string::npos) throw bad("field " + std::to_string(i + 1) + " has no =");
    // Splits at the first =, so a value may hold more of them. A name that comes twice keeps its
    // last value, and names not in kResultFields are kept but not asked for.
    result.fields[parts[i].substr(0, equals)] = parts[i].substr(equals + 1);
  }
  for (const char* name : kResultFields) {
    if (result.fields.count(name) == 0) throw bad(std::string("no field ") + name);
  }
  const auto& f = result.fields;
  if (!parseShard(f.at("shard"), result.shard)) {
    throw bad("shard " + grilex::Escaped(f.at("shard")) + " is not K/N");
  }
  // strtod reports a range error only through errno and never resets it, so errno is cleared
  // first. The test of *end refuses trailing text, and the range test is written as a negation so
  // that NaN, which fails every comparison, is refused as well.
  char* end = nullptr;
  errno = 0;
  result.excluded = std::strtod(f.at("excluded").c_str(), &end);
  if (errno != 0 || *end != '\0' || !(result.excluded >= 0 && result.excluded <= 1)) {
    throw bad("excluded " + grilex::Escaped(f.at("excluded")) + " is not a share from 0 to 1");
  }
  // errno needs no second reset, since any value but 0 has already thrown above.
  result.share = std::strtod(f.at("share").c_str(), &end);
  if (errno != 0 || *end != '\0' || !(result.share >= 0 && result.share <= 1)) {
    throw bad("share " + grilex::Escaped(f.at("share")) + " is not a share from 0 to 1");
  }
  // Read as an unsigned whole number, which rules out negative points; parseWhole's limit of 18
  // digits makes the cast to long long below lossless.
  std::size_t points = 0;
  if (!parseWhole(f.at("points"), points)) {
    throw bad("points " + grilex::Escaped(f.at("points")) + " is not a whole number");
  }
  result.points = static_cast<long long>(points);
  if (f.at("complete") != "yes" && f.at("complete") != "no") {
    throw bad("complete " + grilex::Escaped(f.at("complete")) + " is neither yes nor no");
  }
  result.complete = f.at("complete") == "yes";
  // A lone "-" stands for no classes left; otherwise "3,17,42" becomes the three indices 3, 17 and
  // 42. Whether they exist and belong to the shard is checked in runProve, which has the list of
  // classes.
  if (f.at("left") != "-") {
    std::istringstream list(f.at("left"));
    std::string item;
    while (std::getline(list, item, ',')) {
      std::size_t index = 0;
      if (!parseWhole(item, index)) throw bad("left " + grilex::Escaped(item) + " is not a class");
      result.left.push_back(index);
    }
  }
  std::size_t classes = 0;
  // Keeps the rule that runProve applies to --shard: no more shards than classes. The shard text
  // needs no escaping in the message because parseShard has let through only digits and one slash.
  if (!parseWhole(f.at("classes"), classes) || result.shard.count > classes) {
    throw bad("shard " + f.at("shard") + " is not one of " + grilex::Escaped(f.at("classes")) +
              " classes split into shards");
  }
  // Refuses both contradictions: complete=yes with classes listed, and complete=no with none,
  // which would leave a resumed run nothing to do.
  if (result.complete != result.left.empty()) {
    throw bad("complete=" + f.at("complete") + " does not agree with the classes left");
  }
  return result;
}

// Reads the next line of `in` into `line`, keeping no more than
// kMaxResultLine bytes of it; false at the end. Throws CliError naming
// `where` for a longer line.
bool readLine(std::istream& in, std::string& line, const std::string& where) {
  line.clear();
  // `c` is an int so that the byte 0xFF stays distinct from the end of the stream. The newline is
  // tested before the length, so a line of exactly kMaxResultLine bytes still passes.
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') return true;
    if (line.size() == kMaxResultLine) {
      throw CliError{STATUS_USAGE, where + ": a line is longer than any result line"};
    }
    line += static_cast<char>(c);
  }
  // A last line without a newline still counts. An empty line in the middle returns true above
  // with `line` empty, so callers have to skip blank lines themselves.
  return !line.empty();
}

std::ifstream openResults(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw CliError{STATUS_FAILED,
                   "cannot read " + grilex::Escaped(file) + ": " + std::strerror(errno)};
  }
  return in;
}

// The carriage return is in the set so that an empty line with a CRLF ending counts as blank.
bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The first line of `file` that is not blank, for --resume.
std::string readResultFile(const std::string& file) {
  std::ifstream in = openResults(file);
  std::string line;
  while (readLine(in, line, grilex::Escaped(file))) {
    // Reading stops here, so any further result lines in the file are ignored by --resume.
    if (!blank(line)) return line;
  }
  throw CliError{STATUS_USAGE, grilex::Escaped(file) + ": holds no result line"};
}

struct Options {
  BoardShape shape;
  int minLength = 3;
  std::size_t jobs = 1;
  best::LocalOptions local;
  // Kept apart from local.seconds because its meaning depends on the mode: with --prove it limits
  // the proof and not the search that seeds it. It counts only when secondsGiven is true.
  double seconds = 0;
  bool secondsGiven = false;
  // True when --until-stable or --boards was given. It keeps the default bounds of both the plain
  // search and the seeding search from being applied on top.
  bool stopGiven = false;
  Shard shard;
  std::string resume;
};

void runSearch(const best::WordTrie& trie, const best::Shape& shape, const Options& options) {
  StatusLine status;
  const best::LocalResult result = best::LocalSearch(
      trie, shape, options.local, [&status](int points, std::uint64_t boards, double seconds) {
        status.Show("best " + std::to_string(points) + " points, " +
                    Plural(static_cast<long long>(boards), "board") + ", " +
                    std::to_string(
                        std::llround(static_cast<double>(boards) / (seconds > 0 ? seconds : 1))) +
                    " boards/s");
      });
  status.Clear();
  // A search cut off by the step limit is an error as a whole: it throws before any board is
  // written, so standard output stays empty.
  if (result.stopped) {
    throw CliError{STATUS_FAILED, "the search of board " +
                                      notation(trie, shape, result.stoppedBoard) + " " +
                                      StoppedAfter(options.local.maxSteps)};
  }
  // Only the boards go to standard output. The count and the speed go to standard error, so that
  // the output can be piped on as it is.
  for (const best::Found& found : result.best) {
    std::cout << notation(trie, shape, found.board) << '\t' << found.words << '\t' << found.points
              << '\n';
  }
  std::cerr << "grilex: " << Plural(static_cast<long long>(result.boardsTried), "board")
            << " tried in " << fixed(result.seconds, 3) << " seconds ("
            << std::llround(static_cast<double>(result.boardsTried) /
                            (result.seconds > 0 ? result.seconds : 1))
            << " boards/s on " << Plural(static_cast<long long>(options.jobs), "thread") << ")\n";
}

// Turns a board's text into indices into trie.Letters(), the form that the scorer and the proof
// work on. `where` only names the source of the text in the error.
best::Letters boardLetters(const std::string& text, const BoardShape& shape,
                           const best::WordTrie& trie, const std::string& where) {
  BoardOptions boardOptions;
  boardOptions.shape = shape;
  boardOptions.size = sizeText(shape);
  const grilex::Board board = ParseBoard(text, boardOptions);
  best::Letters letters;
  for (const std::string& cell : board.Cells()) {
    const auto& alphabet = trie.Letters();
    const auto found = std::find(alphabet.begin(), alphabet.end(), cell);
    // A letter outside the list's alphabet has no index, so such a board cannot be represented and
    // is refused.
    if (found == alphabet.end()) {
      throw CliError{STATUS_USAGE, where + ": the board's cell " + grilex::Escaped(cell) +
                                       " is no letter of the word list"};
    }
    letters.push_back(static_cast<std::uint8_t>(found - alphabet.begin()));
  }
  return letters;
}

// Settles which classes to search and which board is the best known, either from a result line or
// from a fresh search, then runs the proof and writes a new result line. A line from a resumed run
// has the same form, so it can be resumed or merged in turn.
void runProve(const best::WordTrie& trie, const best::Shape& shape, const Options& options) {
  // The position in this list is a class's number in inShard and in the `left` field, so a change
  // to the order would give the numbers on existing lines another meaning.
  const std::vector<best::TopClass> top = best::TopClasses(shape, trie.LetterCount());
  // Sizes are added as floating point because the counts outgrow integers: a 4x4 board over 26
  // letters has 26^16, about 4.4e22, fillings, more than 64 bits hold.
  double allBoards = 0;
  for (const best::TopClass& c : top) allBoards += c.size;
  best::ProveOptions prove;
  prove.jobs = static_cast<int>(options.jobs);
  prove.seconds = options.secondsGiven ? options.seconds : kProveSeconds;
  prove.maxSteps = options.local.maxSteps;
  Shard shard = options.shard;
  const std::string size = sizeText(options.shape);
  // Only --shard can fail here in practice. On --resume the shard comes from the line later, and
  // parseResult has already held its count against the number of classes.
  if (shard.count > top.size()) {
    throw CliError{STATUS_USAGE, "--shard " + std::to_string(shard.index) + "/" +
                                     std::to_string(shard.count) + ": a " + size + " proof has " +
                                     classCount(top.size()) + " to deal out to shards"};
  }
  // The proof discards classes whose bound is no more than these points, so they must be what a
  // real board scores: a figure set too high would discard classes that hold better boards.
  best::Found known;
  std::vector<std::size_t> classes;
  if (!options.resume.empty()) {
    const std::string where = grilex::Escaped(options.resume);
    const ResultLine line = parseResult(readResultFile(options.resume), where);
    const auto& f = line.fields;
    // Class numbers and the best score carry over only if all of these agree. The list is compared
    // by fingerprint, so the same words under another file name are accepted if their fingerprint
    // agrees.
    const std::string expected[][2] = {{"size", size},
                                       {"min", std::to_string(options.minLength)},
                                       {"list", hex(trie.Fingerprint())},
                                       {"letters", std::to_string(trie.LetterCount())},
                                       {"classes", std::to_string(top.size())}};
    for (const auto& pair : expected) {
      if (f.at(pair[0]) != pair[1]) {
        throw CliError{STATUS_USAGE, where + ": its " + pair[0] + " is " +
                                         grilex::Escaped(f.at(pair[0])) + ", this run's " +
                                         pair[1] + " (the same word list, -m and --size)"};
      }
    }
    shard = line.shard;
    for (const std::size_t index : line.left) {
      // An index past the end would read outside `top` below, and a class of another shard would
      // be subtracted from a total that never included it.
      if (index >= top.size() || !inShard(index, shard)) {
        throw CliError{STATUS_USAGE, where + ": class " + std::to_string(index) +
                                         " is not one of shard " + f.at("shard")};
      }
    }
    // Only these are searched again. The shard's other classes count as settled by the earlier run
    // and go into `before`.
    classes = line.left;
    // The line's board, scored again, is the best known: a line whose
    // figures it does not bear out proves nothing.
    known.board = boardLetters(f.at("board"), options.shape, trie, where);
    best::Scorer scorer(trie, shape, options.local.maxSteps);
    const best::Score score = scorer.Evaluate(known.board);
    // A stopped evaluation has not seen the whole board, so its score is refused even if the
    // figure happens to agree.
    if (score.stopped || score.points != line.points) {
      throw CliError{STATUS_USAGE, where + ": board " + f.at("board") + " holds " +
                                       std::to_string(score.points) + " points, not " +
                                       f.at("points")};
    }
    known.board = best::Canonical(shape, known.board);
    known.points = score.points;
    known.words = score.words;
  } else {
    for (std::size_t i = 0; i < top.size(); ++i) {
      if (inShard(i, shard)) classes.push_back(i);
    }
    // A copy, so that the changes for seeding leave the caller's options alone.
    best::LocalOptions local = options.local;
    if (!options.stopGiven) local.untilStable = kSeedStableBoards;
    // No time limit here: --seconds belongs to the proof, and the seeding search ends by its count
    // of boards. Only the best board is needed, so --top has no effect on a proof.
    local.seconds = 0;
    local.top = 1;
    StatusLine status;
    const best::LocalResult seeded =
        best::LocalSearch(trie, shape, local, [&status](int points, std::uint64_t boards, double) {
          status.Show("searching: best " + std::to_string(points) + " points, " +
                      Plural(static_cast<long long>(boards), "board"));
        });
    status.Clear();
    if (seeded.stopped) {
      throw CliError{STATUS_FAILED, "the search of board " +
                                        notation(trie, shape, seeded.stoppedBoard) + " " +
                                        StoppedAfter(options.local.maxSteps)};
    }
    known = seeded.best.front();
  }
  prove.classes = classes;
  // Covers all classes of the shard, also those settled in earlier runs, so that the excluded
  // share keeps the same base across resumes.
  double shardBoards = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (inShard(i, shard)) shardBoards += top[i].size;
  }
  // The boards settled before this run. If a shard of 100 boards has classes of 30 left, this is
  // 70, and excluding 15 more gives 85 of 100. In a fresh run all classes are still to do, so it
  // comes to about 0.
  double before = shardBoards;
  for (const std::size_t index : classes) before -= top[index].size;

  StatusLine status;
  const best::ProveResult result =
      best::Prove(trie, shape, known, prove, [&](int points, double excluded, std::size_t settled) {
        status.Show("proving: best " + std::to_string(points) + " points, " +
                    percent(shardBoards > 0 ? (before + excluded) / shardBoards : 1) +
                    " excluded, " + std::to_string(settled) + " of " + classCount(classes.size()) +
                    " settled");
      });
  status.Clear();
  // Running into the step limit ends the command without a result line, unlike running out of
  // time, which leaves a line to resume from.
  if (result.stopped) {
    throw CliError{STATUS_FAILED, "the search of board " +
                                      notation(trie, shape, result.stoppedBoard) + " " +
                                      StoppedAfter(options.local.maxSteps)};
  }
  // An empty list of classes left is the only sign of completeness. A complete shard is then
  // written as exactly 1, free of rounding in the sums.
  const bool complete = result.left.empty();
  double excluded = 1;
  if (!complete && shardBoards > 0) {
    // Capped because rounding in the sums could pass 1, and parseResult refuses a share above 1.
    excluded = std::min(1.0, (before + result.excluded) / shardBoards);
  }
  // The dash keeps the field from being empty and is what parseResult reads as no classes left.
  std::string left = "-";
  if (!complete) {
    left.clear();
    for (const std::size_t index : result.left) {
      if (!left.empty()) left += ',';
      left += std::to_string(index);
    }
  }
  const std::string shardText = std::to_string(shard.index) + "/" + std::to_string(shard.count);
  const std::string board = notation(trie, shape, result.best.board);
  // The names must match kResultFields. This line alone goes to standard output, so redirecting it
  // gives a file that --resume and --merge can read; the wording for people follows on standard
  // error.
  std::cout << kResultTag << "\tsize=" << size << "\tmin=" << options.minLength
            << "\tlist=" << hex(trie.Fingerprint()) << "\tletters=" << trie.LetterCount()
            << "\tshard=" << shardText << "\tclasses=" << top.size()
            << "\tcomplete=" << (complete ? "yes" : "no") << "\texcluded=" << fixed(excluded, 9)
            << "\tshare=" << fixed(allBoards > 0 ? shardBoards / allBoards : 1, 9)
            << "\tpoints=" << result.best.points << "\twords=" << result.best.words
            << "\tboard=" << board << "\tleft=" << left << '\n';
  // The claim names the shard when there are several, because a complete shard says nothing about
  // the boards of the others.
  if (complete) {
    std::cerr << "grilex: proved: no " << size << " board"
              << (shard.count > 1 ? " of shard " + shardText : std::string())
              << " scores more than " << result.best.points << " points (" << board << ")\n";
  } else {
    std::cerr << "grilex: not proved in " << fixed(prove.seconds, 0)
              << " seconds: " << percent(excluded) << " of "
              << (shard.count > 1 ? "shard " + shardText : size) << " excluded, "
              << classCount(result.left.size())
              << " left (the line's left field; --resume FILE goes on with them)\n";
  }
}

// Reads every line first, keeping one per shard and the best board of all, and only then judges
// whether the shards cover the whole space.
void runMerge(const std::vector<std::string>& files) {
  if (files.empty()) throw CliError{STATUS_USAGE, "--merge needs the result files of the shards"};
  std::map<std::size_t, ResultLine> shards;
  // Holds the fields of the first line read, against which the others are compared. Being empty
  // also marks that no line has been read yet, since an accepted line always has fields.
  std::map<std::string, std::string> first;
  std::string firstWhere;
  std::size_t count = 0;
  ResultLine best;
  bool any = false;
  for (const std::string& file : files) {
    std::ifstream in = openResults(file);
    std::string line;
    // Blank lines are counted too, so the number in a message is the line's real place in the
    // file.
    for (long long number = 1;; ++number) {
      const std::string where = grilex::Escaped(file) + ":" + std::to_string(number);
      if (!readLine(in, line, where)) break;
      if (blank(line)) continue;
      ResultLine result = parseResult(line, where);
      if (first.empty()) {
        first = result.fields;
        firstWhere = where;
        count = result.shard.count;
      }
      for (const char* name : {"size", "min", "list", "letters", "classes"}) {
        if (result.fields.at(name) != first.at(name)) {
          std::string message = where + ": its " + name + " is ";
          message += grilex::Escaped(result.fields.at(name));
          message += ", not " + grilex::Escaped(first.at(name));
          message += " as in " + firstWhere + "; only shards of one proof merge";
          throw CliError{STATUS_USAGE, message};
        }
      }
      // Splits into different counts deal the classes out differently, so 1/2 and 2/3 together may
      // overlap or leave gaps.
      if (result.shard.count != count) {
        std::string message = where + ": shard " + result.fields.at("shard");
        message += " is of another split than " + firstWhere;
        throw CliError{STATUS_USAGE, message};
      }
      auto found = shards.find(result.shard.index);
      // For a shard that comes more than once, a complete line beats one that is not, and between
      // equals the larger excluded share wins. So an early line at 0.6 and its resumed, complete
      // successor may stand in either order. On a tie the first one stays.
      if (found == shards.end() || (result.complete && !found->second.complete) ||
          (result.complete == found->second.complete && result.excluded > found->second.excluded)) {
        shards[result.shard.index] = result;
      }
      // The best board may come from a line that lost its place in `shards`, since a board found
      // there still counts. The move has to come after the copy above, because it empties
      // `result`.
      if (!any || result.points > best.points) best = std::move(result);
      any = true;
    }
  }
  if (!any) throw CliError{STATUS_USAGE, "the files hold no result lines"};
  std::cout << best.fields.at("board") << '\t' << best.fields.at("words") << '\t' << best.points
            << '\n';
  double excluded = 0;
  std::string missing;
  std::string partial;
  // Goes over all shard numbers and not just those read, so that absent ones are noticed. They add
  // nothing to the excluded share.
  for (std::size_t k = 1; k <= count; ++k) {
    const auto found = shards.find(k);
    const std::string name = std::to_string(k) + "/" + std::to_string(count);
    if (found == shards.end()) {
      missing += (missing.empty() ? "" : ", ") + name;
    } else {
      // Two shards with a share of 0.5 each, one excluded fully and one to 0.4, give 0.5 + 0.2 =
      // 0.70 of the space.
      excluded += found->second.share * found->second.excluded;
      if (!found->second.complete) partial += (partial.empty() ? "" : ", ") + name;
    }
  }
  // Each complete shard has no board above its own best points, so together none has more than the
  // largest of them: shards with 40, 45 and 42 prove 45. A sum of shares close to 1 is not enough
  // for that.
  if (missing.empty() && partial.empty()) {
    std::cout << "proved: no " << first.at("size") << " board scores more than " << best.points
              << " points\n";
  } else {
    // The shares on the lines are rounded to nine digits, so their sum may come out slightly above
    // 1.
    std::cout << "not proved: " << percent(std::min(1.0, excluded)) << " of the space excluded";
    if (!missing.empty()) std::cout << "; shards missing: " << missing;
    if (!partial.empty()) std::cout << "; shards not complete: " << partial;
    std::cout << '\n';
  }
}

}  // namespace

int RunBest(int argc, char** argv) {
  CLI::App app(
      "Searches for the boards of a shape that hold the most points, and with --prove shows "
      "that no board holds more.\n\n"
      "The search is simulated annealing on each thread: a round starts from a random board "
      "(each letter drawn with its frequency in the words) and makes 1000000 moves, each "
      "changing one cell (6 in 10), two cells (2 in 10) or swapping two (2 in 10); a move "
      "that loses points is kept with the chance exp(change / heat), the heat falling "
      "geometrically from 4.3% to 0.065% of the thread's best points so far over the round; "
      "then the next round starts afresh. Each thread has its own "
      "generator drawn from --seed, so --boards and --until-stable give the same boards for "
      "the same seed and --jobs; --seconds depends on the speed of the machine. Boards are "
      "written best first, one per line: the board, its words and its points, separated by "
      "tabs; turned and mirrored copies count as one board.\n\n"
      "--prove first runs the search (until its best has not improved for 100000 boards in "
      "each thread, unless --boards or --until-stable say otherwise), then a branch and bound "
      "over classes of boards, each cell a set of letters: a class is done with when a bound "
      "on the points of its boards is no more than the best known; else the letters of its "
      "next cell (those with most neighbours first) split it. The bound is the smaller of: "
      "every word that some board of the class holds, each counted once; and the sum over "
      "paths with, cell by cell along them, the letter that leads to the most points. "
      "Mirror images are cut out. The proof starts from one class for each choice of letters "
      "in the first cells, which --shard K/N deals out to N shards that may run anywhere. Each "
      "run writes one line of tab-separated fields: the shape, the list, the shard, complete "
      "yes or no, the share of the shard's boards excluded, the best points, words and board, "
      "and the classes left (-) when it stopped before its end, which --resume FILE takes up "
      "again. --merge reads such lines and writes the best board of all (board, words, "
      "points), then \"proved: ...\" when every shard is complete, else \"not proved: ...\" "
      "with the share of all boards excluded and the shards missing or not complete.",
      "grilex best");
  std::string size = "4x4";
  DictionaryOptions dictionaryOptions;
  Options options;
  // The standard lets this return 0 when the number is unknown, in which case one thread is used.
  const unsigned hardware = std::thread::hardware_concurrency();
  int jobs = hardware == 0 ? 1 : static_cast<int>(hardware);
  std::uint64_t seed = 0;
  bool prove = false;
  bool merge = false;
  std::string shardText;
  std::vector<std::string> files;
  int top = 1;
  app.add_option("--size", size, "Board shape ROWSxCOLUMNS")
      ->type_name("RxC")
      ->capture_default_str();
  AddDictionaryOptions(app, dictionaryOptions);
  // The option pointers are kept so that count() can later tell a value that was given from a
  // default.
  const CLI::Option* secondsOption =
      app.add_option("--seconds", options.seconds,
                     "Stop the search after S seconds (default 10 when no bound is given), or "
                     "the proof (default 3600)")
          ->type_name("S")
          ->check(CLI::PositiveNumber);
  const CLI::Option* stableOption =
      app.add_option("--until-stable", options.local.untilStable,
                     "Stop a thread's search when its best has not improved for K boards")
          ->type_name("K")
          ->check(CLI::PositiveNumber);
  const CLI::Option* boardsOption =
      app.add_option("--boards", options.local.boards,
                     "Stop the search after N boards in all, shared evenly by the threads")
          ->type_name("N")
          ->check(CLI::PositiveNumber);
  std::string seedText;
  const CLI::Option* seedOption =
      app.add_option("--seed", seedText,
                     "Seed of the search (default: a new one each run, said on standard error)")
          ->type_name("N");
  app.add_option("-j,--jobs", jobs, "Threads (default: the hardware threads)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  app.add_option("--top", top, "Boards to write")
      ->type_name("K")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  app.add_flag("--prove", prove, "Prove that no board of the shape scores more than the best");
  app.add_option("--shard", shardText, "With --prove: settle only shard K of N")->type_name("K/N");
  app.add_option("--resume", options.resume,
                 "With --prove: go on with the classes a result line left")
      ->type_name("FILE");
  app.add_flag("--merge", merge,
               "Put the result lines of the FILEs together: the best board of all and whether "
               "every shard is complete");
  app.add_option("FILE", files, "With --merge: result files of grilex best --prove");
  std::uint64_t maxSteps = 0;
  AddMaxStepsOption(app, maxSteps);

  return RunCommand(app, argc, argv, [&] {
    // Handled first and left at once, because merging needs neither a dictionary nor a seed.
    if (merge) {
      if (prove || !shardText.empty() || !options.resume.empty()) {
        throw CliError{STATUS_USAGE,
                       "--merge takes result files, not --prove, --shard or --resume"};
      }
      runMerge(files);
      return;
    }
    // The parser accepts FILE arguments in any mode, so stray ones have to be refused here.
    if (!files.empty()) {
      throw CliError{STATUS_USAGE, "files are for --merge; grilex best takes no " +
                                       grilex::Escaped(files.front())};
    }
    if (!prove && (!shardText.empty() || !options.resume.empty())) {
      throw CliError{STATUS_USAGE, "--shard and --resume go with --prove"};
    }
    if (!shardText.empty() && !options.resume.empty()) {
      throw CliError{STATUS_USAGE, "--resume goes on with the shard of its line; drop --shard"};
    }
    // Parsed only when given; without --shard the default 1/1 stands.
    if (!shardText.empty() && !parseShard(shardText, options.shard)) {
      throw CliError{STATUS_USAGE, "--shard " + grilex::Escaped(shardText) +
                                       ": expected K/N with 1 <= K <= N, such as 1/4"};
    }
    options.shape = ParseSize(size);
    options.jobs = static_cast<std::size_t>(jobs);
    options.minLength = dictionaryOptions.minLength;
    options.secondsGiven = secondsOption->count() > 0;
    options.stopGiven = stableOption->count() > 0 || boardsOption->count() > 0;
    if (seedOption->count() > 0) {
      seed = ParseSeed(seedText);
    } else {
      std::random_device device;
      // Each draw gives 32 bits; one fills the upper half of the seed and the other the lower.
      seed = (std::uint64_t{device()} << 32) ^ device();
      // Said so that the run can be repeated with --seed. A resumed proof runs no random search,
      // so there the seed would mean nothing.
      if (options.resume.empty()) std::cerr << "grilex: seed " << seed << '\n';
    }
    options.local.jobs = jobs;
    options.local.seed = seed;
    options.local.top = top;
    options.local.maxSteps = maxSteps;
    if (!prove) {
      options.local.seconds = options.secondsGiven ? options.seconds : 0;
      // Without this a plain search with no option to bound it would have no limit at all. The
      // proof sets its own limits in runProve.
      if (!options.secondsGiven && !options.stopGiven) options.local.seconds = kSearchSeconds;
    }

    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const best::Shape shape(options.shape.rows, options.shape.cols);
    // Words longer than the number of cells are left out, so a 4x4 board takes words of up to 16
    // letters.
    const best::WordTrie trie(loaded.words.Words(), dictionaryOptions.minLength, shape.cells);
    // Checked before both modes, since boards are made up of the letters of these words and with
    // no words there would be nothing to fill them with.
    if (trie.WordCount() == 0) {
      throw CliError{STATUS_FAILED, "dictionary " + grilex::Escaped(loaded.file) +
                                        " holds no word of " +
                                        std::to_string(dictionaryOptions.minLength) + " to " +
                                        std::to_string(shape.cells) + " letters to score"};
    }
    if (prove) {
      runProve(trie, shape, options);
    } else {
      runSearch(trie, shape, options);
    }
  });
}

}  // namespace grilex_cli

// The compiled word list: what the library builds, writes and maps, what it
// refuses and why, and grilex compile and -d over it, which must give the
// words, order and paths of the text list they came from.
#include "grilex/Lexicon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LexiconDetail.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/RandomBoards.h"
#include "support/process.h"

namespace {

using grilex::Lexicon;
using grilex::LexiconError;
using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

const char* const kGrilex = GRILEX_PROGRAM;
const char* const kWordsFile = GRILEX_WORDS_FILE;

// Where the header keeps what the cases below change, as Lexicon.h gives it.
constexpr std::size_t kVersionAt = 8;
// The fields fit together without gaps: 64 letters of 4 bytes from 24 end at 280, the two counts
// of 8 bytes end at 296, and 64 letter counts of 8 bytes end at 808, where the checksum closes the
// header at 816. Moving one moves those behind it.
constexpr std::size_t kAlphabetAt = 24;
constexpr std::size_t kWordCountAt = 280;
constexpr std::size_t kNodeCountAt = 288;
constexpr std::size_t kChecksumAt = 808;
constexpr std::size_t kHeaderSize = 816;

const std::vector<std::string> kWords = {"ale", "lea", "sea", "seal", "tea", "teal", "a", "zz"};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so callers that compare two files check first that both were written.
std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint64_t getLittle(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  // Starts at the highest byte and shifts it up as the lower ones follow. The caller sees to it
  // that all the bytes asked for lie inside the string.
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void putLittle(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

// FNV-1a 64 over the file's 64-bit little-endian words, the checksum's own
// taken as 0: what a file changed on purpose needs to get past the checksum
// to the check behind it.
void resum(std::string& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  // Takes whole groups of 8 bytes; a shorter rest at the end is left out of the sum and is not
  // read past.
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    hash = (hash ^ (at == kChecksumAt ? 0 : getLittle(bytes, at, 8))) * 0x100000001B3ULL;
  }
  // Written last, since the sum needs the rest of the file in its final state. The string must
  // reach to the end of the header.
  putLittle(bytes, kChecksumAt, hash, 8);
}

Dictionary dictionaryOf(const std::vector<std::string>& words) {
  Dictionary dictionary;
  for (const std::string& word : words) dictionary.AddWord(word);
  return dictionary;
}

// The compiled file of kWords, as Lexicon::Save writes it.
std::string compiledBytes(const TempDir& dir) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // give. The file stays in the folder after the call, and the pipe test relies on finding it
  // there.
  EXPECT_TRUE(Lexicon(dictionaryOf(kWords)).Save(dir.File("words.glx")));
  return readFile(dir.File("words.glx"));
}

// A compiled file spoiled one way, and the reason it is refused with.
struct BadFile {
  const char* name;
  // A plain function pointer, so the lambdas that fill it can capture nothing and work from the
  // constants above alone.
  void (*spoil)(std::string& bytes);
  // The text after the file name and colon in the library's message, and at the end of the
  // program's line on standard error.
  std::string reason;
};

// The part of the reason shared by files too short and too long; the caller puts truncated or
// corrupt before it.
std::string sizes(std::size_t has, std::size_t gives) {
  return "it has " + std::to_string(has) + " bytes where its header gives " + std::to_string(gives);
}

// kWords packs to 17 nodes: 816 + 17 * 8 bytes.
constexpr std::size_t kNodes = 17;
constexpr std::size_t kSize = kHeaderSize + 8 * kNodes;

// The cases serve both the library and the program. Which reason a file gets depends on the order
// of the checks: a change to length, version or alphabet is named without a mended checksum, while
// one to the nodes or the word count needs the checksum mended, or the mismatch is reported in its
// place.
std::vector<BadFile> badFiles() {
  return {
      {"magic cut short", [](std::string& b) { b.resize(4); },
       "it is truncated: it has 4 bytes, fewer than the header's 816"},
      {"header cut short", [](std::string& b) { b.resize(300); },
       "it is truncated: it has 300 bytes, fewer than the header's 816"},
      {"no nodes", [](std::string& b) { b.resize(kHeaderSize); },
       "it is truncated: " + sizes(kHeaderSize, kSize)},
      {"last node cut short", [](std::string& b) { b.resize(b.size() - 3); },
       "it is truncated: " + sizes(kSize - 3, kSize)},
      {"a byte past the end", [](std::string& b) { b += '\0'; },
       "it is corrupt: " + sizes(kSize + 1, kSize)},
      {"a node count past the nodes",
       [](std::string& b) {
         // 18 nodes would need 960 bytes where the file has 952, so it counts as truncated
         // although no byte was cut.
         putLittle(b, kNodeCountAt, kNodes + 1, 8);
         resum(b);
       },
       "it is truncated: " + sizes(kSize, kSize + 8)},
      {"version 3", [](std::string& b) { putLittle(b, kVersionAt, 3, 4); },
       "it is a compiled word list of version 3; this grilex reads versions 1 and 2: compile it "
       "again from its text"},
      {"version 1 of another alphabet",
       [](std::string& b) {
         // The alphabet is changed just as in the next case, which leaves the version alone and is
         // refused for the order of its letters. Here the rule of version 1 has to speak first.
         putLittle(b, kVersionAt, 1, 4);
         putLittle(b, kAlphabetAt, 0xE4, 4);
       },
       "it is corrupt: a file of version 1 holds the letters a to z"},
      {"letters out of order", [](std::string& b) { putLittle(b, kAlphabetAt, 0xE4, 4); },
       "it is corrupt: the letters of its alphabet are not in rising order"},
      {"an upper-case letter", [](std::string& b) { putLittle(b, kAlphabetAt, 'A', 4); },
       "it is corrupt: letter 1 of its alphabet, U+0041, is not a lower-case letter"},
      {"a digit", [](std::string& b) { putLittle(b, kAlphabetAt, '0', 4); },
       "it is corrupt: letter 1 of its alphabet, U+0030, is not a lower-case letter"},
      {"a letter past the count",
       [](std::string& b) { putLittle(b, kAlphabetAt + 4 * std::size_t{26}, 'z' + 1, 4); },
       "it is corrupt: its header names letters past its alphabet"},
      {"more letters than slots", [](std::string& b) { putLittle(b, kAlphabetAt - 8, 65, 4); },
       "it is corrupt: its header gives 65 letters, more than the 64 it has room for"},
      {"a flipped byte in a node",
       [](std::string& b) { b[kHeaderSize + 41] = static_cast<char>(b[kHeaderSize + 41] ^ 4); },
       "it is corrupt: its checksum does not match its contents"},
      {"a flipped byte in the letter counts", [](std::string& b) { b[300] ^= 1; },
       "it is corrupt: its checksum does not match its contents"},
      {"a child past the end, checksum mended",
       [](std::string& b) {
         // The last node, a leaf, made to claim a child after it.
         const std::size_t last = kHeaderSize + 8 * (kNodes - 1);
         // A narrow node keeps its child bits in its first 4 bytes, and bit 0 is the letter a. The
         // nodes now claim 17 children in all, one more than the 16 that exist besides the root.
         putLittle(b, last, getLittle(b, last, 4) | 1, 4);
         resum(b);
       },
       "it is corrupt: its nodes have 17 children where 16 nodes follow the root"},
      {"a node whose children lie elsewhere, checksum mended",
       [](std::string& b) {
         // The second 4 bytes of a node hold the index of its first child. The root's has to be 1;
         // the value put here is far past the last node, 16.
         putLittle(b, kHeaderSize + 4, 0xFFFFFFF0U, 4);
         resum(b);
       },
       "it is corrupt: node 0 does not have its children where the next ones lie"},
      {"a node its own child, checksum mended",
       [](std::string& b) {
         // The root's last child, 'z', points back at itself; the root's
         // children are nodes 1 to 5 (a, l, s, t, z).
         const std::size_t z = kHeaderSize + 40;
         // Node 5 lies at 816 + 5 * 8 = 856. The index 5 is inside the file, so a check of range
         // alone would let it through, and a walk down from z would come back to z without end.
         putLittle(b, z + 4, 5, 4);
         resum(b);
       },
       "it is corrupt: node 5 does not have its children where the next ones lie"},
      {"a bit of no letter, checksum mended",
       [](std::string& b) {
         // The 26 letters take bits 0 to 25, so bit 28 belongs to no letter.
         putLittle(b, kHeaderSize, getLittle(b, kHeaderSize, 4) | (1U << 28), 4);
         resum(b);
       },
       "it is corrupt: node 0 has bits that stand for no letter"},
      {"a word count the nodes do not hold, checksum mended",
       [](std::string& b) {
         // The nodes themselves are sound here: their word ends are counted, 8 for kWords, and
         // held against the header's number.
         putLittle(b, kWordCountAt, 9, 8);
         resum(b);
       },
       "it is corrupt: its header gives 9 words where its nodes end 8"},
  };
}

TEST(LexiconTest, HoldsTheWordsOfItsDictionary) {
  // Near misses of the words held: beginnings that are no words (al, z), words with a letter too
  // many (seals, zzz), and texts with a character no word can have. These last are answered with
  // false like the rest.
  const std::vector<std::string> absent = {"", "al", "seals", "z", "zzz", "Sea", "se a", "tea\n"};
  const Dictionary dictionary = dictionaryOf(kWords);
  const TempDir dir;
  ASSERT_TRUE(Lexicon(dictionary).Save(dir.File("words.glx")));
  const Lexicon loaded = Lexicon::Load(dir.File("words.glx"));
  EXPECT_TRUE(loaded.Mapped());
  // The same checks run on the lexicon built in memory and on the mapped one. The braces copy the
  // loaded lexicon, so a copy has to answer as its original does.
  for (const Lexicon& lexicon : {Lexicon(dictionary), loaded}) {
    EXPECT_EQ(lexicon.WordCount(), static_cast<int>(kWords.size()));
    EXPECT_EQ(lexicon.NodeCount(), kNodes);
    EXPECT_EQ(lexicon.FileSize(), kSize);
    EXPECT_EQ(lexicon.LetterCounts(), grilex::LetterCounts(dictionary));
    for (const std::string& word : kWords) EXPECT_TRUE(lexicon.Contains(word)) << word;
    for (const std::string& word : absent) EXPECT_FALSE(lexicon.Contains(word)) << word;
  }
  EXPECT_EQ(std::filesystem::file_size(dir.File("words.glx")), kSize);

  // Without words there is still a file that can be written and loaded again, and the empty text
  // is not a word of it.
  const Lexicon empty;
  EXPECT_EQ(empty.WordCount(), 0);
  EXPECT_FALSE(empty.Contains(""));
  ASSERT_TRUE(empty.Save(dir.File("empty.glx")));
  EXPECT_EQ(Lexicon::Load(dir.File("empty.glx")).WordCount(), 0);
}

// Packed straight from words in any order, with repeats, a lexicon is the
// one packed from their dictionary, byte for byte once written.
TEST(LexiconTest, FromWordsPacksWhatTheDictionaryPacks) {
  const TempDir dir;
  const std::string expected = compiledBytes(dir);
  std::vector<std::string_view> shuffled(kWords.rbegin(), kWords.rend());
  // The views now run zz, a, ale, lea, sea, teal and so on: reversed, with three words given a
  // second time from the third place on.
  shuffled.insert(shuffled.begin() + 2, kWords.begin(), kWords.begin() + 3);
  ASSERT_TRUE(Lexicon::FromWords(shuffled).Save(dir.File("from-words.glx")));
  EXPECT_EQ(readFile(dir.File("from-words.glx")), expected);

  const Dictionary shipped(kWordsFile);
  const std::string list = readFile(kWordsFile);
  std::vector<std::string_view> words;
  // Splits the list at white space. Two separators in a row, as in a line end of CR and LF, give
  // an empty stretch that is passed over, since an empty word would be refused. Without a last
  // separator the word runs to the end of the text. The views point into the list, which must stay
  // unchanged until they are packed.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find_first_of(" \t\r\n", at);
    if (end != at) words.push_back(std::string_view(list).substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  ASSERT_TRUE(Lexicon::FromWords(words).Save(dir.File("shipped-words.glx")));
  ASSERT_TRUE(Lexicon(shipped).Save(dir.File("shipped-dictionary.glx")));
  EXPECT_EQ(readFile(dir.File("shipped-words.glx")), readFile(dir.File("shipped-dictionary.glx")));

  // One bad word refuses the whole list, even beside a good one. The last of them is e with a
  // combining accent: PrepareLetters composes such a pair, but FromWords takes words as they are
  // and refuses it.
  for (const char* bad : {"", "Sea", "don't", "caf\xc3\x89", "caf\xc3", "e\xcc\x81"}) {
    EXPECT_THROW(Lexicon::FromWords({"sea", bad}), std::invalid_argument) << bad;
  }
  EXPECT_EQ(Lexicon::FromWords({}).WordCount(), 0);
}

// Read through a pipe, which cannot be mapped, a file is checked alike.
TEST(LexiconTest, ReadsAFileThatCannotBeMapped) {
  const TempDir dir;
  compiledBytes(dir);
  ASSERT_EQ(mkfifo(dir.File("pipe.glx").c_str(), 0600), 0);
  // Must be started before Load: opening a pipe to read waits until someone opens it to write, and
  // Load runs in this very process, so a writer started afterwards would never get its turn.
  grilex_test::Process writer("/bin/sh", {"-c", "cat words.glx > pipe.glx"}, dir.path());
  const Lexicon piped = Lexicon::Load(dir.File("pipe.glx"));
  EXPECT_FALSE(piped.Mapped());
  EXPECT_EQ(piped.WordCount(), static_cast<int>(kWords.size()));
  EXPECT_TRUE(piped.Contains("teal"));
  // The writer ends with 0 when it could pass on the whole file, so the reader did not close the
  // pipe early.
  EXPECT_EQ(writer.Finish().exitCode, 0);
}

TEST(LexiconTest, RefusesEveryBadFileWithItsReason) {
  const TempDir dir;
  const std::string good = compiledBytes(dir);
  ASSERT_EQ(good.size(), kSize);
  for (const BadFile& c : badFiles()) {
    std::string bytes = good;
    c.spoil(bytes);
    dir.Write("bad.glx", bytes);
    // Holds even for the file cut to 4 bytes, half of the magic. A damaged compiled file is thus
    // recognised as one and gets its own reason, instead of being taken for a list in text.
    EXPECT_TRUE(Lexicon::IsCompiled(dir.File("bad.glx"))) << c.name;
    try {
      Lexicon::Load(dir.File("bad.glx"));
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const LexiconError& error) {
      EXPECT_EQ(error.reason, c.reason) << c.name;
      // The message is the path as given to Load, a colon and the reason.
      EXPECT_EQ(error.what(), dir.File("bad.glx") + ": " + c.reason) << c.name;
    }
  }
  // What is no compiled file at all.
  const std::vector<std::pair<std::string, std::string>> foreign = {
      {"empty", ""}, {"a text list", "ale\nlea\n"}, {"another magic", "\x89PNG\r\n\x1A\n" + good}};
  // The third of these holds a whole good file behind eight other bytes: the magic counts at the
  // start of the file and nowhere else.
  for (const auto& [name, bytes] : foreign) {
    dir.Write("foreign", bytes);
    EXPECT_FALSE(Lexicon::IsCompiled(dir.File("foreign"))) << name;
    try {
      Lexicon::Load(dir.File("foreign"));
      ADD_FAILURE() << name << ": loaded";
    } catch (const LexiconError& error) {
      EXPECT_EQ(error.reason, "it is not a compiled grilex word list") << name;
    }
  }
  // A file that is missing and a folder end in the same exception type, so a caller needs one
  // handler for all that can go wrong here.
  EXPECT_THROW(Lexicon::Load(dir.File("missing.glx")), LexiconError);
  EXPECT_THROW(Lexicon::Load(dir.path()), LexiconError);
}

// Every byte past the magic is read by some check: a change to any one of
// them is refused.
TEST(LexiconTest, NoChangedByteGetsPastTheChecks) {
  const TempDir dir;
  const std::string good = compiledBytes(dir);
  // Starts after the 8 bytes of the magic, a change to which makes the file foreign rather than
  // corrupt. That leaves 944 bytes to change, one at a time.
  for (std::size_t at = 8; at < good.size(); ++at) {
    std::string bytes = good;
    // A byte combined by exclusive or with a value other than 0 always differs from what it was,
    // so each round does change the file.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    // Checks the bytes in memory, without writing a file for each of them.
    EXPECT_THROW(grilex::detail::LexiconFromBytes(bytes.data(), bytes.size(), "changed"),
                 LexiconError)
        << "byte " << at;
  }
}

// The engine over a mapped file finds what it finds over the dictionary, in
// the same order with the same paths, on boards of every kind of cell.
TEST(LexiconTest, EngineOverTheMappedListMatchesTheDictionary) {
  const Dictionary dictionary(kWordsFile);
  const TempDir dir;
  ASSERT_TRUE(Lexicon(dictionary).Save(dir.File("words.glx")));
  const Lexicon mapped = Lexicon::Load(dir.File("words.glx"));
  ASSERT_EQ(mapped.WordCount(), dictionary.WordCount());
  EXPECT_EQ(mapped.LetterCounts(), grilex::LetterCounts(dictionary));
  const grilex::Engine direct(dictionary, 3);
  // The packed trie built in memory stands between the other two: if it agrees with the first
  // engine and the mapped one does not, the fault lies in the file or its loading.
  const grilex::Engine packed(dictionary, 3, grilex::Engine::Trie::Packed);
  const grilex::Engine overFile(mapped, 3);
  // The letters are drawn by the counts read from the file, which the line above has just compared
  // with the dictionary's.
  const grilex::LetterDraw letters(mapped.LetterCounts());
  grilex::Random random(11);
  struct Shape {
    int rows, cols;
  };
  const Shape shapes[] = {{4, 4}, {5, 5}, {3, 7}, {1, 1}, {8, 8}};
  // Writes each word with the cells of its path, in the order found, so that one comparison of
  // text covers words, order and paths and shows the difference when it fails.
  const auto listing = [](const grilex::Solution& solution) {
    std::string text;
    for (int i = 0; i < solution.Count(); ++i) {
      text += std::string(solution.Word(i)) + ":";
      for (int step = 0; step < solution.PathLength(i); ++step) {
        text += std::to_string(solution.PathCell(i, step)) + ",";
      }
      text += "\n";
    }
    return text;
  };
  grilex::Solution expected;
  grilex::Solution actual;
  for (int round = 0; round < 200; ++round) {
    // Five shapes against every fourth board with special cells: the pattern repeats after 20
    // rounds, so in 200 each shape meets such a round ten times.
    const Shape shape = shapes[round % 5];
    std::vector<std::string> cells = letters.DrawCells(random, shape.rows * shape.cols);
    // Every fourth board has a cell of two letters and an empty one.
    if (round % 4 == 3 && cells.size() > 2) {
      // Replaces letters already drawn, so the sequence of draws is the same with or without it.
      // On a board of 16 cells, cell 0 becomes qu and cell 8 is empty; the board of a single cell
      // is left out by the size test.
      cells[0] = "qu";
      cells[cells.size() / 2] = "";
    }
    const grilex::Board board(shape.rows, shape.cols, cells);
    overFile.Solve(board, actual);
    for (const grilex::Engine* engine : {&direct, &packed}) {
      engine->Solve(board, expected);
      // Ends the test at the first board that differs, since one wrong node would make many later
      // boards fail too.
      ASSERT_EQ(listing(actual), listing(expected)) << "board " << round;
      EXPECT_EQ(actual.TotalPoints(), expected.TotalPoints());
    }
  }
}

// grilex over the program.

ProcessResult grilex(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input = std::string()) {
  // The program runs inside the temporary folder, so the bare file names in the arguments mean
  // files there.
  return RunProgram(kGrilex, args, dir.path(), input);
}

std::string succeeded(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& input = std::string()) {
  // Gives back standard output alone. A wrong exit status is recorded with what the program wrote
  // to standard error, and the test goes on with the output it got.
  const ProcessResult result = grilex(dir, args, input);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

// Replaces each "words.glx" of `text` by "words.txt", the only difference
// between what the two lists give where a report names its list.
std::string asText(std::string text) {
  // The search goes on from the place just replaced. This ends because the new name does not
  // contain the old one, and both have nine characters, as the length given to replace assumes.
  for (std::size_t at = text.find("words.glx"); at != std::string::npos;
       at = text.find("words.glx", at)) {
    text.replace(at, 9, "words.txt");
  }
  return text;
}

TEST(GrilexCompileTest, CompiledListGivesWhatItsTextGives) {
  const TempDir dir;
  std::filesystem::copy_file(kWordsFile, dir.File("words.txt"));
  const ProcessResult compiled = grilex(dir, {"compile", "words.txt", "-o", "words.glx"});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  EXPECT_EQ(compiled.out, "");
  const Lexicon lexicon = Lexicon::Load(dir.File("words.glx"));
  // The summary goes to standard error and standard output stays empty. The numbers expected are
  // read from the file itself, so they hold for whatever word list is shipped.
  EXPECT_EQ(compiled.err, "grilex: compiled words.txt into words.glx: 26 letters, " +
                              std::to_string(lexicon.WordCount()) + " words, " +
                              std::to_string(lexicon.NodeCount()) + " nodes, " +
                              std::to_string(lexicon.FileSize()) + " bytes\n");
  EXPECT_EQ(lexicon.FileSize(), std::filesystem::file_size(dir.File("words.glx")));

  // Boards of several shapes, drawn, and typed with cells of several
  // letters and empty ones.
  std::string boards;
  // 150 boards of each of five sizes, 750 in all, with a fixed seed so that a failure can be
  // repeated.
  for (const char* size : {"4x4", "5x5", "3x7", "8x8", "2x8"}) {
    boards += succeeded(dir, {"random", "--seed", "3", "--count", "150", "--size", size});
  }
  // Four boards, one a line: a slash ends a row, a dot is an empty cell, and groups such as qu, th
  // and ing are single cells. The third has no letters at all.
  boards += "qu a t / e r s\nth e . / r i n\n. . / . .\ning s e / t a e\n";
  dir.Write("boards.txt", boards);
  for (const char* format : {"text", "json"}) {
    const std::string fromText =
        succeeded(dir, {"batch", "boards.txt", "-d", "words.txt", "--format", format, "-j", "3"});
    const std::string fromCompiled =
        succeeded(dir, {"batch", "boards.txt", "-d", "words.glx", "--format", format, "-j", "3"});
    // Guards the comparison below, which two empty outputs would pass: the results have to be
    // longer than the boards they answer.
    EXPECT_GT(fromText.size(), boards.size());
    EXPECT_EQ(asText(fromCompiled), fromText) << format;
  }
  // solve's reports, byte for byte.
  const std::vector<std::vector<std::string>> runs = {
      {"auconlniosaemaie"},
      {"--format", "detail", "-m", "1", "auconlniosaemaie"},
      {"--format", "json", "--size", "3x5", "qu a c o n / l n i o s / a e m a i"},
      {"--format", "plain", "--size", "2x3", "th e r / a m ."},
      {"check", "auconlniosaemaie", "salon", "mosaic", "cats", "ok", "salon", "Salon", "sal0n"},
      {"random", "--seed", "9", "--count", "20", "--size", "5x5"},
      {"random", "--seed", "9", "--count", "3", "--min-words", "300"}};
  // Takes each list of arguments by value, since the loop adds to it.
  for (std::vector<std::string> args : runs) {
    args.insert(args.end(), {"-d", "words.txt"});
    const ProcessResult fromText = grilex(dir, args);
    // The name of the list is the last argument, so replacing that one gives the same run over the
    // compiled file.
    args.back() = "words.glx";
    const ProcessResult fromCompiled = grilex(dir, args);
    // check's status says whether every word claimed counts, and some do not.
    EXPECT_EQ(fromText.exitCode, args[0] == "check" ? 1 : 0) << fromText.err;
    EXPECT_EQ(fromCompiled.exitCode, fromText.exitCode) << args[0];
    EXPECT_EQ(asText(fromCompiled.out), fromText.out) << args[0];
  }
}

TEST(GrilexCompileTest, BadCompiledFilesEndTheRunWithTheirReason) {
  const TempDir dir;
  const std::string good = compiledBytes(dir);
  // One command of each kind that reads a word list. With 20 bad files and five commands, taken in
  // turn, each command meets four of them.
  const std::vector<std::vector<std::string>> commands = {{"auconlniosaemaie"},
                                                          {"check", "auconlniosaemaie", "sea"},
                                                          {"batch"},
                                                          {"random", "--seed", "1"},
                                                          {"compile", "bad.glx", "-o", "out.glx"}};
  int round = 0;
  for (const BadFile& c : badFiles()) {
    std::string bytes = good;
    c.spoil(bytes);
    dir.Write("bad.glx", bytes);
    // Each case through one command, each command through several cases.
    std::vector<std::string> args = commands[static_cast<std::size_t>(round++) % commands.size()];
    // The compile command has the bad file as its input already; the others are given it as their
    // dictionary.
    if (args[0] != "compile") args.insert(args.end(), {"-d", "bad.glx"});
    const ProcessResult result = grilex(dir, args, "auconlniosaemaie\n");
    EXPECT_EQ(result.exitCode, 1) << c.name;
    // Nothing may be printed before the list is known to be good, even by batch, for which a board
    // is waiting on standard input.
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, "grilex: cannot read dictionary bad.glx: " + c.reason + "\n") << c.name;
  }
  // Holds after all the compile runs above: a refused input leaves no output file behind.
  EXPECT_FALSE(dir.Exists("out.glx"));
}

TEST(GrilexCompileTest, CompileTakesTheListOptionsAndNamesWhatFails) {
  const TempDir dir;
  // Holds a word with a capital, one with a character that is no letter, and one all in capitals,
  // so that strict and lenient reading part at the very first word.
  dir.Write("mixed.txt", "Sea teal don't\nLEA\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"compile", "mixed.txt", "-o", "out.glx"},
       1,
       "grilex: mixed.txt:1: \"Sea\" holds the upper-case letter 'S' (--fold-case lowers such "
       "letters, --skip-capitalised skips such words)\n"},
      {{"compile", "mixed.txt", "-o", "/no/such/folder/out.glx", "--lenient"},
       1,
       "grilex: skipped 1 word of mixed.txt with characters that are not letters\n"
       "grilex: cannot write /no/such/folder/out.glx\n"},
      {{"compile", "missing.txt", "-o", "out.glx"},
       1,
       "grilex: cannot read dictionary missing.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = grilex(dir, c.args);
    EXPECT_EQ(result.exitCode, c.status) << c.args[1];
    EXPECT_EQ(result.err, c.err) << c.args[1];
    EXPECT_FALSE(dir.Exists("out.glx"));
  }
  // A missing output or input is a wrong command line and ends with 2, unlike the 1 of a run that
  // was understood but failed.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compile", "mixed.txt"}, {"compile", "-o", "out.glx"}}) {
    EXPECT_EQ(grilex(dir, args).exitCode, 2) << args.back();
  }
  const ProcessResult lenient = grilex(dir, {"compile", "mixed.txt", "--lenient", "-o", "out.glx"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  // The compiled list holds sea, teal and lea, in lower case after folding. The board has no l,
  // which leaves sea alone to be found.
  EXPECT_EQ(
      succeeded(dir, {"-d", "out.glx", "--format", "list", "-m", "1", "--size", "2x2", "seat"}),
      "sea\n");
  // A compiled list compiles again to the same file.
  EXPECT_EQ(grilex(dir, {"compile", "out.glx", "-o", "again.glx"}).exitCode, 0);
  EXPECT_EQ(readFile(dir.File("again.glx")), readFile(dir.File("out.glx")));
  // An empty file is an empty text list, as it always was.
  dir.Write("empty.txt", "");
  // An empty list is no error: the run ends with 0 and prints no words.
  EXPECT_EQ(succeeded(dir, {"-d", "empty.txt", "--format", "list", "seat"}), "");
}

// -d NAME takes /usr/share/dict/NAME when NAME is no file here.
TEST(GrilexCompileTest, SystemWordListByName) {
  const std::string system = "/usr/share/dict/ngerman";
  // The test depends on a word list installed on the machine, so it is skipped where there is
  // none.
  if (!std::filesystem::is_regular_file(system)) GTEST_SKIP() << "no " << system;
  const TempDir dir;
  const std::string board = "auconlniosaemaie";
  std::string json = succeeded(dir, {"-d", "ngerman", "--lenient", "--format", "json", board});
  // The report names the full path that was found, not the short name given.
  EXPECT_NE(json.find("\"dictionary\":\"" + system + "\""), std::string::npos) << json;
  EXPECT_EQ(json, succeeded(dir, {"-d", system, "--lenient", "--format", "json", board}));
  // A file of that name here wins.
  dir.Write("ngerman", "salon\n");
  // The list here has a single word, so an output of just that word shows which of the two files
  // was read.
  EXPECT_EQ(succeeded(dir, {"-d", "ngerman", "--format", "list", board}), "salon\n");
  // A name found nowhere is named as given.
  const ProcessResult missing = grilex(dir, {"-d", "no-such-list", board});
  EXPECT_EQ(missing.exitCode, 1);
  // The message names the argument itself and not the path in the system folder that was tried for
  // it.
  EXPECT_EQ(missing.err,
            "grilex: cannot read dictionary no-such-list: No such file or directory\n");
}

}  // namespace

// Letters of any script in the library: strict UTF-8, the rules that make a
// word or a cell letters, lexicons of other alphabets narrow and wide, their
// files and the engine's search over them.
#include "grilex/Letters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LexiconDetail.h"
#include "grilex/Engine.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"
#include "support/code_point_search.h"
#include "support/process.h"

namespace {

using grilex::LetterFault;
using grilex::LetterRules;
using grilex::Lexicon;
using grilex_test::TempDir;

// Decodes text that the caller takes to be well formed. A failure is recorded along with the text
// but does not end the test, because EXPECT does not return; the caller goes on with whatever
// codes were decoded.
std::u32string decoded(const std::string& text) {
  std::u32string codes;
  std::size_t bad = 0;
  EXPECT_TRUE(grilex::DecodeUtf8(text, codes, bad)) << text;
  return codes;
}

TEST(LettersTest, DecodesOnlyWellFormedUtf8) {
  struct Case {
    const char* name;
    std::string text;
    // Index of the first byte of the sequence at fault, not of the byte that breaks it: in the
    // case cut short by a letter, the z at byte 2 breaks the sequence, yet the answer is 0, where
    // its lead byte stands.
    std::size_t badByte;
  };
  const Case bad[] = {
      {"overlong slash", "ab\xc0\xaf", 2},
      {"overlong of three bytes", "\xe0\x80\xaf", 0},
      {"overlong of four bytes", "x\xf0\x80\x80\xaf", 1},
      {"sequence cut short", "stra\xc3", 4},
      {"sequence cut short by a letter", "\xe2\x82z", 0},
      {"lone continuation byte", "a\x80", 1},
      {"surrogate", "\xed\xa0\x80", 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"lead byte of no sequence", "\xf8\x88\x80\x80\x80", 0},
      {"byte FF", "\xff", 0},
  };
  for (const Case& c : bad) {
    std::u32string codes;
    // 99 lies past the end of each text, so a refusal that leaves the index unset cannot pass for
    // a right answer.
    std::size_t badByte = 99;
    EXPECT_FALSE(grilex::DecodeUtf8(c.text, codes, badByte)) << c.name;
    EXPECT_EQ(badByte, c.badByte) << c.name;
  }
  // The literal is split because a hex escape takes in the hex digits that follow it: with the e
  // joined on, the escape would be 9fe, too big for a byte. The cases of the next test split the
  // same word for the same reason.
  EXPECT_EQ(decoded("stra\xc3\x9f"
                    "e"),
            U"stra\u00dfe");
  // U+FFFF and U+10FFFF are the last code points of three and of four bytes, so this is the
  // accepted side of the limit whose refused side is the case past U+10FFFF. U+FFFF is a
  // noncharacter and is still decoded.
  EXPECT_EQ(decoded("\xef\xbf\xbf\xf4\x8f\xbf\xbf"), U"\uffff\U0010ffff");
  // A round trip through encodings of one, two, three and four bytes.
  for (const char32_t code : {U'a', U'\u00e9', U'\u20ac', U'\U0001f600', U'\U0010ffff'}) {
    std::string utf8;
    grilex::AppendUtf8(code, utf8);
    EXPECT_EQ(decoded(utf8), std::u32string(1, code));
  }
}

TEST(LettersTest, PreparesWordsByTheirRules) {
  const LetterRules strict;
  const LetterRules fold{true, false, {}};
  const LetterRules accents{true, true, {}};
  // The fields are, in order, folding of case, dropping of accents, and the letters that keep
  // theirs. The cases show the difference: accents makes É an e, while keepUmlauts makes é an e
  // and leaves ü as it is.
  const LetterRules keepUmlauts{true, true, U"\u00e4\u00f6\u00fc"};
  struct Case {
    const char* text;
    // Binds to one of the four rules above, which must therefore outlive the array.
    const LetterRules& rules;
    LetterFault fault;
    std::u32string letters;  // or the code point at fault
  };
  // Dropping accents leaves ß and ø alone: Unicode gives them no decomposition into a base letter
  // and a mark, whereas é is e with U+0301.
  const Case cases[] = {
      {"sea", strict, LetterFault::None, U"sea"},
      {"stra\xc3\x9f"
       "e",
       strict, LetterFault::None, U"stra\u00dfe"},
      // Decomposed input is composed first: a and a combining diaeresis.
      {"a\xcc\x88pfel", strict, LetterFault::None, U"\u00e4pfel"},
      {"\xc3\x84pfel", strict, LetterFault::UpperCase, U"\u00c4"},
      {"\xc3\x84pfel", fold, LetterFault::None, U"\u00e4pfel"},
      {"don't", fold, LetterFault::NotLetter, U"'"},
      {"n1", strict, LetterFault::NotLetter, U"1"},
      // A mark NFC cannot attach is no letter.
      {"x\xcc\x81", strict, LetterFault::NotLetter, U"\u0301"},
      {"caf\xc3\xa9", accents, LetterFault::None, U"cafe"},
      {"\xc3\x89t\xc3\xa9", accents, LetterFault::None, U"ete"},
      {"stra\xc3\x9f"
       "e",
       accents, LetterFault::None, U"stra\u00dfe"},
      {"\xc3\xb8l", accents, LetterFault::None, U"\u00f8l"},
      {"M\xc3\xbc\x6c\x6c\xc3\xa9r", keepUmlauts, LetterFault::None, U"m\u00fcller"},
      {"\xd0\x96\xd0\xb8\xd0\xb2", fold, LetterFault::None, U"\u0436\u0438\u0432"},
      {"\xe3\x81\x82", strict, LetterFault::None, U"\u3042"},
      {"", strict, LetterFault::Empty, U""},
      {"ab\xc3", fold, LetterFault::InvalidUtf8, U""},
  };
  // One object takes the result of each case in turn, so a call must also replace what the call
  // before it left there.
  grilex::PreparedLetters out;
  for (const Case& c : cases) {
    grilex::PrepareLetters(c.text, c.rules, out);
    EXPECT_EQ(out.fault, c.fault) << c.text;
    if (c.fault == LetterFault::None) {
      EXPECT_EQ(out.letters, c.letters) << c.text;
    } else if (!c.letters.empty()) {
      // Compared where the case names a code point; the empty text and the ill-formed one have
      // none to name.
      EXPECT_EQ(out.badCode, c.letters[0]) << c.text;
    }
  }
}

// Code points to UTF-8 words.
std::vector<std::string> utf8Words(const std::vector<std::u32string>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const std::u32string& word : words) out.push_back(grilex::Utf8(word));
  return out;
}

// The views point into the strings of the argument, which some callers pass as a temporary, so the
// lexicon returned has to stand without them.
Lexicon lexiconOf(const std::vector<std::string>& words) {
  return Lexicon::FromWords(std::vector<std::string_view>(words.begin(), words.end()));
}

TEST(LettersTest, WordsComeInSlotOrderDepthFirst) {
  // Slots follow code points, so ä (U+00E4) comes after b although it is a kind of a, and a word
  // comes before the longer ones it begins. The repeated ab is kept once.
  const Lexicon lexicon = lexiconOf(utf8Words({U"\u00e4", U"b", U"ab", U"a", U"a\u00e4", U"ab"}));
  EXPECT_EQ(lexicon.Words(), utf8Words({U"a", U"ab", U"a\u00e4", U"b", U"\u00e4"}));
  EXPECT_EQ(lexicon.Letters(), utf8Words({U"a", U"b", U"\u00e4"}));
  // Counted over the five distinct words: a occurs in a, ab and aä, b in ab and b, ä in aä and ä.
  // Counting the repeated ab would give 4 and 3 for the first two.
  EXPECT_EQ(lexicon.LetterFrequencies(), (std::vector<std::uint64_t>{3, 2, 2}));
  EXPECT_TRUE(lexicon.Contains("a\xc3\xa4"));
  // Both letters are in the alphabet, but no word starts with ä and goes on.
  EXPECT_FALSE(
      lexicon.Contains("\xc3\xa4"
                       "a"));
  // Ill-formed UTF-8 is simply not a word here: the answer is false, not an exception.
  EXPECT_FALSE(lexicon.Contains("a\xc3"));
  // A list of a to z alone has all 26 letters, in slots a to z.
  EXPECT_EQ(lexiconOf({"ab", "z"}).Letters().size(), 26U);
  EXPECT_EQ(Lexicon().Letters().size(), 26U);
}

// An alphabet of 70 letters: Greek, Cyrillic and Latin lower case.
std::vector<std::string> seventyLetters() {
  std::vector<std::string> letters;
  // 25 letters, U+03B1 to U+03C9. The order of the three ranges matters to callers that take the
  // first letters of the list: the first 8 are all Greek, the first 40 are Greek and 15 Cyrillic,
  // and 64 reach into Latin, up to m.
  for (char32_t code = 0x3B1; code <= 0x3C9; ++code) letters.push_back(grilex::Utf8({&code, 1}));
  for (char32_t code = 0x430; code < 0x430 + 26; ++code)
    letters.push_back(grilex::Utf8({&code, 1}));
  // Fills up from 51 letters to 70, which takes a to s.
  for (char32_t code = 'a'; letters.size() < 70; ++code)
    letters.push_back(grilex::Utf8({&code, 1}));
  return letters;
}

TEST(LettersTest, AnAlphabetHasAtMost64Letters) {
  const std::vector<std::string> letters = seventyLetters();
  // Each letter is a word of its own, so the alphabet of the lexicon is exactly these 64.
  const std::vector<std::string> most(letters.begin(), letters.begin() + 64);
  const Lexicon wide = lexiconOf(most);
  EXPECT_EQ(wide.Letters().size(), 64U);
  // A node of a wide lexicon takes 16 bytes, twice the 8 of the narrow lists in lexicon_test.cpp.
  EXPECT_EQ(wide.FileSize(), grilex::detail::kLexiconHeaderSize + 16 * wide.NodeCount());
  try {
    lexiconOf(letters);
    ADD_FAILURE() << "70 letters were packed";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "its words have 70 different letters; a word list may have at most 64");
  }
}

// Boards of `letters` drawn from `random`, half of them with a few cells of
// two letters (the others of one letter a cell, which a search of its own
// may take), a blocked cell and a letter outside the alphabet, and the
// engine's words on each against the independent search of every path of up
// to six cells.
void expectSearchMatches(const Lexicon& lexicon, const std::vector<std::string>& letters,
                         const std::set<std::u32string>& words, grilex::Random& random) {
  const grilex::Engine engine(lexicon, 2);
  grilex::Solution solution;
  // Twelve rounds meet each mix of the choices below once: two sides, with or without cells of two
  // letters, and a foreign letter, a blocked cell or neither. Round 7, for one, is a board of side
  // 5 with cells of two letters and a blocked cell.
  for (int round = 0; round < 12; ++round) {
    const int side = 4 + round % 2;
    const int count = side * side;
    std::vector<std::string> cells;
    grilex_test::CodePointBoard reference{side, side, {}, 0};
    for (int cell = 0; cell < count; ++cell) {
      std::string text = letters[random.Below(letters.size())];
      if (round / 2 % 2 == 1 && random.Below(8) == 0) text += letters[random.Below(letters.size())];
      if (cell == 5 && round % 3 == 0) text = "\xe2\x84\x93";  // ℓ, in no alphabet here
      if (cell == 6 && round % 3 == 1) {
        text.clear();
        // The cell is empty and its bit is set as well. The same mask goes to the engine's board
        // below, so both searches see one board.
        reference.blocked |= std::uint64_t{1} << cell;
      }
      cells.push_back(text);
      reference.cells.push_back(decoded(text));
    }
    engine.Solve(grilex::Board(side, side, cells, reference.blocked), solution);
    ASSERT_FALSE(solution.Stopped());
    // Each word comes with the first path met, which may be longer than the
    // bound when a shorter one spells it too.
    std::set<std::u32string> found;
    std::set<std::u32string> foundShort;
    for (int i = 0; i < solution.Count(); ++i) {
      std::u32string word;
      std::vector<int> path;
      for (int step = 0; step < solution.PathLength(i); ++step) {
        const int cell = solution.PathCell(i, step);
        if (step > 0) {
          ASSERT_TRUE(grilex_test::Touch(reference, path.back(), cell));
        }
        path.push_back(cell);
        // The word is spelled again from the cells of the path, so a path that does not match its
        // word is caught. A cell of two letters adds both.
        word += reference.cells[static_cast<std::size_t>(cell)];
      }
      ASSERT_EQ(grilex::Utf8(word), solution.Word(i)) << "the path spells the word";
      // Letters are code points, neither bytes nor cells: a Greek letter counts 1 though it takes
      // two bytes, and a cell of two letters counts 2.
      EXPECT_EQ(solution.Letters(i), static_cast<int>(word.size()));
      EXPECT_EQ(words.count(word), 1U);
      found.insert(word);
      if (solution.PathLength(i) <= 6) foundShort.insert(word);
    }
    // The two sets are compared one way each. What the reference finds must be among the engine's
    // words, but an engine word whose reported path has seven cells or more may be missing from
    // the reference, so just those with short paths are looked up there.
    const std::set<std::u32string> expected = grilex_test::SearchPaths(reference, words, 2, 6);
    for (const std::u32string& word : expected) {
      EXPECT_EQ(found.count(word), 1U) << grilex::Utf8(word) << ", round " << round;
    }
    for (const std::u32string& word : foundShort) {
      EXPECT_EQ(expected.count(word), 1U) << grilex::Utf8(word) << ", round " << round;
    }
    // With nothing expected, the first loop above would pass without checking a word.
    EXPECT_FALSE(expected.empty()) << "round " << round;
  }
}

// Words of the first `size` letters, made of random letters and so sharing
// many beginnings.
std::set<std::u32string> randomWords(const std::vector<std::string>& letters, std::size_t size,
                                     grilex::Random& random) {
  std::set<std::u32string> words;
  // The set drops repeats, so the loop runs until 3000 different words exist. The letters must
  // allow that many: 3 letters give 1089 words of two to six letters and the loop would never end;
  // 4 give 5456.
  while (words.size() < 3000) {
    std::string word;
    // Two to six letters, so that at one letter a cell the longest word still fits the six cells
    // the reference search goes.
    const std::uint64_t length = 2 + random.Below(5);
    for (std::uint64_t k = 0; k < length; ++k) word += letters[random.Below(size)];
    words.insert(decoded(word));
  }
  return words;
}

TEST(LettersTest, EngineOverOtherAlphabetsMatchesTheIndependentSearch) {
  grilex::Random random(7);
  const std::vector<std::string> all = seventyLetters();
  // 8 letters, narrow nodes of letters of two bytes; 40 and 64 letters, wide.
  for (const std::size_t size : {std::size_t{8}, std::size_t{40}, std::size_t{64}}) {
    const std::vector<std::string> letters(all.begin(), all.begin() + static_cast<long>(size));
    const std::set<std::u32string> words = randomWords(letters, size, random);
    std::vector<std::string> list;
    list.reserve(words.size());
    // The set orders words by code point with a prefix first, which is also the order in which a
    // lexicon lists them, so the list can be compared with Words() without sorting.
    for (const std::u32string& word : words) list.push_back(grilex::Utf8(word));
    const Lexicon packed = lexiconOf(list);
    EXPECT_EQ(packed.Words(), list);
    // Declared before the loaded lexicon and so destroyed after it, which keeps the folder there
    // while the lexicon may still be mapped from its file.
    const TempDir dir;
    ASSERT_TRUE(packed.Save(dir.File("words.glx")));
    const Lexicon loaded = Lexicon::Load(dir.File("words.glx"));
    EXPECT_EQ(loaded.Words(), list);
    EXPECT_EQ(loaded.LetterFrequencies(), packed.LetterFrequencies());
    SCOPED_TRACE(std::to_string(size) + " letters");
    expectSearchMatches(loaded, letters, words, random);
  }
}

// Little-endian numbers in a file's bytes.
void put(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint64_t get(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    // The cast to unsigned char keeps a byte of 0x80 or more from being extended with its sign
    // over the bytes already read.
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The checksum mended after a change, as the format computes it.
void resum(std::string& bytes) {
  constexpr std::size_t kChecksumAt = 808;
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  // The length must be a multiple of 8, or the last read would run past the end. Wide files keep
  // to this: 816 bytes of header and 16 a node.
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    hash = (hash ^ (at == kChecksumAt ? 0 : get(bytes, at, 8))) * 0x100000001B3ULL;
  }
  put(bytes, kChecksumAt, hash, 8);
}

TEST(LettersTest, WideFilesAreCheckedWhole) {
  // 40 letters: the words "αβ", "α" and "ω".
  std::vector<std::string> words = {"\xce\xb1\xce\xb2", "\xce\xb1", "\xcf\x89"};
  const std::vector<std::string> letters = seventyLetters();
  // These words bring in the letter a beside the 40, which makes the 41 asserted below.
  for (std::size_t k = 0; k < 40; ++k) words.push_back("a" + letters[k]);
  const TempDir dir;
  ASSERT_TRUE(lexiconOf(words).Save(dir.File("wide.glx")));
  const std::string good = *dir.Read("wide.glx");
  constexpr std::size_t kNodes = 816;
  ASSERT_EQ(get(good, 16, 4), 41U);
  struct Case {
    const char* name;
    void (*spoil)(std::string&);
    std::string reason;
  };
  // A wide node holds its child bits in 8 bytes, the index of its first child in 4 and its word
  // flag in 4. Changes meant for the checks of nodes and counts mend the checksum, or it would be
  // refused first; those to the version and the alphabet are refused before the checksum is looked
  // at.
  const Case cases[] = {
      {"a word flag of 2",
       [](std::string& b) {
         put(b, kNodes + 16 + 12, 2, 4);
         resum(b);
       },
       "it is corrupt: node 1 says whether it ends a word with a value other than 0 or 1"},
      {"a child past the letters",
       [](std::string& b) {
         // The 41 letters use bits 0 to 40, so bit 50 belongs to none.
         put(b, kNodes, get(b, kNodes, 8) | std::uint64_t{1} << 50, 8);
         resum(b);
       },
       "it is corrupt: node 0 has bits that stand for no letter"},
      {"the first child elsewhere",
       [](std::string& b) {
         // The root's children start at node 1. Node 7 exists too, so the refusal has to come from
         // the order of the nodes and not from a limit on the index.
         put(b, kNodes + 8, 7, 4);
         resum(b);
       },
       "it is corrupt: node 0 does not have its children where the next ones lie"},
      {"half a node cut", [](std::string& b) { b.resize(b.size() - 8); },
       "it is truncated: it has " + std::to_string(good.size() - 8) +
           " bytes where its header gives " + std::to_string(good.size())},
      {"a flipped word flag", [](std::string& b) { b[kNodes + 16 + 12] ^= 1; },
       "it is corrupt: its checksum does not match its contents"},
      {"version 1 of 41 letters", [](std::string& b) { put(b, 8, 1, 4); },
       "it is corrupt: a file of version 1 holds the letters a to z"},
      {"version 3", [](std::string& b) { put(b, 8, 3, 4); },
       "it is a compiled word list of version 3; this grilex reads versions 1 and 2: compile it "
       "again from its text"},
      {"read as narrow", [](std::string& b) { put(b, 16, 31, 4); },
       "it is corrupt: its header names letters past its alphabet"},
      {"a count past the letters",
       [](std::string& b) {
         // The letter counts start at byte 296 with 8 bytes a slot; slot 50 is past the 41 in use
         // and has to stay 0.
         put(b, 296 + 8 * 50, 1, 8);
         resum(b);
       },
       "it is corrupt: it counts letters past the alphabet"},
      {"a surrogate for a letter", [](std::string& b) { put(b, 24 + 4 * 40, 0xD800, 4); },
       "it is corrupt: letter 41 of its alphabet, U+D800, is not a lower-case letter"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.spoil(bytes);
    dir.Write("bad.glx", bytes);
    try {
      Lexicon::Load(dir.File("bad.glx"));
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const grilex::LexiconError& error) {
      EXPECT_EQ(error.reason, c.reason) << c.name;
    }
  }
  // The same file unspoiled loads, so the refusals above come from the changes made.
  EXPECT_EQ(Lexicon::Load(dir.File("wide.glx")).Words(), lexiconOf(words).Words());
}

}  // namespace

/*
 * Pins the exact text that Escaped, Quoted and FileLine return, so that a changed escape form or
 * cut-off wording fails here as a plain string mismatch.
 */
#include "Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace grilex {
namespace {

TEST(MessagesTest, EscapedLeavesOnlyPrintableTextThatCannotEndAQuote) {
  struct Case {
    // A std::string rather than a literal, because one row holds a zero byte and needs its length
    // of 8 given.
    std::string text;
    const char* shown;
  } cases[] = {
      {"salon", "salon"},
      {"two words, and 'quotes'", "two words, and 'quotes'"},
      {"say \"hi\"", R"(say \x22hi\x22)"},
      {"back\\slash", R"(back\x5cslash)"},
      {std::string("nul\0tab\t", 8), R"(nul\x00tab\x09)"},
      {"\xc3\xa4\x7f", R"(\xc3\xa4\x7f)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.text), c.shown) << c.shown;
}

TEST(MessagesTest, QuotedCutsLongTextsAndSaysHowLong) {
  const std::string sixty(MAX_SHOWN, 'a');
  EXPECT_EQ(Quoted("sal"), "\"sal\"");
  EXPECT_EQ(Quoted(sixty), "\"" + sixty + "\"");
  // The 61 is written out, so this holds only while MAX_SHOWN is 60.
  EXPECT_EQ(Quoted(sixty + "b"), "\"" + sixty + "\"... (61 bytes)");
  EXPECT_EQ(Quoted("a\"b"), R"("a\x22b")");
  // Only the start of a text was read.
  EXPECT_EQ(Quoted(sixty + "bb", 1024, false), "\"" + sixty + "\"... (more than 1024 bytes)");
  // Passing false makes the size a lower bound, so the note follows even a text shown whole.
  EXPECT_EQ(Quoted("ab", 2, false), "\"ab\"... (more than 2 bytes)");
}

TEST(MessagesTest, FileLineEscapesTheName) {
  EXPECT_EQ(FileLine("words.txt", 12), "words.txt:12");
  EXPECT_EQ(FileLine("standard input", 1), "standard input:1");
  EXPECT_EQ(FileLine("odd\nname", 3), R"(odd\x0aname:3)");
}

}  // namespace
}  // namespace grilex

// Runs grilex best as a person would: the search with its seeds and
// bounds, the proof whole, in shards and resumed, the merge, and the
// errors with their status.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

// GRILEX_PROGRAM must be defined when this file is compiled, since nothing here gives it a
// default. The tests start that program as a process of its own and see just its status and its
// two outputs.
const char* const kGrilex = GRILEX_PROGRAM;

// A list whose 2 x 2 boards are quick to try and to prove.
const char* const kWords = "ate\neat\ntea\neta\nseat\neats\nteas\nates\nsat\nset\ntas\nsea\n";

// Runs in the test's folder with nothing on standard input, so a bare name such as empty.txt, and
// the dictionary.txt picked without -d, is found there.
ProcessResult grilex(const TempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(kGrilex, args, dir.path(), std::string());
}

// The fields of a result line of --prove.
std::map<std::string, std::string> fields(const std::string& line) {
  std::map<std::string, std::string> out;
  // Only the first line counts. Without a line end, find gives npos and substr keeps the whole
  // text.
  std::istringstream in(line.substr(0, line.find('\n')));
  std::string part;
  // The first part has no name on the line, so it is stored under "tag", where joined looks for
  // it.
  std::getline(in, part, '\t');
  out["tag"] = part;
  while (std::getline(in, part, '\t')) {
    // Splits at the first equals sign, so "shard=2/4" gives shard and 2/4. In a part without one,
    // npos + 1 wraps to 0 and the part becomes both name and value.
    const auto equals = part.find('=');
    out[part.substr(0, equals)] = part.substr(equals + 1);
  }
  return out;
}

// The inverse of fields, used to write a result line with some fields changed. The map keeps its
// keys sorted, so the order of the line has to come from the list of names here. A field missing
// from the map throws from at(), and one not in the list is dropped.
std::string joined(const std::map<std::string, std::string>& f) {
  std::string line = f.at("tag");
  for (const char* name : {"size", "min", "list", "letters", "shard", "classes", "complete",
                           "excluded", "share", "points", "words", "board", "left"}) {
    line += std::string("\t") + name + "=" + f.at(name);
  }
  return line + "\n";
}

// Googletest builds a new fixture for each test, so each has its own folder and files written by
// one test are not seen by another.
class GrilexBestTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("dictionary.txt", kWords); }
  TempDir dir;
};

TEST_F(GrilexBestTest, SearchIsReproducibleForASeedAndJobs) {
  // The thread count is fixed along with the seed: the test asks for the same output from the same
  // seed and the same -j, not across different values of -j.
  const std::vector<std::string> args = {"best", "--size", "2x2", "--seed", "7", "--boards",
                                         "5000", "-j",     "3",   "--top",  "3"};
  const ProcessResult first = grilex(dir, args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(grilex(dir, args).out, first.out);
  // Best first: board, words, points. Every cell of a 2 x 2 board touches
  // every other, so the best holds all 12 words of a, e, s and t.
  std::istringstream lines(first.out);
  std::string board;
  int words = 0;
  int points = 0;
  // Reading with >> works because the board is printed without spaces. All 12 words have 3 or 4
  // letters and score 1 each, so words and points are both 12.
  ASSERT_TRUE(lines >> board >> words >> points);
  EXPECT_EQ(points, 12);
  EXPECT_EQ(words, 12);
  EXPECT_EQ(first.err.find("grilex: 5000 boards tried in "), 0U) << first.err;
  EXPECT_NE(first.err.find(" on 3 threads)\n"), std::string::npos);

  // Fewer boards than threads: those with none to try end at once.
  const ProcessResult few =
      grilex(dir, {"best", "--size", "2x2", "--seed", "7", "--boards", "3", "-j", "8"});
  ASSERT_EQ(few.exitCode, 0) << few.err;
  // Without --top a single board is printed, even though 8 threads shared 3 boards.
  EXPECT_EQ(std::count(few.out.begin(), few.out.end(), '\n'), 1);
  EXPECT_EQ(few.err.find("grilex: 3 boards tried in "), 0U) << few.err;

  // Here the search ends by its own rule instead of a fixed number of boards, and must still stop
  // at the same result when run again.
  const ProcessResult stable =
      grilex(dir, {"best", "--size", "2x2", "--seed", "7", "--until-stable", "300", "-j", "2"});
  ASSERT_EQ(stable.exitCode, 0) << stable.err;
  EXPECT_EQ(
      grilex(dir, {"best", "--size", "2x2", "--seed", "7", "--until-stable", "300", "-j", "2"}).out,
      stable.out);
}

TEST_F(GrilexBestTest, SearchWithoutASeedSaysTheOneItDrew) {
  // The drawn seed differs from run to run, so no fixed board can be expected. The test reads the
  // seed from standard error and runs the same search with it.
  const ProcessResult drawn = grilex(dir, {"best", "--size", "2x2", "--boards", "3000", "-j", "2"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  ASSERT_EQ(drawn.err.find("grilex: seed "), 0U) << drawn.err;
  // 13 is the length of "grilex: seed ", so this takes the rest of the first line. The check above
  // has to come first, as the offset means nothing if the line starts otherwise.
  const std::string seed = drawn.err.substr(13, drawn.err.find('\n') - 13);
  EXPECT_EQ(
      grilex(dir, {"best", "--size", "2x2", "--boards", "3000", "-j", "2", "--seed", seed}).out,
      drawn.out);
}

TEST_F(GrilexBestTest, ProofWholeAndInShardsMerged) {
  // Proves in one run what the three shards below prove together; both must end at 12 points.
  const ProcessResult whole = grilex(dir, {"best", "--prove", "--size", "2x2", "--seed", "1"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto line = fields(whole.out);
  EXPECT_EQ(line.at("tag"), "grilex-best-proof-1");
  EXPECT_EQ(line.at("complete"), "yes");
  EXPECT_EQ(line.at("left"), "-");
  EXPECT_EQ(line.at("points"), "12");
  EXPECT_EQ(line.at("shard"), "1/1");
  EXPECT_NE(whole.err.find("grilex: proved: no 2x2 board scores more than 12 points ("),
            std::string::npos)
      << whole.err;

  std::vector<std::string> merge = {"best", "--merge"};
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "shard-" + std::to_string(k);
    // The shards use another seed than the whole proof, and the bound they reach must be the same.
    const ProcessResult part = grilex(dir, {"best", "--prove", "--size", "2x2", "--seed", "2",
                                            "--shard", std::to_string(k) + "/3"});
    ASSERT_EQ(part.exitCode, 0) << part.err;
    EXPECT_EQ(fields(part.out).at("complete"), "yes");
    dir.Write(name, part.out);
    // The merge gets the full path of each file, added in the order 1/3, 2/3, 3/3.
    merge.push_back(dir.File(name));
  }
  const ProcessResult merged = grilex(dir, merge);
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  // The two 12s are the words and points that end the line of the best board; the verdict follows
  // on the next line.
  EXPECT_NE(merged.out.find("\t12\t12\nproved: no 2x2 board scores more than 12 points\n"),
            std::string::npos)
      << merged.out;

  // Drops the file added last, shard 3/3, which is the one the message must then name. A merge
  // that lacks shards still ends with status 0; only the text says that nothing is proved.
  merge.pop_back();
  const ProcessResult partial = grilex(dir, merge);
  ASSERT_EQ(partial.exitCode, 0) << partial.err;
  EXPECT_NE(partial.out.find("\nnot proved: "), std::string::npos) << partial.out;
  EXPECT_NE(partial.out.find("; shards missing: 3/3\n"), std::string::npos) << partial.out;
}

// A line that left classes is taken up again by --resume, which settles
// them and writes the whole line.
TEST_F(GrilexBestTest, ResumeSettlesTheClassesLeft) {
  // This run finishes. The test then edits its line to look like one that stopped with every class
  // of the shard still to do, which avoids having to stop a run at the right moment.
  const ProcessResult part =
      grilex(dir, {"best", "--prove", "--size", "2x2", "--seed", "1", "--shard", "2/4"});
  ASSERT_EQ(part.exitCode, 0) << part.err;
  auto line = fields(part.out);
  // The classes of shard 2/4, as --prove deals them out.
  std::string left;
  std::string other;
  for (std::uint64_t i = 0; i < std::stoull(line.at("classes")); ++i) {
    // The product wraps at 64 bits and its upper half modulo 4 gives the shard, counted from 0, so
    // 1 means 2/4. Class 0 gives 0x9E3779B9, remainder 1, and belongs here; class 1 gives
    // 0x3C6EF372, remainder 2, and goes to shard 3/4. This must stay the same as the rule in the
    // program, or the resumed run refuses the list.
    if (((i + 1) * 0x9E3779B97F4A7C15ULL >> 32) % 4 == 1) {
      left += (left.empty() ? "" : ",") + std::to_string(i);
    } else {
      // Keeps the last class that is in another shard, for the refusal tested below.
      other = std::to_string(i);
    }
  }
  // These three fields must agree with each other: not complete, no share excluded, and the
  // classes left listed with commas. The board and its points stay as the finished run gave them.
  line["complete"] = "no";
  line["excluded"] = "0";
  line["left"] = left;
  dir.Write("stopped", joined(line));
  const ProcessResult resumed =
      grilex(dir, {"best", "--prove", "--size", "2x2", "--resume", dir.File("stopped")});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  const auto done = fields(resumed.out);
  EXPECT_EQ(done.at("complete"), "yes");
  // No --shard is passed to the resumed run, so 2/4 can come only from the file.
  EXPECT_EQ(done.at("shard"), "2/4");
  EXPECT_EQ(done.at("left"), "-");
  EXPECT_EQ(done.at("excluded"), "1.000000000");
  EXPECT_EQ(done.at("points"), fields(part.out).at("points"));

  // A class of another shard, or past the last, is no class this line left.
  std::string withOther = left;
  withOther += "," + other;
  // The first list is right but for its last entry, so one foreign class is enough for a refusal.
  // The second is a number past the end.
  for (const std::string& wrong : {withOther, std::string("99999")}) {
    line["left"] = wrong;
    dir.Write("wrong", joined(line));
    const ProcessResult refused =
        grilex(dir, {"best", "--prove", "--size", "2x2", "--resume", dir.File("wrong")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(" is not one of shard 2/4\n"), std::string::npos) << refused.err;
  }
  // The board must hold the points the line says.
  line = fields(part.out);
  line["points"] = "13";
  dir.Write("wrong", joined(line));
  const ProcessResult refused =
      grilex(dir, {"best", "--prove", "--size", "2x2", "--resume", dir.File("wrong")});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err, "grilex: " + dir.File("wrong") + ": board " + line.at("board") +
                             " holds 12 points, not 13\n");
}

TEST_F(GrilexBestTest, ErrorsGiveOneLineAndTheirStatus) {
  const ProcessResult whole = grilex(dir, {"best", "--prove", "--size", "2x2", "--seed", "1"});
  ASSERT_EQ(whole.exitCode, 0);
  dir.Write("good", whole.out);
  dir.Write("bad", "# not a result\n");
  // The altered copies below each change one field of a good line, so a refusal can be traced to
  // that field.
  auto other = fields(whole.out);
  other["list"] = "0000000000000000";
  dir.Write("other", joined(other));
  auto shards = fields(whole.out);
  shards["shard"] = "1/2";
  dir.Write("split", joined(shards));
  auto many = fields(whole.out);
  many["shard"] = "1/100000";
  dir.Write("many", joined(many));
  // One character more than 2^20, 1048577 in all, before the line ends.
  dir.Write("huge", std::string(std::size_t{1} << 20, 'x') + "x\n");
  dir.Write("empty.txt", "");
  // Both words have two letters, under the minimum of 3, so this list has nothing to score
  // although it is not empty.
  dir.Write("long.txt", "ab\ncd\n");
  // An empty message stands for any single line; otherwise standard error must match to the byte,
  // line end included.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Status 2 goes with wrong arguments and with result files that do not fit, status 1 with a file
  // that cannot be read or a dictionary with nothing to score. The number of classes is taken from
  // the whole proof, not written out.
  const std::vector<Case> cases = {
      {{"--shard", "1/2"}, 2, "grilex: --shard and --resume go with --prove\n"},
      {{"--prove", "--shard", "0/2"},
       2,
       "grilex: --shard 0/2: expected K/N with 1 <= K <= N, such as 1/4\n"},
      {{"--prove", "--shard", "3/2"},
       2,
       "grilex: --shard 3/2: expected K/N with 1 <= K <= N, such as 1/4\n"},
      {{"--merge"}, 2, "grilex: --merge needs the result files of the shards\n"},
      {{"--merge", "--prove", dir.File("good")},
       2,
       "grilex: --merge takes result files, not --prove, --shard or --resume\n"},
      {{"extra"}, 2, "grilex: files are for --merge; grilex best takes no extra\n"},
      {{"--merge", dir.File("bad")},
       2,
       "grilex: " + dir.File("bad") +
           ":1: not a result line of grilex best --prove (it starts with grilex-best-proof-1)\n"},
      {{"--merge", dir.File("good"), dir.File("other")},
       2,
       "grilex: " + dir.File("other") + ":1: its list is 0000000000000000, not " +
           fields(whole.out).at("list") + " as in " + dir.File("good") +
           ":1; only shards of one proof merge\n"},
      {{"--merge", dir.File("good"), dir.File("split")},
       2,
       "grilex: " + dir.File("split") + ":1: shard 1/2 is of another split than " +
           dir.File("good") + ":1\n"},
      {{"--merge", dir.File("many")},
       2,
       "grilex: " + dir.File("many") + ":1: shard 1/100000 is not one of " +
           fields(whole.out).at("classes") + " classes split into shards\n"},
      {{"--merge", dir.File("huge")},
       2,
       "grilex: " + dir.File("huge") + ":1: a line is longer than any result line\n"},
      {{"--prove", "--size", "2x2", "--seed", "1", "--shard", "1/100000"},
       2,
       "grilex: --shard 1/100000: a 2x2 proof has " + fields(whole.out).at("classes") +
           " classes to deal out to shards\n"},
      {{"--merge", dir.File("missing")},
       1,
       "grilex: cannot read " + dir.File("missing") + ": No such file or directory\n"},
      {{"--prove", "--size", "3x3", "--resume", dir.File("good")},
       2,
       "grilex: " + dir.File("good") +
           ": its size is 2x2, this run's 3x3 (the same word list, -m and --size)\n"},
      {{"--prove", "--size", "2x2", "--resume", dir.File("empty.txt")},
       2,
       "grilex: " + dir.File("empty.txt") + ": holds no result line\n"},
      {{"--size", "2x2", "--seed", "1", "-d", "empty.txt"},
       1,
       "grilex: dictionary empty.txt holds no word of 3 to 4 letters to score\n"},
      {{"--size", "2x2", "--seed", "1", "-d", "long.txt"},
       1,
       "grilex: dictionary long.txt holds no word of 3 to 4 letters to score\n"},
      {{"--size", "9x9"}, 2, ""},
      {{"--seed", "-1"},
       2,
       "grilex: --seed -1: expected a whole number from 0 to 18446744073709551615\n"},
      {{"--seed", "18446744073709551616"},
       2,
       "grilex: --seed 18446744073709551616: expected a whole number from 0 to "
       "18446744073709551615\n"},
      {{"--top", "0"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"best"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = grilex(dir, args);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    // A refused run prints nothing on standard output, so a script cannot take part of a result
    // for a whole one.
    EXPECT_EQ(result.out, "");
    if (c.message.empty()) {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    } else {
      EXPECT_EQ(result.err, c.message);
    }
  }
}

TEST_F(GrilexBestTest, HelpNamesTheMethod) {
  const ProcessResult help = grilex(dir, {"best", "--help"});
  ASSERT_EQ(help.exitCode, 0);
  // The help is wrapped to the terminal: a phrase may span two lines.
  std::string text = help.out;
  std::replace(text.begin(), text.end(), '\n', ' ');
  for (const char* phrase : {"simulated annealing", "--until-stable", "--boards", "--prove",
                             "--shard", "--resume", "--merge", "branch and bound"}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  }
  const ProcessResult usage = grilex(dir, {"--help"});
  // The line end and two spaces before the name make this match the entry in the list of commands,
  // not the word "best" in a sentence.
  EXPECT_NE(usage.out.find("\n  best "), std::string::npos) << usage.out;
}

}  // namespace

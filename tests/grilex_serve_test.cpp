// Runs the built grilex serve as a process on a free port and talks to it as
// the page and scripts do: solve, check, random and the lists answer what the
// commands do; bad requests get the status and the message they should;
// garbage, half requests and a thousand connections at once leave it
// answering; SIGTERM and SIGINT end it cleanly. Also solve --show, on a
// terminal and off it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;
using Json = nlohmann::json;

const char* const kGrilex = GRILEX_PROGRAM;
const char* const kWordsFile = GRILEX_WORDS_FILE;
// Sixteen letters with no separators read as a 4x4 board, row by row: "auco", "nlni", "osae",
// "maie". The cell in row r and column c, both counted from 0, is therefore the letter at index r
// * 4 + c.
const char* const kBuiltIn = "auconlniosaemaie";

// grilex serve --port 0 with `args`, started and read up to the line that
// gives its URL.
class Server {
 public:
  // `prefix`, when given, is a program and its arguments that run grilex
  // (prlimit and its limits).
  explicit Server(const std::vector<std::string>& args,
                  const std::vector<std::string>& prefix = {}) {
    // `argv` will point into the strings of this vector, so it must be complete before the
    // pointers are taken and must stay alive until the spawn. The copy also gives the writable
    // characters that `char*` asks for.
    std::vector<std::string> words = prefix;
    words.insert(words.end(), {kGrilex, "serve", "--port", "0"});
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The extra place is for the null pointer that marks the end of the argument list.
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: its standard output and error
    // become the write ends of the two pipes, then the read ends, which belong to the test, are
    // closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // The "p" variant looks the name up in PATH, so a bare "prlimit" is found. prlimit replaces
    // itself with the command it is given, so `pid_` is still grilex's own process and signals
    // sent to it reach the server.
    EXPECT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the test held the write ends open, its reads would never see the end of the output.
    // Both the loop below, when the program quits early, and the one in Stop() depend on that end.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    // Waits for the URL line; a bound against a hang, not a speed check.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop ends in one of three ways: a whole line has come, the output has ended, or the time
    // is up. In the last two `port_` stays 0 unless what was read already holds the port.
    while (firstLine_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd ready{out_, POLLIN, 0};
      // Waits a second at most, so that the deadline is looked at again even when the program
      // prints nothing.
      if (poll(&ready, 1, 1000) <= 0) continue;
      char buffer[256];
      const ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
      firstLine_.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string start = "grilex: serving http://127.0.0.1:";
    // std::stoi stops at the first character that is not a digit, so "40123/ (Ctrl-C to stop)"
    // gives 40123. A line that starts differently leaves the port at 0, and the tests take 0 to
    // mean that the server did not start.
    if (firstLine_.rfind(start, 0) == 0) port_ = std::stoi(firstLine_.substr(start.size()));
  }
  // Covers the tests that never call Stop() and those that an ASSERT leaves early. After Stop()
  // the process has been reaped and its number may belong to another process, so `ended_` keeps
  // the kill from being sent.
  ~Server() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  // A copy would kill the same process and close the same descriptors a second time.
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int Port() const { return port_; }
  const std::string& FirstLine() const { return firstLine_; }
  pid_t Pid() const { return pid_; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // A request that waits its turn behind others gets up to 60 seconds before the client gives up
    // and the test sees no answer.
    client.set_read_timeout(60, 0);
    return client;
  }

  // Sends `signal` and waits for the end: the exit status, or -1 when a
  // signal ended it; `err` gets what it wrote on standard error.
  int Stop(int signalNumber, std::string& err) {
    kill(pid_, signalNumber);
    int status = 0;
    // Reaps the process as well as waiting for it, so this may be done once for each server;
    // `ended_` then tells the destructor to leave it alone.
    waitpid(pid_, &status, 0);
    ended_ = true;
    char buffer[4096];
    ssize_t got = 0;
    // What the process wrote stays in the pipe after its end. With the last write end gone, read()
    // gives 0 once the pipe is empty, and the loop stops.
    while ((got = read(err_, buffer, sizeof buffer)) > 0)
      err.append(buffer, static_cast<std::size_t>(got));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // 0 until the URL line has been read and understood.
  int port_ = 0;
  bool ended_ = false;
  std::string firstLine_;
};

// Each call makes a client of its own, so no connection is carried over from an earlier request.
// With no answer it records a failure and returns a null value; a wrong status is recorded too,
// but the body is still parsed and returned, so that the caller can go on to check the message.
Json post(const Server& server, const std::string& path, const Json& body, int expected = 200) {
  httplib::Client client = server.Client();
  const httplib::Result result = client.Post(path, body.dump(), "application/json");
  if (!result) {
    ADD_FAILURE() << path << ": no answer";
    return {};
  }
  EXPECT_EQ(result->status, expected) << path << " " << body.dump() << "\n" << result->body;
  return Json::parse(result->body);
}

Json get(const Server& server, const std::string& path, int expected = 200) {
  httplib::Client client = server.Client();
  const httplib::Result result = client.Get(path);
  if (!result) {
    ADD_FAILURE() << path << ": no answer";
    return {};
  }
  EXPECT_EQ(result->status, expected) << path << "\n" << result->body;
  return Json::parse(result->body);
}

// One server over the shipped word list, for the tests that only ask.
class ServeTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, and all its tests share this process, so none of
  // them may stop it. The "words=" part gives the list the name that the random test expects back.
  static void SetUpTestSuite() { server_ = new Server({"-d", std::string("words=") + kWordsFile}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static Server* server_;
};
Server* ServeTest::server_ = nullptr;

TEST_F(ServeTest, PrintsTheUrlToOpen) {
  ASSERT_GT(server_->Port(), 0) << server_->FirstLine();
  EXPECT_EQ(server_->FirstLine(), "grilex: serving http://127.0.0.1:" +
                                      std::to_string(server_->Port()) + "/ (Ctrl-C to stop)\n");
}

// Puts the same board to the command and to the server and compares the parsed values, so spacing
// and the order of the keys make no difference.
TEST_F(ServeTest, SolveAnswersWhatSolveWritesAsJson) {
  const TempDir dir;
  struct Case {
    std::string board;
    std::string size;
    int minLength;
  };
  const Case cases[] = {
      {kBuiltIn, "", 3},
      {"auco/nlni/osae/maie", "", 4},
      {"qu a r t / e s e n", "", 3},
      {"stare.lines.", "3x4", 3},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl", "8x8", 3}};
  for (const Case& c : cases) {
    Json body{{"board", c.board}, {"min_length", c.minLength}};
    std::vector<std::string> args = {"solve", c.board,    "--format", "json",
                                     "-d",    kWordsFile, "-m",       std::to_string(c.minLength)};
    // An empty size means that the option is left out on both sides, and each has to find the
    // shape from the board alone.
    if (!c.size.empty()) {
      body["size"] = c.size;
      args.insert(args.end(), {"--size", c.size});
    }
    const ProcessResult solved = RunProgram(kGrilex, args, dir.path(), std::string());
    ASSERT_EQ(solved.exitCode, 0) << solved.err;
    EXPECT_EQ(post(*server_, "/api/solve", body), Json::parse(solved.out)) << c.board;
  }
}

TEST_F(ServeTest, CheckGivesTheVerdictsOfCheck) {
  const TempDir dir;
  // The order matters, as verdicts are looked up by index below: "LANE" repeats "lane" in other
  // letters and must come after it, and "zzzzqx" at index 3 is the one that must have no path.
  const std::vector<std::string> claims = {"lane", "LANE",  "ae",       "zzzzqx",
                                           "sane", "salon", "unsalnoi", "unslain"};
  std::vector<std::string> args = {"check", kBuiltIn, "-d", kWordsFile};
  args.insert(args.end(), claims.begin(), claims.end());
  const ProcessResult checked = RunProgram(kGrilex, args, dir.path(), std::string());
  // Some of the claims do not count.
  ASSERT_EQ(checked.exitCode, 1) << checked.err;
  const Json answer = post(*server_, "/api/check", {{"board", kBuiltIn}, {"words", claims}});
  ASSERT_EQ(answer["words"].size(), claims.size());
  std::istringstream lines(checked.out);
  // Past the line that names the dictionary, and the blank one after it.
  std::string header;
  std::getline(lines, header);
  ASSERT_EQ(header.rfind("Dictionary: ", 0), 0U) << header;
  std::getline(lines, header);
  int total = 0;
  int counted = 0;
  // The verdicts come in the order of the claims, one for each line of the command's output, so
  // both are read in step.
  for (const Json& verdict : answer["words"]) {
    std::string line;
    std::getline(lines, line);
    // The command pads the word with spaces before its verdict. The search starts just past the
    // word: in "teal  1 point" it starts at index 4, finds the "1" at index 6 and leaves "1
    // point".
    const std::string said =
        line.substr(line.find_first_not_of(' ', verdict["word"].get<std::string>().size()));
    // Rebuilds the command's wording from the JSON fields: 1 gives "1 point", 2 gives "2 points",
    // and a word that does not count gives "0 points, " and its reason.
    const std::string expected = verdict["counts"].get<bool>()
                                     ? std::to_string(verdict["points"].get<int>()) +
                                           (verdict["points"] == 1 ? " point" : " points")
                                     : "0 points, " + verdict["reason"].get<std::string>();
    EXPECT_EQ(said, expected) << verdict.dump();
    // A reason is there exactly when the word does not count.
    EXPECT_EQ(verdict["counts"], verdict["reason"].is_null()) << verdict.dump();
    total += verdict["points"].get<int>();
    counted += verdict["counts"].get<bool>() ? 1 : 0;
  }
  // The totals of the answer must agree with its own verdicts, added up above.
  EXPECT_EQ(answer["points"], total);
  EXPECT_EQ(answer["counted"], counted);
  EXPECT_EQ(answer["claimed"], claims.size());
  // A word on the board comes with its path, which spells it.
  const Json& lane = answer["words"][0];
  ASSERT_TRUE(lane.contains("path"));
  std::string spelled;
  // Each cell is a pair of row and column counted from 0. "lane" can run through [1,1], [2,2],
  // [1,2], [2,3], which are the indexes 5, 10, 6 and 11 of the board's text.
  for (const Json& cell : lane["path"])
    spelled += kBuiltIn[cell[0].get<int>() * 4 + cell[1].get<int>()];
  EXPECT_EQ(spelled, "lane");
  EXPECT_EQ(answer["words"][1]["reason"], "already counted");
  EXPECT_FALSE(answer["words"][3].contains("path"));
}

TEST_F(ServeTest, RandomDrawsBoardsThatSolveReads) {
  const Json lists = get(*server_, "/api/dictionaries");
  EXPECT_EQ(lists["dictionaries"][0]["name"], "words");
  // A count this high shows that the whole shipped list was loaded and not a small one.
  EXPECT_GT(lists["dictionaries"][0]["words"].get<int>(), 100000);
  struct Case {
    std::string query;
    int rows;
    int cols;
  };
  for (const Case& c :
       {Case{"", 4, 4}, Case{"?size=5x6", 5, 6}, Case{"?size=3x3&min_words=5", 3, 3},
        Case{"?size=8x8&dictionary=words&qu=1", 8, 8}}) {
    const Json drawn = get(*server_, "/api/random" + c.query);
    EXPECT_EQ(drawn["rows"], c.rows) << c.query;
    EXPECT_EQ(drawn["cols"], c.cols) << c.query;
    EXPECT_EQ(drawn["dictionary"], "words");
    // The drawn board goes back as text together with its size, so a draw that solve could not
    // read in that shape would fail here.
    const Json solved = post(*server_, "/api/solve",
                             {{"board", drawn["board"]},
                              {"size", std::to_string(c.rows) + "x" + std::to_string(c.cols)}});
    EXPECT_EQ(solved["rows"], c.rows) << drawn.dump();
    // Not each draw has to state a count, but one that does must agree with a full solve of the
    // same board.
    if (drawn.contains("count")) {
      EXPECT_EQ(drawn["count"], solved["count"]) << drawn.dump();
    }
  }
}

TEST_F(ServeTest, BadRequestsGetTheirStatusAndAMessage) {
  std::string tooMany = "[";
  // 1001 one-letter words, with a comma before each but the first. The refusal has to name that
  // number.
  for (int i = 0; i < 1001; ++i) tooMany += std::string(i == 0 ? "" : ",") + "\"a\"";
  tooMany += "]";
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string error;  // a part of the message
  };
  // Cells, rows and columns in the messages count from 1: in "ab1c", a 2x2 board, the "1" is cell
  // 3, at row 2, column 1. The last case sends 65 * 1024 = 66560 bytes, more than the 65536 that
  // its message must name.
  const Case cases[] = {
      {"POST", "/api/solve", "garbage", 400, "not JSON"},
      {"POST", "/api/solve", "[1, 2]", 400, "not a JSON object"},
      {"POST", "/api/solve", "{}", 400, "\"board\""},
      {"POST", "/api/solve", R"({"board": 5})", 400, "\"board\""},
      {"POST", "/api/solve", R"({"board": "ab1c"})", 400, "cell 3 (row 2, column 1)"},
      {"POST", "/api/solve", R"({"board": "abcd", "size": "9x9"})", 400, "9x9"},
      {"POST", "/api/solve", R"({"board": "abcd", "size": 4})", 400, "\"size\""},
      {"POST", "/api/solve", R"({"board": "abcd", "dictionary": "nope"})", 400, "\"nope\""},
      {"POST", "/api/solve", R"({"board": "abcd", "min_length": 0})", 400, "\"min_length\""},
      {"POST", "/api/solve", R"({"board": "abcd", "qu": "yes"})", 400, "\"qu\""},
      {"POST", "/api/solve", "{\"board\": \"\xff\"}", 400, "not JSON"},
      {"POST", "/api/check", R"({"board": "abcd"})", 400, "\"words\""},
      {"POST", "/api/check", R"({"board": "abcd", "words": [1]})", 400, "\"words\"[0]"},
      {"POST", "/api/check", R"({"board": "abcd", "words": )" + tooMany + "}", 400, "1001"},
      {"POST", "/api/check", R"({"board": "abcd", "words": [")" + std::string(1025, 'a') + "\"]}",
       400, "longer than any word"},
      {"GET", "/api/random?size=0x3", "", 400, "size"},
      {"GET", "/api/random?size=9x9", "", 400, "size"},
      {"GET", "/api/random?min_words=-1", "", 400, "min_words"},
      {"GET", "/api/random?dictionary=nope", "", 400, "\"nope\""},
      {"GET", "/nothing", "", 404, "/nothing"},
      {"GET", "/index.html", "", 404, "/index.html"},
      {"GET", "/../etc/passwd", "", 404, "passwd"},
      {"GET", "/%2e%2e/%2e%2e/etc/passwd", "", 404, "passwd"},
      {"GET", "/api/solve", "", 405, "POST"},
      {"DELETE", "/api/random", "", 405, "GET"},
      {"POST", "/", "{}", 405, "GET"},
      {"POST", "/api/solve", std::string(std::size_t{65} * 1024, ' '), 413, "65536"},
  };
  for (const Case& c : cases) {
    httplib::Client client = server_->Client();
    // The body goes out with POST alone; for GET and DELETE the column stays empty.
    httplib::Result result = std::string(c.method) == "GET" ? client.Get(c.path)
                             : std::string(c.method) == "DELETE"
                                 ? client.Delete(c.path)
                                 : client.Post(c.path, c.body, "application/json");
    ASSERT_TRUE(result) << c.method << " " << c.path;
    // Cutting the body to 80 characters keeps the 65 KB case from filling the failure message.
    EXPECT_EQ(result->status, c.status) << c.method << " " << c.path << " " << c.body.substr(0, 80);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8")
        << c.path;
    // With exceptions turned off, a body that is not JSON becomes a discarded value. That is not
    // an object, so the next line fails and shows the body instead of ending the test with an
    // exception.
    const Json answer = Json::parse(result->body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << result->body;
    EXPECT_NE(answer.value("error", std::string()).find(c.error), std::string::npos)
        << c.method << " " << c.path << ": " << result->body;
    // For these cases the expected text is the method the path does take, so it must also be what
    // the Allow header starts with.
    if (c.status == 405) {
      EXPECT_EQ(result->get_header_value("Allow").find(c.error), 0U) << c.path;
    }
  }
}

TEST_F(ServeTest, ThePageIsBuiltIn) {
  httplib::Client client = server_->Client();
  for (const char* path : {"/", "/app.js", "/style.css"}) {
    const httplib::Result result = client.Get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 200) << path;
    EXPECT_GT(result->body.size(), 100U) << path;
    EXPECT_NE(result->get_header_value("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
  }
  const httplib::Result page = client.Get("/");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Both searches give the same place when the first "http" in the page is the start of the SVG or
  // XHTML style namespace name, and both give npos when the page has no "http" at all.
  EXPECT_EQ(page->body.find("http"), page->body.find("http://www.w3.org"))
      << "nothing from outside";
}

// A raw connection to the server, for what no HTTP client sends.
int connectTo(int port, bool wait = true) {
  // Without `wait` the socket does not block, so connect() returns before the connection is made.
  const int socketFd = socket(AF_INET, SOCK_STREAM | (wait ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // For a socket that does not block, EINPROGRESS means that the connection is under way; poll()
  // reports it writable later. Other errors give -1. The caller owns the descriptor it gets and
  // has to close it.
  if (connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      (wait || errno != EINPROGRESS)) {
    close(socketFd);
    return -1;
  }
  return socketFd;
}

// MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE would
// end the whole test program.
void sendAll(int socketFd, const std::string& text) {
  // A connection the server has closed already may refuse the rest.
  const ssize_t sent = send(socketFd, text.data(), text.size(), MSG_NOSIGNAL);
  static_cast<void>(sent);
}

// All the server sends on `socketFd` until it closes the connection; then
// closes it here too.
std::string readToEnd(int socketFd) {
  std::string answer;
  char buffer[4096];
  ssize_t got = 0;
  // Ends at 0, when the server has closed, and at -1, such as after a reset; what came before is
  // returned in both cases. As the loop blocks until then, it suits requests after which the
  // server closes the connection.
  while ((got = recv(socketFd, buffer, sizeof buffer, 0)) > 0)
    answer.append(buffer, static_cast<std::size_t>(got));
  close(socketFd);
  return answer;
}

// Opens `count` connections to `port` at once and sends garbage and half
// requests of every kind on them, then closes them all.
void flood(int port, int count) {
  // The entry that starts with a zero byte needs its length of 8 spelled out, or the string would
  // end before its first character. The empty entry sends nothing, so its connection stays silent
  // until the end.
  const std::vector<std::string> garbage = {
      "GARBAGE\r\n\r\n",
      std::string(20000, 'x') + "\r\n\r\n",
      "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n\r\n",
      "POST /api/solve HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"board\":",
      "POST /api/solve HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST /api/solve HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\n" + std::string(20000, 'h'),
      "GET / HTTP/1.1\r\n",
      std::string("\0\1\2\3\r\n\r\n", 8),
      "",
  };
  // All at once: each connection is started without waiting for the
  // server to take it, then given its garbage as soon as it is taken.
  std::vector<int> sockets;
  sockets.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) sockets.push_back(connectTo(port, false));
  std::vector<bool> sent(sockets.size(), false);
  std::size_t left = sockets.size();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (left > 0 && std::chrono::steady_clock::now() < until) {
    // Built again in each round with all the sockets, also those already served, so that index i
    // means the same connection in `sockets`, `sent` and `waiting`.
    std::vector<pollfd> waiting;
    waiting.reserve(sockets.size());
    for (const int socketFd : sockets) waiting.push_back({socketFd, POLLOUT, 0});
    poll(waiting.data(), waiting.size(), 100);
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      // A connection that failed to open is -1 in the list. poll() skips negative descriptors and
      // leaves their events at 0, so it is never counted as served, and the check after the loop
      // fails.
      if (sent[i] || waiting[i].revents == 0) continue;
      // The ten kinds are dealt out in turn: connection 27 gets entry 7, and a flood of 1000 sends
      // each kind 100 times.
      sendAll(sockets[i], garbage[i % garbage.size()]);
      sent[i] = true;
      --left;
    }
  }
  EXPECT_EQ(left, 0U) << "every connection was taken";
  for (const int socketFd : sockets) close(socketFd);
}

TEST_F(ServeTest, GarbageHalfRequestsAndAThousandConnectionsLeaveItAnswering) {
  flood(server_->Port(), 1000);
  // Once they are gone, it answers as before.
  const Json solved = post(*server_, "/api/solve", {{"board", kBuiltIn}});
  EXPECT_GT(solved["count"].get<int>(), 100);
  EXPECT_EQ(kill(server_->Pid(), 0), 0) << "still running";
}

TEST_F(ServeTest, ConnectionsThatSayNothingMakeOthersWaitNotFail) {
  // More silent connections than threads, held open: each is dropped once
  // the time for a request has passed, and the request behind them answered.
  std::vector<int> silent;
  silent.reserve(40);
  for (int i = 0; i < 40; ++i) silent.push_back(connectTo(server_->Port()));
  // One byte of a body announced as 100, so the last of the forty is a request begun and never
  // finished, where the others have sent nothing.
  sendAll(silent.back(), "POST /api/solve HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
  const Json solved = post(*server_, "/api/solve", {{"board", kBuiltIn}});
  EXPECT_GT(solved["count"].get<int>(), 100);
  for (const int socketFd : silent) close(socketFd);
}

TEST_F(ServeTest, AGarbledRequestGetsAnAnswerNotASilence) {
  const int socketFd = connectTo(server_->Port());
  ASSERT_GE(socketFd, 0);
  sendAll(socketFd, "NONSENSE\r\n\r\n");
  const std::string answer = readToEnd(socketFd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0U) << answer;
}

TEST(ServeLifeTest, SigtermAndSigintEndItAfterTheRequestInHand) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    // A server for each signal, since the signal ends it.
    Server server({"-d", std::string("words=") + kWordsFile});
    ASSERT_GT(server.Port(), 0) << server.FirstLine();
    // A request half sent when the signal comes is still answered.
    const std::string body = Json{{"board", kBuiltIn}}.dump();
    const int socketFd = connectTo(server.Port());
    ASSERT_GE(socketFd, 0);
    // The length announced is that of the whole body, 28 bytes, but just 5 of them go out now, so
    // the server has to wait for the other 23. "Connection: close" makes it hang up after the
    // answer, which readToEnd() needs in order to return.
    sendAll(socketFd,
            "POST /api/solve HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5));
    // Gives the server time to take the connection and read the first part, so that the signal
    // finds a request in hand. The second pause lets the signal take effect before the rest of the
    // body arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(server.Pid(), signalNumber);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendAll(socketFd, body.substr(5));
    const std::string answer = readToEnd(socketFd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0U) << answer.substr(0, 200);
    std::string err;
    // Signalled already: signal 0 only waits for the end.
    EXPECT_EQ(server.Stop(0, err), 0) << strsignal(signalNumber);
    EXPECT_EQ(err, "");
  }
}

TEST(ServeLifeTest, APortInUseIsOneLineAndStatusOne) {
  Server first({"-d", kWordsFile});
  ASSERT_GT(first.Port(), 0);
  const TempDir dir;
  // `first` lives until the end of the test, so its port is still taken when the second program
  // asks for it.
  const ProcessResult second =
      RunProgram(kGrilex, {"serve", "--port", std::to_string(first.Port()), "-d", kWordsFile},
                 dir.path(), std::string());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, "grilex: cannot listen on http://127.0.0.1:" +
                            std::to_string(first.Port()) + "/: Address already in use\n");
  EXPECT_EQ(second.out, "");
}

TEST(ServeLifeTest, SeveralListsEachUnderItsName) {
  const TempDir dir;
  dir.Write("small.txt", "lane\nsane\nsalon\n");
  dir.Write("tiny.txt", "lane\n");
  // The first list has no name of its own and is called after its file, "small"; the second is
  // given the name "mine". "-m 4" becomes the min_length that both report.
  Server server({"-d", dir.File("small.txt"), "-d", "mine=" + dir.File("tiny.txt"), "-m", "4"});
  ASSERT_GT(server.Port(), 0) << server.FirstLine();
  const Json lists = get(server, "/api/dictionaries");
  EXPECT_EQ(lists, Json::parse(R"({"dictionaries": [{"name": "small", "words": 3, "min_length": 4},
                                                    {"name": "mine", "words": 1, "min_length": 4}]})"));
  // A request that names no dictionary is answered from the first list, whose three words are all
  // on this board.
  EXPECT_EQ(post(server, "/api/solve", {{"board", kBuiltIn}})["count"], 3);
  EXPECT_EQ(post(server, "/api/solve", {{"board", kBuiltIn}, {"dictionary", "mine"}})["count"], 1);
  // The request's own min_length takes the place of the 4 set at the start: of "lane", "sane" and
  // "salon" only the last has five letters.
  EXPECT_EQ(post(server, "/api/solve", {{"board", kBuiltIn}, {"min_length", 5}})["count"], 1);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"-d", dir.File("small.txt"), "-d", "small=" + dir.File("tiny.txt")},
       2,
       "grilex: two word lists named \"small\"; name them apart with -d NAME=FILE\n"},
      {{"-d", dir.File("none.txt")}, 1, "none.txt"},
      {{"--port", "70000"}, 2, "--port"},
      {{"--threads", "0"}, 2, "--threads"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"serve"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Nothing here stops the program, so each of these argument lists must make it end by itself.
    // Status 2 goes with arguments it cannot accept, 1 with a file it cannot read.
    const ProcessResult result = RunProgram(kGrilex, args, dir.path(), std::string());
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(ServeLifeTest, ASearchOutOfStepsIsAnErrorNotAShortList) {
  // Ten steps are too few for the search of a 4x4 board against the shipped list, so each request
  // that needs a search runs out.
  Server server({"-d", kWordsFile, "--max-steps", "10"});
  ASSERT_GT(server.Port(), 0);
  const Json answer = post(server, "/api/solve", {{"board", kBuiltIn}}, 400);
  EXPECT_NE(answer["error"].get<std::string>().find("stopped after 10 steps"), std::string::npos);
  EXPECT_FALSE(answer.contains("words"));
  // The draws of a random board share one budget.
  const Json drawn = get(server, "/api/random?min_words=1", 400);
  EXPECT_NE(drawn["error"].get<std::string>().find("stopped after 10 steps"), std::string::npos);
  EXPECT_EQ(get(server, "/api/random")["rows"], 4) << "a draw without a search needs no steps";
}

// A real address-space limit: left out of the sanitizer and valgrind runs.
TEST(ServeMemoryLimitTest, AFloodOfConnectionsFitsInAFixedAmountOfMemory) {
  const TempDir dir;
  dir.Write("words.txt", "lane\nsane\nsalon\n");
  // The threads' stacks, the program and its libraries, and little more.
  Server server({"-d", dir.File("words.txt")}, {"prlimit", "--as=268435456", "--"});
  ASSERT_GT(server.Port(), 0) << server.FirstLine();
  // The limit of 268435456 bytes is 256 MB. Three floods make 3000 connections one after another,
  // so memory that a flood left in use would add up against it.
  for (int round = 0; round < 3; ++round) flood(server.Port(), 1000);
  EXPECT_EQ(post(server, "/api/solve", {{"board", kBuiltIn}})["count"], 3);
  std::string err;
  EXPECT_EQ(server.Stop(SIGTERM, err), 0);
  // An empty standard error also rules out the line, allowed in the next test, that says fewer
  // threads could be started.
  EXPECT_EQ(err, "");
}

TEST(ServeMemoryLimitTest, ThreadsThatCannotStartAreSaidNeverACrash) {
  const TempDir dir;
  dir.Write("words.txt", "lane\nsane\nsalon\n");
  // From too little for any thread (below 16 MB the system cannot load the
  // program at all) to more than enough for all.
  for (const long long megabytes : {16, 24, 32, 48, 64, 512}) {
    // The shift turns megabytes into the bytes that prlimit takes: 16 << 20 is 16777216.
    Server server({"-d", dir.File("words.txt")},
                  {"prlimit", "--as=" + std::to_string(megabytes << 20), "--"});
    std::string err;
    // No port means that the program gave up before its URL line. It has ended by itself, so
    // Stop(0) just collects the status, which must be 1 with a single line of explanation.
    if (server.Port() == 0) {
      EXPECT_EQ(server.Stop(0, err), 1) << megabytes << " MB: " << err;
      EXPECT_EQ(err.rfind("grilex: ", 0), 0U) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      continue;
    }
    EXPECT_EQ(post(server, "/api/solve", {{"board", kBuiltIn}})["count"], 3) << megabytes << " MB";
    EXPECT_EQ(server.Stop(SIGTERM, err), 0) << megabytes << " MB: " << err;
    // A server that did start may have fewer threads than it wanted. It must still solve and end
    // with status 0, and it either says nothing or names the number it runs with.
    EXPECT_TRUE(err.empty() || (err.find("grilex: answering on ") == 0 &&
                                err.find(", the most that could start\n") != std::string::npos))
        << err;
  }
}

// solve --show: the board with the path, plain in a pipe, in colour only on
// a terminal that allows it.
class ShowTest : public testing::Test {
 protected:
  ProcessResult show(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"solve", kBuiltIn, "-d", kWordsFile, "--show"};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram(kGrilex, args, dir_.path(), std::string());
  }
  // Through `script`, on a terminal, with `environment` set first.
  ProcessResult onTerminal(const std::string& environment) {
    // `$0` is the program's path, given to the inner shell as the word after its command. The
    // assignments stand before it, so they hold for this one run of grilex.
    const std::string command =
        environment + " \"$0\" solve " + kBuiltIn + " -d " + kWordsFile + " --show lane";
    // -c names the command, -q leaves out script's own messages, and -e makes script return the
    // command's exit status, which the tests check. The record of the session goes to /dev/null.
    return RunProgram("script", {"-qec", "/bin/sh -c '" + command + "' " + kGrilex, "/dev/null"},
                      dir_.path(), std::string());
  }
  TempDir dir_;
};

// A letter on the path is a capital followed by its step, and the others stay small. The numbers
// follow the word and not the rows: "lane" goes from L1 down to A2, back up to N3 and down again
// to E4.
const char* const kLanePlain =
    "lane, 1 point\n"
    "  a   u   c   o\n"
    "  n   L1  N3  i\n"
    "  o   s   A2  E4\n"
    "  m   a   i   e\n";

TEST_F(ShowTest, APipeGetsStepNumbersAndNoColour) {
  const ProcessResult result = show({"lane", "SANE"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The second word was given as "SANE" and is shown in small letters. A blank line parts the two
  // boards.
  EXPECT_EQ(result.out, std::string(kLanePlain) +
                            "\n"
                            "sane, 1 point\n"
                            "  a   u   c   o\n"
                            "  n   l   N3  i\n"
                            "  o   S1  A2  E4\n"
                            "  m   a   i   e\n");
}

TEST_F(ShowTest, AWordNotOnTheBoardIsSaidWithCheckReasonAndStatusOne) {
  // The words that cannot be shown stand around one that can: the board of "lane" must still come
  // out, while the three complaints go to standard error in the order given and the status becomes
  // 1.
  const ProcessResult result = show({"zzzzqx", "lane", "ae", "unsalnoi"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kLanePlain);
  EXPECT_EQ(result.err,
            "grilex: \"zzzzqx\": not in the dictionary\n"
            "grilex: \"ae\": too short (fewer than 3 letters)\n"
            "grilex: \"unsalnoi\": not in the dictionary\n");
  // --show and --format together are refused as wrong usage, with status 2.
  const ProcessResult withFormat = show({"lane", "--format", "json"});
  EXPECT_EQ(withFormat.exitCode, 2);
}

TEST_F(ShowTest, ColourOnlyOnATerminalWithoutNoColourOrADumbTerm) {
  if (system("command -v script >/dev/null") != 0)
    GTEST_SKIP() << "no script(1) to make a terminal";
  const ProcessResult colour = onTerminal("TERM=xterm");
  ASSERT_EQ(colour.exitCode, 0) << colour.err << colour.out;
  // The codes are bold black on a green ground for step 1 and on a yellow ground for step 3, so
  // the start of the word stands out from the rest of its path.
  EXPECT_NE(colour.out.find("\033[1;30;42mL1"), std::string::npos) << colour.out;
  EXPECT_NE(colour.out.find("\033[1;30;43mN3"), std::string::npos) << colour.out;
  // Each entry is put before the command as it stands, so the second sets two variables: a
  // terminal that could show colour, and the wish to have none.
  for (const char* plain : {"TERM=dumb", "TERM=xterm NO_COLOR=1"}) {
    const ProcessResult result = onTerminal(plain);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string out = result.out;
    // A terminal turns each "\n" into "\r\n", so the carriage returns have to go before the text
    // can equal what a pipe gets.
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    EXPECT_EQ(out, kLanePlain) << plain;
  }
}

}  // namespace

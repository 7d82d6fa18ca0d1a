// grilex serve: a page to solve boards, light a word's path and play
// against the clock, and the JSON API it uses, on a local web server. Every
// request is answered from the word lists loaded once at the start; the page
// itself is built into the program, and no URL reaches a file.
//
// Tested end to end by tests/grilex_serve_test.cpp and tests/browser/.
#include "grilex_serve.h"

#include <httplib.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Verdicts.h"
#include "WebAssets.h"
#include "grilex/Engine.h"
#include "grilex/RandomBoards.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

using Json = nlohmann::ordered_json;

// The largest request body: a board and a check of MAX_CHECK_WORDS words of
// ordinary length fit many times over.
constexpr std::size_t kMaxBody = std::size_t{64} * 1024;
// The most words one check request may claim.
constexpr std::size_t kMaxCheckWords = 1000;
// Connections accepted but not yet taken by a thread; past this the server
// stops accepting, and the rest wait in the system's queue.
constexpr std::size_t kMaxWaiting = 64;
// Seconds a client may take over each read or write of a request before
// its connection is closed, and an idle kept-alive connection is kept.
constexpr time_t kTimeout = 5;
constexpr time_t kKeepAlive = 1;
// Draws of /api/random before it settles for the best board drawn.
constexpr int kRandomDraws = 200;

// The word lists served, each under the name the page offers.
struct Served {
  std::string name;
  LoadedDictionary loaded;
  int minLength = 3;
  // How the letters of boards and claims are read for this list: as its
  // words were, but in either case.
  grilex::LetterRules rules;
  // Null when the list holds no letters to draw.
  std::unique_ptr<AlphabetDraw> letters;
};

// A request the API refuses: the status and the message of {"error": ...}.
struct ApiError {
  int status;
  std::string message;
};

// A fixed number of threads taking connections from a queue of at most
// kMaxWaiting: when it is full, accepting waits for a free place, so that a
// flood of connections costs a wait, not memory.
class BoundedPool final : public httplib::TaskQueue {
 public:
  // Starts as many of `threads` as the system lets start, at least one;
  // throws CliError when none can.
  explicit BoundedPool(std::size_t threads) {
    try {
      for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error& error) {
      if (threads_.empty()) {
        throw CliError{STATUS_FAILED,
                       std::string("cannot start a thread to answer requests: ") + error.what()};
      }
    }
  }
  BoundedPool(const BoundedPool&) = delete;
  BoundedPool& operator=(const BoundedPool&) = delete;
  ~BoundedPool() override { shutdown(); }

  std::size_t Threads() const { return threads_.size(); }

  void enqueue(std::function<void()> job) override {
    std::unique_lock<std::mutex> lock(mutex_);
    notFull_.wait(lock, [this] { return jobs_.size() < kMaxWaiting; });
    jobs_.push_back(std::move(job));
    notEmpty_.notify_one();
  }

  // Lets the threads finish every connection taken, then joins them.
  void shutdown() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    notEmpty_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        notEmpty_.wait(lock, [this] { return done_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        notFull_.notify_one();
      }
      // A connection that fails past the handlers' own guard, out of
      // memory say, is given up; the thread goes on with the next.
      try {
        job();
      } catch (...) {
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool done_ = false;
};

void sendJson(httplib::Response& response, const Json& body, int status = 200) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                       "application/json; charset=utf-8");
}

void sendError(httplib::Response& response, int status, const std::string& message) {
  sendJson(response, Json{{"error", message}}, status);
}

// The body of a POST as a JSON object.
Json parseBody(const httplib::Request& request) {
  Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded()) throw ApiError{400, "the request body is not JSON"};
  if (!body.is_object()) throw ApiError{400, "the request body is not a JSON object"};
  return body;
}

// The string `name` of `body`, or `fallback` when it is absent or null.
std::string stringField(const Json& body, const char* name, const std::string& fallback = {}) {
  const auto found = body.find(name);
  if (found == body.end() || found->is_null()) return fallback;
  if (!found->is_string()) throw ApiError{400, std::string("\"") + name + "\" must be a string"};
  return found->get<std::string>();
}

bool boolField(const Json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end() || found->is_null()) return false;
  if (!found->is_boolean())
    throw ApiError{400, std::string("\"") + name + "\" must be true or false"};
  return found->get<bool>();
}

int minLengthField(const Json& body, int fallback) {
  const auto found = body.find("min_length");
  if (found == body.end() || found->is_null()) return fallback;
  if (!found->is_number_integer() || found->get<long long>() < 1 ||
      found->get<long long>() > 1000) {
    throw ApiError{400, "\"min_length\" must be a whole number from 1 to 1000"};
  }
  return found->get<int>();
}

class Api {
 public:
  Api(std::vector<std::unique_ptr<Served>> dictionaries, std::uint64_t maxSteps)
      : dictionaries_(std::move(dictionaries)), maxSteps_(maxSteps) {}

  void Solve(const httplib::Request& request, httplib::Response& response) const {
    const Json body = parseBody(request);
    const Served& served = dictionary(stringField(body, "dictionary"));
    const grilex::Board board = boardOf(body, served);
    const grilex::Engine engine(served.loaded.words, minLengthField(body, served.minLength));
    grilex::Solution solution;
    search(engine, board, solution);
    std::vector<int> order(static_cast<std::size_t>(solution.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::string text;
    AppendSolutionJson(text, board, served.loaded.file, solution, order);
    response.status = 200;
    response.set_content(text, "application/json; charset=utf-8");
  }

  void Check(const httplib::Request& request, httplib::Response& response) const {
    const Json body = parseBody(request);
    const Served& served = dictionary(stringField(body, "dictionary"));
    const auto words = body.find("words");
    if (words == body.end() || !words->is_array()) {
      throw ApiError{400, "\"words\" must be an array of the words claimed"};
    }
    if (words->size() > kMaxCheckWords) {
      throw ApiError{400, "\"words\" holds " + std::to_string(words->size()) +
                              " words; a check takes at most " + std::to_string(kMaxCheckWords)};
    }
    for (std::size_t i = 0; i < words->size(); ++i) {
      const Json& word = (*words)[i];
      if (!word.is_string()) {
        throw ApiError{400, "\"words\"[" + std::to_string(i) + "] is not a string"};
      }
      if (LetterCount(word.get_ref<const std::string&>()) > MAX_WORD_LETTERS) {
        throw ApiError{400, "\"words\"[" + std::to_string(i) +
                                "] is longer than any word a board can hold (" +
                                std::to_string(MAX_WORD_LETTERS) + " letters)"};
      }
    }
    const grilex::Board board = boardOf(body, served);
    const int minLength = minLengthField(body, served.minLength);
    grilex::Solution solution;
    search(grilex::Engine(served.loaded.words, 1), board, solution);
    ClaimJudge judge(served.loaded.words, solution, minLength);
    Json verdicts = Json::array();
    int total = 0;
    int counted = 0;
    for (const Json& word : *words) {
      const Verdict verdict = judge.Judge(AsWord(word.get<std::string>(), served.rules));
      Json entry{{"word", word}, {"counts", verdict.reason.empty()}, {"points", verdict.points}};
      entry["reason"] = verdict.reason.empty() ? Json() : Json(verdict.reason);
      if (verdict.found >= 0) entry["path"] = path(board, solution, verdict.found);
      total += verdict.points;
      counted += verdict.reason.empty() ? 1 : 0;
      verdicts.push_back(std::move(entry));
    }
    sendJson(response, Json{{"words", std::move(verdicts)},
                            {"counted", counted},
                            {"claimed", words->size()},
                            {"points", total}});
  }

  void Random(const httplib::Request& request, httplib::Response& response) const {
    const Served& served = dictionary(request.get_param_value("dictionary"));
    const std::string size =
        request.has_param("size") ? request.get_param_value("size") : std::string("4x4");
    BoardShape shape;
    try {
      shape = ParseSize(size);
    } catch (const CliError& error) {
      throw ApiError{400, "size: " + error.message};
    }
    long long minWords = 0;
    if (request.has_param("min_words")) {
      const std::string text = request.get_param_value("min_words");
      if (text.empty() || text.size() > 4 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        throw ApiError{400, "min_words must be a whole number from 0 to 9999"};
      }
      minWords = std::stoll(text);
    }
    const bool qu = request.get_param_value("qu") == "1";
    if (!served.letters) {
      throw ApiError{400, "dictionary " + served.name + " holds no words to draw letters from"};
    }
    std::random_device device;
    grilex::Random random((std::uint64_t{device()} << 32) ^ device());
    const grilex::Engine engine(served.loaded.words, served.minLength);
    grilex::Solution solution;
    std::string best;
    int bestCount = -1;
    // The draws of one request share one search budget, so that a list
    // whose boards all run out of steps costs one budget, not 200.
    std::uint64_t stepsLeft = maxSteps_;
    for (int draw = 0; draw < kRandomDraws && stepsLeft > 0; ++draw) {
      std::vector<std::string> cells = served.letters->DrawCells(random, shape.rows * shape.cols);
      for (std::string& cell : cells) {
        if (qu && cell == "q") cell = "qu";
      }
      const grilex::Board board(shape.rows, shape.cols, std::move(cells));
      if (minWords == 0) {
        best = BoardNotation(board);
        break;
      }
      engine.Solve(board, solution, stepsLeft);
      stepsLeft -= solution.Steps();
      if (!solution.Stopped() && solution.Count() > bestCount) {
        best = BoardNotation(board);
        bestCount = solution.Count();
        if (bestCount >= minWords) break;
      }
    }
    if (best.empty()) {
      throw ApiError{400, "no board drawn: the searches of the draws " + StoppedAfter(maxSteps_)};
    }
    Json body{
        {"board", best}, {"rows", shape.rows}, {"cols", shape.cols}, {"dictionary", served.name}};
    if (minWords > 0) body["count"] = bestCount;
    sendJson(response, body);
  }

  void Dictionaries(const httplib::Request& /*request*/, httplib::Response& response) const {
    Json list = Json::array();
    for (const auto& served : dictionaries_) {
      list.push_back(Json{{"name", served->name},
                          {"words", served->loaded.words.WordCount()},
                          {"min_length", served->minLength}});
    }
    sendJson(response, Json{{"dictionaries", std::move(list)}});
  }

 private:
  // The list named `name`, or the first one when `name` is empty.
  const Served& dictionary(const std::string& name) const {
    if (name.empty()) return *dictionaries_.front();
    std::string names;
    for (const auto& served : dictionaries_) {
      if (served->name == name) return *served;
      names += (names.empty() ? "" : ", ") + served->name;
    }
    throw ApiError{400, "no dictionary named \"" + name + "\"; this server has " + names};
  }

  static grilex::Board boardOf(const Json& body, const Served& served) {
    const auto board = body.find("board");
    if (board == body.end() || !board->is_string()) {
      throw ApiError{400, "\"board\" must be a string holding the cells row by row"};
    }
    BoardOptions options;
    options.letters = served.rules;
    options.size = stringField(body, "size");
    options.qu = boolField(body, "qu");
    try {
      ResolveSize(options);
      return ParseBoard(board->get<std::string>(), options);
    } catch (const CliError& error) {
      throw ApiError{400, error.message};
    }
  }

  void search(const grilex::Engine& engine, const grilex::Board& board,
              grilex::Solution& solution) const {
    engine.Solve(board, solution, maxSteps_);
    if (solution.Stopped()) throw ApiError{400, StoppedSearch(solution).message};
  }

  static Json path(const grilex::Board& board, const grilex::Solution& solution, int word) {
    Json cells = Json::array();
    for (int step = 0; step < solution.PathLength(word); ++step) {
      const int cell = solution.PathCell(word, step);
      cells.push_back(Json::array({cell / board.Cols(), cell % board.Cols()}));
    }
    return cells;
  }

  std::vector<std::unique_ptr<Served>> dictionaries_;
  std::uint64_t maxSteps_;
};

// The name and file of a -d value: "NAME=FILE", or FILE, named by its stem.
std::pair<std::string, std::string> namedList(const std::string& value) {
  const std::size_t equals = value.find('=');
  if (equals != std::string::npos && equals > 0) {
    const std::string name = value.substr(0, equals);
    if (name.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") ==
        std::string::npos) {
      return {name, value.substr(equals + 1)};
    }
  }
  return {std::filesystem::path(value).stem().string(), value};
}

// Ends the signal watcher and waits for it, however the run ends.
class Joined {
 public:
  Joined(std::atomic<bool>& ended, std::thread& thread) : ended_(ended), thread_(thread) {}
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  ~Joined() {
    ended_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool>& ended_;
  std::thread& thread_;
};

// What a handler of the API throws, answered as {"error": ...}.
httplib::Server::Handler guarded(
    std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  return
      [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        try {
          handler(request, response);
        } catch (const ApiError& error) {
          sendError(response, error.status, error.message);
        } catch (const std::bad_alloc&) {
          sendError(response, 503, "out of memory");
        } catch (const std::exception& error) {
          sendError(response, 500, error.what());
        }
      };
}

// The methods each path answers; any other path is 404 and any other method
// 405, before a body is read.
struct Route {
  const char* path;
  const char* method;
};
constexpr Route kRoutes[] = {{"/", "GET"},
                             {"/app.js", "GET"},
                             {"/style.css", "GET"},
                             {"/api/solve", "POST"},
                             {"/api/check", "POST"},
                             {"/api/random", "GET"},
                             {"/api/dictionaries", "GET"}};

httplib::Server::HandlerResponse route(const httplib::Request& request,
                                       httplib::Response& response) {
  for (const Route& known : kRoutes) {
    if (request.path != known.path) continue;
    const std::string method = known.method;
    if (request.method == method || (method == "GET" && request.method == "HEAD")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    response.set_header("Allow", method == "GET" ? "GET, HEAD" : method);
    sendError(response, 405,
              request.method + " is not answered at " + request.path + "; use " + method);
    return httplib::Server::HandlerResponse::Handled;
  }
  sendError(response, 404, "nothing at " + request.path);
  return httplib::Server::HandlerResponse::Handled;
}

// What the errors the HTTP library answers by itself mean here.
std::string statusText(int status) {
  switch (status) {
    case 400:
      return "the request is not HTTP this server reads";
    case 413:
      return "the request body is larger than " + std::to_string(kMaxBody) + " bytes";
    case 414:
      return "the request's URL is too long";
    default:
      return "HTTP status " + std::to_string(status);
  }
}

std::string urlOf(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

bool loopback(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

}  // namespace

int RunServe(int argc, char** argv) {
  CLI::App app(
      "Serves a page to solve boards, see each word's path and play against the clock, and "
      "the JSON API it uses (POST /api/solve, POST /api/check, GET /api/random, "
      "GET /api/dictionaries). Ctrl-C stops it.",
      "grilex serve");
  std::string host = "127.0.0.1";
  int port = DEFAULT_PORT;
  int threads = 16;
  std::vector<std::string> lists;
  DictionaryOptions listOptions;
  int minLength = 3;
  std::uint64_t maxSteps = 0;
  app.add_option("--host", host,
                 "Address to listen on; any but this machine's own lets others use the page")
      ->capture_default_str();
  app.add_option("--port", port, "Port to listen on; 0 takes a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--threads", threads, "Requests answered at once")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("-d,--dictionary", lists,
                 "Word list to offer, as NAME=FILE or FILE (named by its stem); may be given "
                 "again; the first is the default (without any: as grilex solve finds one)")
      ->type_name("[NAME=]FILE");
  AddListOptions(app, listOptions);
  app.add_option("-m,--min-length", minLength, "Shortest word that counts, in letters")
      ->type_name("N")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  AddMaxStepsOption(app, maxSteps);

  return RunCommand(app, argc, argv, [&] {
    if (lists.empty()) lists.emplace_back();
    std::vector<std::unique_ptr<Served>> dictionaries;
    for (const std::string& value : lists) {
      auto served = std::make_unique<Served>();
      DictionaryOptions options = listOptions;
      options.minLength = minLength;
      if (!value.empty()) std::tie(served->name, options.file) = namedList(value);
      for (const auto& other : dictionaries) {
        if (other->name == served->name) {
          throw CliError{STATUS_USAGE, "two word lists named \"" + served->name +
                                           "\"; name them apart with -d NAME=FILE"};
        }
      }
      LoadDictionary(options, served->loaded);
      if (value.empty()) served->name = std::filesystem::path(served->loaded.file).stem().string();
      served->minLength = minLength;
      BoardOptions boards;
      ResolveLetters(options, boards);
      served->rules = boards.letters;
      auto letters = std::make_unique<AlphabetDraw>(served->loaded.words);
      if (!letters->Empty()) served->letters = std::move(letters);
      dictionaries.push_back(std::move(served));
    }
    const Api api(std::move(dictionaries), maxSteps);

    // The signals that stop the server are taken by a thread of their own,
    // blocked in every other, so that stopping is no work for a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    // SO_REUSEADDR alone: the library's default of SO_REUSEPORT would let a
    // second server take the same port and share its connections unseen.
    server.set_socket_options([](socket_t socketFd) {
      const int yes = 1;
      setsockopt(socketFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(kMaxBody);
    server.set_read_timeout(kTimeout, 0);
    server.set_write_timeout(kTimeout, 0);
    server.set_keep_alive_timeout(kKeepAlive);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Cache-Control", "no-store"}});
    server.set_pre_routing_handler(route);
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
      if (response.body.empty()) sendError(response, response.status, statusText(response.status));
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
          sendError(response, 500, "the request could not be answered");
        });
    for (std::size_t i = 0; i < kWebAssetCount; ++i) {
      const WebAsset& asset = kWebAssets[i];
      const std::string path = std::strcmp(asset.path, "/index.html") == 0 ? "/" : asset.path;
      server.Get(path, [&asset](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
        response.set_content(reinterpret_cast<const char*>(asset.data), asset.size, asset.type);
      });
    }
    server.Post("/api/solve", guarded([&api](const auto& q, auto& r) { api.Solve(q, r); }));
    server.Post("/api/check", guarded([&api](const auto& q, auto& r) { api.Check(q, r); }));
    server.Get("/api/random", guarded([&api](const auto& q, auto& r) { api.Random(q, r); }));
    server.Get("/api/dictionaries",
               guarded([&api](const auto& q, auto& r) { api.Dictionaries(q, r); }));

    // The watcher looks for a signal ten times a second until the server
    // has ended; a stop before the server runs would be lost, so it waits
    // for it to run, or to have given up. It starts before the pool, so
    // that it has its place whatever the pool takes.
    std::atomic<bool> signalled{false};
    std::atomic<bool> ended{false};
    std::thread watcher;
    try {
      watcher = std::thread([&] {
        const timespec tenth{0, 100000000};
        while (!ended && sigtimedwait(&stopSignals, nullptr, &tenth) < 0) {
        }
        if (ended) return;
        signalled = true;
        while (!server.is_running() && !ended) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        server.stop();
      });
    } catch (const std::system_error& error) {
      throw CliError{STATUS_FAILED,
                     std::string("cannot start a thread to wait for Ctrl-C: ") + error.what()};
    }
    const Joined joined(ended, watcher);
    auto pool = std::make_unique<BoundedPool>(static_cast<std::size_t>(threads));
    if (pool->Threads() < static_cast<std::size_t>(threads)) {
      std::cerr << "grilex: answering on "
                << Plural(static_cast<long long>(pool->Threads()), "thread")
                << ", the most that could start" << std::endl;
    }
    server.new_task_queue = [&pool] { return pool.release(); };

    errno = 0;
    const bool bound =
        port == 0 ? (port = server.bind_to_any_port(host)) > 0 : server.bind_to_port(host, port);
    if (!bound) {
      const int error = errno;
      throw CliError{STATUS_FAILED,
                     "cannot listen on " + urlOf(host, port) +
                         (error != 0 ? std::string(": ") + std::strerror(error) : "")};
    }
    if (!loopback(host)) {
      std::cerr << "grilex: listening on " << host
                << ": anyone who can reach this machine there can use the page" << std::endl;
    }
    std::cout << "grilex: serving " << urlOf(host, port) << " (Ctrl-C to stop)" << std::endl;

    if (!server.listen_after_bind() && !signalled)
      throw CliError{STATUS_FAILED, "the server stopped on an error"};
  });
}

}  // namespace grilex_cli

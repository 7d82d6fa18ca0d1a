// Test support: runs a program as a person would, in a folder of its own,
// with given standard input, and collects what it writes.
#ifndef GRILEX_TESTS_SUPPORT_PROCESS_H_
#define GRILEX_TESTS_SUPPORT_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

namespace grilex_test {

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const;
  // Writes `contents` to `name` inside the folder.
  void Write(const std::string& name, const std::string& contents) const;
  // The contents of `name`, or nullopt when it cannot be read.
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

struct ProcessResult {
  // The exit status, or -1 when the program was killed by a signal.
  int exitCode = -1;
  // The signal that ended it, or 0.
  int signal = 0;
  std::string out;
  std::string err;
};

// How standard input is given to a program.
enum class Stdin {
  kText,    // a pipe carrying the given text, then end of input
  kClosed,  // file descriptor 0 not open at all
};

// A running child process with pipes on its standard streams.
class Process {
 public:
  // Starts `program` with `args` in `workDir`, behind the words of the
  // environment variable GRILEX_TEST_WRAPPER when it is set. With
  // Stdin::kClosed the child has no standard input.
  Process(const std::string& program, const std::vector<std::string>& args,
          const std::string& workDir, Stdin stdinMode = Stdin::kText);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads standard output until it ends with `text` or `seconds` pass; true
  // when `text` appeared. Guards against hangs, not a speed check.
  bool WaitForOutput(const std::string& text, double seconds);
  void Write(const std::string& text);
  void CloseStdin();
  // Closes standard input, collects the rest of both outputs and waits.
  ProcessResult Finish();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outText_;
  std::string errText_;
  void pump(int timeoutMs);
};

// Runs `program` in `workDir` with `input` on standard input (or none).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const std::optional<std::string>& input);

}  // namespace grilex_test

#endif  // GRILEX_TESTS_SUPPORT_PROCESS_H_

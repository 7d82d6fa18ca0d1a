/*
 * Runs child programs with pipes on their standard streams and gathers what they write, in
 * temporary folders that clean up after themselves. The pipes are read in pump alone, which the
 * waiting, writing and finishing calls share; it adds to the gathered texts and sets a descriptor
 * to -1 at its end, which is what stops their loops. Both outputs are polled together, so a child
 * filling one pipe is not stalled while the other is read. Finish moves the texts out and reaps
 * the child, so it comes last.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace grilex_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "grilex-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards pattern holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // is_directory follows links, so without the second test a link could change the permissions
    // of a folder outside this one.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  // The iterator yields only what lies inside, so the folder itself needs its own turn.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void TempDir::Write(const std::string& name, const std::string& contents) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << contents;
  // Flushing here brings out write errors that the stream's destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + File(name));
}

std::optional<std::string> TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool TempDir::Exists(const std::string& name) const {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(File(name), error));
}

namespace {

void makePipe(int fds[2]) {
  // The close-on-exec flag drops the child's original descriptors, while the dup2 copies stay
  // open. Otherwise the child would hold the write end of its own input and never see it end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workDir, Stdin stdinMode) {
  int in[2] = {-1, -1};
  int out[2];
  int err[2];
  if (stdinMode == Stdin::kText) makePipe(in);
  makePipe(out);
  makePipe(err);
  // GRILEX_TEST_WRAPPER, when set, holds space-separated words put in front
  // of every command, so that a whole suite can run its programs under a
  // checker such as valgrind.
  std::vector<std::string> argvStrings;
  if (const char* wrapper = std::getenv("GRILEX_TEST_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) argvStrings.push_back(word);
  }
  argvStrings.push_back(program);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  // These pointers lead into argvStrings, which must not change from here on.
  std::vector<char*> argv;
  argv.reserve(argvStrings.size() + 1);
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The child leaves by _exit so that buffers copied from the parent are not flushed twice. Status
  // 126 means the folder could not be entered, 127 that the program could not be started.
  if (pid_ == 0) {
    if (stdinMode == Stdin::kText) {
      dup2(in[0], 0);
    } else {
      close(0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (stdinMode == Stdin::kText) {
    close(in[0]);
    in_ = in[1];
  }
  // While the parent held these write ends, reading would never reach the end and Finish would
  // loop forever.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // A child that stops reading must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

Process::~Process() {
  // After Finish pid_ is -1, and kill with -1 would signal every process it may reach.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void Process::pump(int timeoutMs) {
  pollfd fds[2];
  nfds_t count = 0;
  for (const int fd : {out_, err_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  if (count == 0 || poll(fds, count, timeoutMs) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    // POLLHUP can come with data still in the pipe, so only a read that returns nothing closes it.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[65536];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    const bool isOut = fds[i].fd == out_;
    if (got <= 0) {
      close(fds[i].fd);
      (isOut ? out_ : err_) = -1;
    } else {
      (isOut ? outText_ : errText_).append(buffer, static_cast<std::size_t>(got));
    }
  }
}

// Looks only at the end of all output so far, so the text must be something the child stops after,
// such as a prompt. Output gathered earlier counts too.
bool Process::WaitForOutput(const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const auto endsWith = [&] {
    return outText_.size() >= text.size() &&
           outText_.compare(outText_.size() - text.size(), text.size(), text) == 0;
  };
  while (!endsWith()) {
    if (out_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    // Short waits let the deadline be checked again while the child is silent.
    pump(50);
  }
  return true;
}

void Process::Write(const std::string& text) {
  std::size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    pollfd writable = {in_, POLLOUT, 0};
    if (poll(&writable, 1, 0) > 0 && (writable.revents & (POLLERR | POLLHUP)) != 0) return;
    if ((writable.revents & POLLOUT) != 0) {
      // A pipe that polls writable has room for PIPE_BUF bytes; a larger write
      // could block until the child reads, while the child waits for us to
      // read its output.
      const ssize_t put =
          write(in_, text.data() + done, std::min<std::size_t>(PIPE_BUF, text.size() - done));
      if (put <= 0) return;  // the child closed its input
      done += static_cast<std::size_t>(put);
    } else {
      // Drain the child's output so that it can go on reading.
      if (out_ < 0 && err_ < 0) return;
      pump(10);
    }
  }
}

void Process::CloseStdin() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

ProcessResult Process::Finish() {
  // A child that reads to the end of its input would not exit, or end its outputs, before this.
  CloseStdin();
  while (out_ >= 0 || err_ >= 0) pump(1000);
  int status = 0;
  waitpid(pid_, &status, 0);
  // The number may be reused once the child is reaped, so the destructor must not signal it.
  pid_ = -1;
  ProcessResult result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = std::move(outText_);
  result.err = std::move(errText_);
  return result;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const std::optional<std::string>& input) {
  // An empty input still opens a pipe, which ends at once; nullopt leaves descriptor 0 closed.
  Process process(program, args, workDir, input ? Stdin::kText : Stdin::kClosed);
  if (input) process.Write(*input);
  return process.Finish();
}

}  // namespace grilex_test

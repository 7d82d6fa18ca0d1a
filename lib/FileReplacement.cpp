#include "grilex/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <random>
#include <system_error>
#include <utility>

namespace grilex {

namespace fs = std::filesystem;

namespace {

// As many links as a system follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int kMostAttempts = 100;

// `name` with the symbolic links at its end followed; false when they run
// in a loop.
bool followLinks(fs::path& name) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(name, error))) return true;
    const fs::path link = fs::read_symlink(name, error);
    if (error) return true;
    name = link.is_absolute() ? link : name.parent_path() / link;
  }
  return false;
}

// A name in the folder of `target` that no file has yet, made as an empty
// file; empty when none could be made. The random part keeps runs and
// threads that replace the same file at once out of each other's way.
std::string makeTemporary(const fs::path& target) {
  static std::atomic<unsigned> serial{0};
  std::random_device device;
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", static_cast<unsigned>(device()),
                  serial++ & 0xffffU);
    fs::path name = target;
    name.replace_filename("." + target.filename().string() + suffix);
    // "x": the file is made here or not at all, never one already there.
    std::FILE* const made = std::fopen(name.string().c_str(), "wx");
    if (made != nullptr) {
      std::fclose(made);
      return name.string();
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

FileReplacement::FileReplacement(std::string fileName) : target(std::move(fileName)) {
  fs::path resolved = target;
  std::error_code error;
  const bool followed = followLinks(resolved);
  const fs::file_status status = fs::status(resolved, error);
  if (!followed || (fs::exists(status) && !fs::is_regular_file(status))) {
    out.open(target, std::ios::out | std::ios::trunc);
    return;
  }
  if (fs::exists(status) && !std::ofstream(resolved, std::ios::app).is_open()) {
    out.setstate(std::ios::failbit);
    return;
  }
  temporary = makeTemporary(resolved);
  if (temporary.empty()) {
    out.setstate(std::ios::failbit);
    return;
  }
  target = resolved.string();
  if (fs::exists(status)) fs::permissions(temporary, status.permissions(), error);
  out.open(temporary, std::ios::out | std::ios::trunc);
}

FileReplacement::~FileReplacement() {
  if (temporary.empty()) return;
  out.close();
  std::remove(temporary.c_str());
}

bool FileReplacement::Commit() {
  if (!out.is_open()) {
    out.setstate(std::ios::failbit);
  } else {
    out.close();
  }
  bool written = !out.fail();
  if (temporary.empty()) return written;
  if (written) written = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!written) std::remove(temporary.c_str());
  temporary.clear();
  return written;
}

}  // namespace grilex

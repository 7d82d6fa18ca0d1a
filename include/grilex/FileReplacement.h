// Writes a file so that it replaces the old one whole: the text goes to a
// temporary file in the same folder, which is renamed over the old file once
// all of it is written. A reader, or a run killed part-way, sees the old
// file or the new one, never a mix.
//
// Tested by tests/dictionary_test.cpp and tests/hostile_test.cpp.
#ifndef GRILEX_FILE_REPLACEMENT_H_
#define GRILEX_FILE_REPLACEMENT_H_

#include <fstream>
#include <ostream>
#include <string>

namespace grilex {

class FileReplacement {
 public:
  // Opens a temporary file beside `fileName`. A symbolic link is followed,
  // so that the file it names is replaced and the link stays. A name that is
  // something other than a regular file (a device such as /dev/null, a
  // directory) is opened in place, as there is no file to swap. An existing
  // file that cannot be written is not replaced: the stream then starts out
  // failed, as it does when the temporary file cannot be made.
  explicit FileReplacement(std::string fileName);
  // Removes the temporary file unless Commit has put it in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new contents go.
  std::ostream& Stream() { return out; }

  // Closes the file and renames it over the old one. Returns false when the
  // file could not be opened, written or renamed; the old file is then left
  // as it was and no temporary file remains.
  bool Commit();

 private:
  // Where the file ends up, and the temporary file until Commit (empty when
  // writing in place).
  std::string target;
  std::string temporary;
  std::ofstream out;
};

}  // namespace grilex

#endif  // GRILEX_FILE_REPLACEMENT_H_

// A file that appears under its own name only when it is whole: it is written under a
// temporary name in the same folder and renamed when complete, and removed when anything went
// wrong or the program stops first. A name that is not a regular file (a device such as
// /dev/null, a named pipe) is written in place, as there is nothing to rename over it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace plovika::host {

// What fopen would have given a new file: everyone's read and write less the umask. A file
// made by mkstemp is private until given this.
mode_t creation_mode();

// Creates, exclusively, a new hidden file beside `path` to write it under: "dir/.name.XXXXXX"
// followed by `suffix` (ffmpeg takes a container from the name's extension), the X's made
// unique. In the same folder, so the rename stays on one file system and cannot leave a copy
// half done. A long name is shortened inside it, so that the temporary name fits wherever
// `path` does. Returns the open descriptor and the name in `temporary`, or -1 with errno set.
int create_temporary(const std::string& path, const std::string& suffix, std::string& temporary);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; false with "cannot create PATH: reason" in `error`.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }

  // Writes `size` bytes at the current place; after the first failure nothing more is
  // written and the failure is kept for commit.
  void write(const void* data, size_t size);
  // Writes `size` bytes at `offset` from the start (a header whose sizes are known last).
  void write_at(long offset, const void* data, size_t size);
  bool failed() const { return errno_ != 0; }
  // Records a failure of a write made straight to file(): `error` is its errno (0: unknown).
  void fail(int error);

  // Flushes and closes the file and gives it its name; false with "cannot write PATH: reason"
  // in `error` (and the file removed) when any write failed.
  bool commit(std::string& error);
  // Closes and removes the file, if one is open.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;       // the final name
  std::string temporary_;  // where it is written; equal to path_ when written in place
  int errno_ = 0;          // the first failure's
};

}  // namespace plovika::host

// Writing under a temporary name and renaming when whole.
#include "host/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace plovika::host {

namespace {

// A path that does not exist, or that stat cannot reach, counts as ordinary and gets a temporary
// file.
bool is_special_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The longest name a folder's entry may have on the usual file systems.
constexpr size_t kNameMax = NAME_MAX;

// The name's first bytes, at most `room` of them, cut where no UTF-8 character is cut in two.
std::string head(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back while the first byte
  // left out is one. With room for 2 bytes, "aé" (3 bytes) is cut to "a".
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

}  // namespace

int create_temporary(const std::string& path, const std::string& suffix, std::string& temporary) {
  const size_t slash = path.rfind('/');
  const size_t at = slash == std::string::npos ? 0 : slash + 1;
  constexpr size_t kMarks = 1 + 7;  // the leading dot, and ".XXXXXX"
  // The inner min keeps the unsigned subtraction from wrapping when the suffix is very long. With
  // a limit of 255 and the suffix ".mp4", 243 bytes are left for the name.
  const size_t room = kNameMax - std::min(kNameMax, kMarks + suffix.size());
  temporary = path.substr(0, at) + "." + head(path.substr(at), room) + ".XXXXXX" + suffix;
  const int fd = mkstemps(temporary.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return -1;
  fchmod(fd, creation_mode());  // mkstemps makes it private; the file is an ordinary one
  return fd;
}

mode_t creation_mode() {
  // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool OutputFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  errno_ = 0;
  if (is_special_file(path)) {
    temporary_ = path;
    file_ = std::fopen(path.c_str(), "wb");
  } else {
    std::string name;
    const int fd = create_temporary(path, "", name);
    if (fd >= 0) {
      temporary_ = name;
      file_ = fdopen(fd, "wb");
      // A failed fdopen leaves the descriptor open, so it is closed here; the name is already
      // kept, and the block below removes the file.
      if (!file_) close(fd);
    }
  }
  if (!file_) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    if (temporary_ != path_ && !temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  return true;
}

void OutputFile::fail(int error) {
  // Only the first failure is kept, and an unknown one becomes EIO, since zero would read as no
  // failure in failed().
  if (errno_ == 0) errno_ = error ? error : EIO;
}

void OutputFile::write(const void* data, size_t size) {
  if (!file_ || failed() || size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) fail(errno);
}

void OutputFile::write_at(long offset, const void* data, size_t size) {
  if (!file_ || failed()) return;
  errno = 0;
  if (std::fseek(file_, offset, SEEK_SET) != 0) {
    fail(errno);
    return;
  }
  write(data, size);
}

bool OutputFile::commit(std::string& error) {
  if (!file_) return false;
  errno = 0;
  // ferror also catches failed writes that were made straight to file() and never reported through
  // fail.
  if (std::ferror(file_) || std::fflush(file_) != 0) fail(errno);
  std::FILE* f = file_;
  // Cleared before closing, as fclose ends the stream even when it fails, and discard must not
  // close it again.
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(errno);
  // The rename waits until the close has succeeded, so a file already at path_ is replaced only by
  // a complete one.
  if (!failed() && temporary_ != path_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    fail(errno);
  }
  if (failed()) {
    error = "cannot write " + path_ + ": " + std::strerror(errno_);
    if (temporary_ != path_) unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (temporary_ != path_) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace plovika::host

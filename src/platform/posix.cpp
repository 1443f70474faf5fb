// The platform seam on Linux and other POSIX systems.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "text/cp1251.h"
#include "platform/platform.h"

extern "C" const char* __progname;  // glibc and the BSDs: the program's short name

namespace torsvit {

namespace {

std::string DirectoryOf(const std::string& file) {
  const auto cut = file.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : file.substr(0, cut + 1);
}

// More than any table of wire sizes or strengths could hold (a million
// records and more): what goes on beyond it is no table.
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;

ssize_t ReadSome(int fd, unsigned char* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd, into, room);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// A file larger than the first buffer, read on from there to its end.
bool ReadOn(int fd, const unsigned char* first, std::size_t size,
            std::vector<unsigned char>& bytes) {
  bytes.assign(first, first + size);
  for (;;) {
    if (bytes.size() > kMaxTableBytes) return false;
    const std::size_t used = bytes.size();
    bytes.resize(std::min(2 * used, kMaxTableBytes + 1));
    const ssize_t n = ReadSome(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) return false;
    bytes.resize(used + static_cast<std::size_t>(n));
    if (n == 0) return true;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new, empty file of our own beside path, created with the mode any new
// file gets (0666 less the umask, applied by the system, so nothing here
// changes the process's umask). The name is short: the target's name may
// already be as long as the file system allows. -1 when none can be made.
int CreateTempBeside(const std::string& path, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = DirectoryOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".torsvit-%lx-%x", static_cast<unsigned long>(::getpid()),
                  counter++);
    temp = dir + name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Only a missing name, a regular file or a symbolic link may be replaced:
// renaming over a device, a pipe or a folder would destroy it (as root a
// save to /dev/full would put a plain file in the device's place).
bool MayReplace(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

class TPosixPlatform final : public TPlatform {
 public:
  TPosixPlatform() {
    const char* point = std::localeconv()->decimal_point;
    separator_ = (point != nullptr && point[0] != '\0') ? point[0] : '.';
  }

  // The loader keeps the module's file name as it found the module, and
  // that name stays the same while the module is loaded. Resolving it
  // (links, a relative name) costs a system call for every folder on the
  // path, so it is done once for that name, not in every call.
  std::string LibraryDir() override {
    std::string dir;
    LibraryDirInto(dir);
    return dir;
  }

  // Every call asks: the folder goes into the caller's string, which
  // already has the room for it from the calls before. Once resolved, the
  // folder is the module's for as long as it stays loaded, which is as long
  // as this code can run, so the loader is not asked again.
  void LibraryDirInto(std::string& into) override {
    const std::lock_guard<std::mutex> hold(dirLock_);
    if (!dirOf_.empty()) {
      into = dir_;
      return;
    }
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
      into = "./";
      return;
    }
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr) {
      into = DirectoryOf(info.dli_fname);
      return;
    }
    dirOf_ = info.dli_fname;
    dir_ = DirectoryOf(resolved);
    into = dir_;
  }

  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFileInto(path, bytes)) return std::nullopt;
    return bytes;
  }

  // One open, one read and one close for a table: the first read goes to a
  // buffer that holds any table of ordinary size, and a read that leaves
  // room in it has met the end of a regular file. Other things in a table's
  // place need no look of their own: a folder refuses the read, a pipe
  // opened without waiting has nothing to give, and a device that never
  // ends, such as /dev/zero, is refused at kMaxTableBytes, so that none of
  // them can hold up the host or fill its memory. A table of ordinary size
  // is copied from the first buffer into room the caller already has, so
  // that reading it allocates nothing.
  bool ReadWholeFileInto(const std::string& path, std::vector<unsigned char>& into) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char first[16 * 1024];
    const ssize_t n = ReadSome(fd, first, sizeof first);
    bool ok = n >= 0;
    if (ok && static_cast<std::size_t>(n) < sizeof first)
      into.assign(first, first + n);
    else if (ok)
      ok = ReadOn(fd, first, sizeof first, into);
    ::close(fd);
    return ok;
  }

  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    if (path.empty() || path.find('\0') != std::string::npos || !MayReplace(path)) return false;
    std::string temp;
    const int fd = CreateTempBeside(path, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
  }

  void WarningBox(const std::string& caption1251, const std::string& text1251, int) override {
    Print(caption1251, text1251);
  }

  void PlainMessage(const std::string& text1251) override {
    Print(__progname != nullptr ? __progname : "torsvit", text1251);
  }

  char DecimalSeparator() override { return separator_; }

 private:
  static void Print(const std::string& caption1251, const std::string& text1251) {
    const std::string line = Cp1251ToUtf8(caption1251) + ": " + Cp1251ToUtf8(text1251) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

  char separator_ = '.';
  std::mutex dirLock_;
  std::string dirOf_, dir_;  // the module's name as the loader gave it, its folder
};

// Made when the library loads, so the separator is the one in force then.
TPosixPlatform gPlatform;

}  // namespace

TPlatform& SystemPlatform() { return gPlatform; }

}  // namespace torsvit

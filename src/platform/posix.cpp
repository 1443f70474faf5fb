// The platform seam on Linux and other POSIX systems.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/cp1251.h"
#include "platform/platform.h"

extern "C" const char* __progname;  // glibc and the BSDs: the program's short name

namespace torsvit {

namespace {

std::string DirectoryOf(const std::string& file) {
  const auto cut = file.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : file.substr(0, cut + 1);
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

  std::string LibraryDir() override {
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
      char resolved[PATH_MAX];
      if (::realpath(info.dli_fname, resolved) != nullptr) return DirectoryOf(resolved);
      return DirectoryOf(info.dli_fname);
    }
    return "./";
  }

  // Only a regular file is a table: a pipe would wait for a writer for
  // ever, and a device such as /dev/zero would fill the memory of the host.
  // The buffer takes the size the file has, plus one byte to see its end.
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      // A short read of a regular file means its end; a file that has
      // grown since fstat fills the buffer and is read on to its new end.
      used += static_cast<std::size_t>(n);
      if (used < bytes.size()) break;
      bytes.resize(bytes.size() * 2);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    bytes.resize(used);
    return bytes;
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
};

// Made when the library loads, so the separator is the one in force then.
TPosixPlatform gPlatform;

}  // namespace

TPlatform& SystemPlatform() { return gPlatform; }

}  // namespace torsvit

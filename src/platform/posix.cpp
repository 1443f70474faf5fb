// SPDX-License-Identifier: MIT
// The platform seam on Linux and other POSIX systems.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <link.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "text/cp1251.h"

extern "C" const char* __progname;  // glibc and the BSDs: the program's short name

namespace torsvit {

namespace {

std::string DirectoryOf(const std::string& file) {
  const auto cut = file.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : file.substr(0, cut + 1);
}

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

// Temporary files of a save are named ".torsvit-N" in the target's
// folder, N = 0, 1, 2...: a save takes the first of those names that is
// free. A save killed between naming its file and the rename leaves one
// behind, which a later save into that folder meets in its own search for
// a name and removes then, so that no leftover stays in a name a save has
// looked at, and the cost stays that of the names tried, whatever else
// the folder holds (a look at every file in it at every save grew with
// the folder). The saver holds a lock on its temporary file for as long
// as the name stands; a file of such a name is a leftover only when it is
// a plain file, nobody holds that lock, and the name still names it.
constexpr char kTempPrefix[] = ".torsvit-";
// More saves into one folder at one time than any host makes.
constexpr int kTempNames = 4096;

std::string TempLeaf(int n) { return kTempPrefix + std::to_string(n); }

// Whether leaf in the folder still names the file open as fd.
bool StillNamed(int dirFd, const std::string& leaf, int fd) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 &&
         ::fstatat(dirFd, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes the file named leaf if it is a leftover; true when the name is
// free now. A link, a folder or a file whose saver is still at work stays.
bool RemoveIfLeftover(int dirFd, const std::string& leaf) {
  const int fd = ::openat(dirFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(dirFd, leaf, fd) &&
                       ::unlinkat(dirFd, leaf.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

// Gives a temporary name in the folder by make(leaf), which answers 1 when
// it took the name, 0 when the name was taken and -1 on any other failure
// (errno kept). A taken name is freed when it holds a leftover and tried
// again; else the next one is tried. The leaf given, or empty.
template <class Make>
std::string TakeTempName(int dirFd, Make&& make) {
  for (int n = 0; n < kTempNames; ++n) {
    const std::string leaf = TempLeaf(n);
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int made = make(leaf);
      if (made > 0) return leaf;
      if (made < 0) return {};
      if (!RemoveIfLeftover(dirFd, leaf)) break;
    }
  }
  errno = EEXIST;
  return {};
}

// Whether the system would follow the link (its lstat in `link`) found in
// folder `dir`: in a folder that is sticky and writable by all (/tmp) only
// a link of the folder's owner or of the process itself, so that another
// user's link cannot send a save elsewhere (the kernel's protected-links
// rule, which a save that reads links itself must keep).
bool MayFollow(const struct stat& link, const std::string& dir) {
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == folder.st_uid || link.st_uid == ::geteuid();
}

// What a save writes to: the file a name finally stands for once its
// symbolic links are followed (a link is kept and the file it names is
// replaced, in that file's own folder). Empty when the links go round in
// a loop, cannot be read or may not be followed (errno EACCES, as the
// system says). A link replaced while it is read is read again.
std::string FollowLinks(std::string path) {
  int retries = 0;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!MayFollow(st, DirectoryOf(path))) {
      errno = EACCES;
      return {};
    }
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
      // No longer a link (EINVAL), or a longer one: it changed since the
      // look at it. Looked at again, a few times.
      const bool changed = (n < 0 && (errno == EINVAL || errno == ENOENT)) || n >= 0;
      if (changed && ++retries < 100) {
        --hop;
        continue;
      }
      return {};
    }
    const std::string to(target.data(), static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : DirectoryOf(path) + to;
  }
  errno = ELOOP;
  return {};
}

// A file with no write permission for anybody is read-only, also for a
// process that could write it anyway (root): a save leaves it as it is,
// as Windows leaves a read-only file.
bool ReadOnly(const struct stat& st, const std::string& path) {
  if ((st.st_mode & 0222) == 0) {
    errno = EACCES;
    return true;
  }
  return ::access(path.c_str(), W_OK) != 0;
}

// The new file's owner and permission bits are the old one's: a private
// file stays private and a shared one shared. The owner can be kept only
// by a process allowed to give files away; the group where the process
// belongs to it. The bits are set after the owner, which may clear the
// set-id bits.
void TakeOver(int fd, const struct stat& old) {
  // Each step is as far as the process may go: a refused one leaves the
  // file as the umask made it, which is no reason to fail the save. (A
  // fortified C library warns of an unused result even through a void
  // cast, hence the empty branches.)
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
  }
}

class TDirFd {
 public:
  explicit TDirFd(const std::string& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~TDirFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDirFd(const TDirFd&) = delete;
  TDirFd& operator=(const TDirFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// An unnamed file in dir where the file system has them, else a named
// one; in both cases locked, so that no other save takes it for a
// leftover. The creation mode never opens the file wider than the old one.
int CreateTemp(int dirFd, const std::string& dir, mode_t mode, bool unnamed, std::string& named) {
  named.clear();
  int fd = -1;
#ifdef O_TMPFILE
  if (unnamed) {
    fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      return fd;
    }
  }
#else
  (void)unnamed;
#endif
  // A named file is locked just after it is made: one taken for a
  // leftover in between is no longer its name's once the lock is had, and
  // is made again.
  const std::string leaf = TakeTempName(dirFd, [&](const std::string& name) {
    fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    ::flock(fd, LOCK_EX);
    if (StillNamed(dirFd, name, fd)) return 1;
    ::close(fd);
    fd = -1;
    return 0;
  });
  if (leaf.empty()) return -1;
  named = dir + leaf;
  return fd;
}

// Gives the unnamed file, locked already, a temporary name in its folder,
// from which it is renamed over the target (a link cannot replace a name
// that exists).
bool NameTemp(int fd, int dirFd, const std::string& dir, std::string& named) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const std::string leaf = TakeTempName(dirFd, [&](const std::string& name) {
    if (::linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 1;
    return errno == EEXIST ? 0 : -1;
  });
  named = leaf.empty() ? std::string() : dir + leaf;
  return !leaf.empty();
}

// Writes bytes into a new file in the folder and renames it over target;
// old is the file it replaces, if any. unnamedFailed tells that an
// unnamed file was written but could not be given a name. The errno of
// the step that failed is kept for the caller.
bool Replace(int dirFd, const std::string& dir, const std::string& target, const struct stat* old,
             std::string_view bytes, bool unnamed, bool& unnamedFailed) {
  unnamedFailed = false;
  std::string named;
  const int fd =
      CreateTemp(dirFd, dir, old != nullptr ? (old->st_mode & 0666) : 0666, unnamed, named);
  if (fd < 0) return false;
  if (old != nullptr) TakeOver(fd, *old);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (ok && named.empty()) unnamedFailed = !(ok = NameTemp(fd, dirFd, dir, named));
  ok = ok && ::rename(named.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!ok && !named.empty()) ::unlink(named.c_str());
  ok = (::close(fd) == 0) && ok;
  if (!ok) errno = error;
  return ok;
}

// The decimal separator of the numeric locale the environment names:
// LC_ALL, else LC_NUMERIC, else LANG (newlocale reads them so for ""),
// looked up afresh for each save. The C library's current locale would
// make it depend on the host: on whether and when it called setlocale,
// and on whether the library was linked in (made before the host's main
// ran, so "C") or opened with dlopen afterwards (the host's choice). A
// locale the system does not have gives a point, as it leaves a host's
// setlocale at "C".
char EnvironmentSeparator() {
  const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return '.';
  const char separator = SeparatorOf(::nl_langinfo_l(RADIXCHAR, numeric));
  ::freelocale(numeric);
  return separator;
}

// The canonical folder of the module this code is linked into. The loader
// names a program by the name it was started with, which may be relative
// or found on the PATH; the system names it exactly.
std::string ModuleDir() {
  Dl_info info{};
  link_map* module = nullptr;
  static const int anchor = 0;
  if (::dladdr1(&anchor, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
    return "./";
  const char* name = module != nullptr && module->l_name != nullptr && module->l_name[0] != '\0'
                         ? module->l_name
                         : "/proc/self/exe";
  char resolved[PATH_MAX];
  if (::realpath(name, resolved) == nullptr) return DirectoryOf(name);
  return DirectoryOf(resolved);
}

// The tables' folder a system build compiles in (TORSVIT_TABLES_DIR: the
// packages install the libraries into the loader's own folder and the
// tables under the data tree, shared by every architecture), with its
// trailing "/"; empty in any other build, whose tables lie beside the
// library.
std::string FixedTablesDir() {
#if defined(TORSVIT_TABLES_DIR)
  std::string dir = TORSVIT_TABLES_DIR;
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
#else
  return {};
#endif
}

class TPosixPlatform final : public TPlatform {
 public:
  // The folder is fixed when the library is loaded, while the name the
  // loader found it by still means what it meant then: a library loaded by
  // a relative name would otherwise read the tables of whatever folder the
  // host has changed to since.
  TPosixPlatform() : dir_(ModuleDir()), tables_(FixedTablesDir()) {
    if (tables_.empty()) tables_ = dir_;
  }

  std::string LibraryDir() override { return dir_; }
  void LibraryDirInto(std::string& into) override { into = dir_; }
  std::string TablesDir() override { return tables_; }
  void TablesDirInto(std::string& into) override { into = tables_; }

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

  // The whole stat: the nanoseconds of both times, the size, the file's
  // number and its mode, so that an edit in place within one second, a
  // file renamed over the table and a change of permissions all show. The
  // clock is read before the look, so a time that lies a clock tick and
  // more before it can be given to no later change (the file system stamps
  // changes from the same clock, at most one tick behind it). A file
  // system of whole seconds (both times without nanoseconds) needs two
  // seconds, as some keep times to two.
  TFileStamp StampOf(const std::string& path) override {
    const auto ns = [](const timespec& t) {
      return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    TFileStamp s;
    if (::stat(path.c_str(), &st) != 0) {
      // A missing or hidden file is told from a present one exactly.
      s.Error = errno != 0 ? errno : -1;
      s.Settled = true;
      return s;
    }
    s.Device = static_cast<uint64_t>(st.st_dev);
    s.Inode = static_cast<uint64_t>(st.st_ino);
    s.Size = static_cast<uint64_t>(st.st_size);
    s.Modified = ns(st.st_mtim);
    s.Changed = ns(st.st_ctim);
    s.Mode = static_cast<uint32_t>(st.st_mode);
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    const int64_t settling = wholeSeconds ? 2'000'000'000 : 100'000'000;
    s.Settled = std::max(s.Modified, s.Changed) + settling <= ns(now);
    return s;
  }

  // The new contents go into a file of their own in the target's folder,
  // which is then renamed over the target, and the folder is flushed after
  // the rename: a save that says true has replaced the whole file in one
  // step and survives a power cut. Other hard links to the old file keep
  // the old contents: the name gets a new file, as in any such replace.
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    // A failure leaves its reason in errno for the context library's
    // torsvit_os_error.
    if (path.empty() || path.find('\0') != std::string::npos) {
      errno = EINVAL;
      return false;
    }
    const std::string target = FollowLinks(path);
    if (target.empty()) return false;
    // Only a missing name or a regular file may be replaced: renaming over
    // a device, a pipe or a folder would destroy it (as root a save to
    // /dev/full would put a plain file in the device's place).
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (exists && ReadOnly(old, target)) return false;
    const std::string dir = DirectoryOf(target);
    const TDirFd folder(dir);
    if (folder.get() < 0) return false;
    // An unnamed file is named through /proc; where that cannot be done
    // (no /proc mounted) the save starts over with a named one.
    bool unnamedFailed = false;
    bool ok =
        Replace(folder.get(), dir, target, exists ? &old : nullptr, bytes, true, unnamedFailed);
    if (!ok && unnamedFailed)
      ok = Replace(folder.get(), dir, target, exists ? &old : nullptr, bytes, false, unnamedFailed);
    // A folder that cannot be flushed at all (some file systems refuse
    // it) keeps the rename as the system keeps it; a failed flush cannot
    // be told from a lost one.
    return ok && (::fsync(folder.get()) == 0 || errno == EINVAL || errno == EROFS);
  }

  void WarningBox(const std::string& caption1251, const std::string& text1251, int) override {
    Print(caption1251, text1251);
  }

  void PlainMessage(const std::string& text1251) override {
    Print(__progname != nullptr ? __progname : "torsvit", text1251);
  }

  char DecimalSeparator() override { return EnvironmentSeparator(); }

 private:
  static void Print(const std::string& caption1251, const std::string& text1251) {
    const std::string line = Cp1251ToUtf8(caption1251) + ": " + Cp1251ToUtf8(text1251) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

  const std::string dir_;  // canonical, with its trailing "/"
  std::string tables_;     // the same, or the folder the build fixed
};

// Made when the library loads, so the folder is the one found then.
TPosixPlatform gPlatform;

}  // namespace

TPlatform& SystemPlatform() { return gPlatform; }

}  // namespace torsvit

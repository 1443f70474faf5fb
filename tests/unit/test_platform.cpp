// SPDX-License-Identifier: MIT
// The operating system's side of the seam, as the library meets it: its own
// folder, whole files read, files replaced in one step, at any path length.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <random>
#include <thread>
#endif

#include "platform/platform.h"
#include "support/test_platform.h"

namespace torsvit {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::Utf8Path;
using test::WriteFileBytes;

fs::path FromUtf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

fs::path RunningProgram() {
#ifdef _WIN32
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return fs::path(name);
#else
  return fs::canonical("/proc/self/exe");
#endif
}

// Bytes that a text-mode read or write would change: line ends, a
// Ctrl-Z, a NUL, and every byte value.
std::string Awkward(std::size_t size) {
  std::string bytes(size, '\0');
  const std::string mark = "\r\n\n\r\x1A";
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = i % 7 < mark.size() ? mark[i % 7] : static_cast<char>(i * 31 % 256);
  return bytes;
}

TEST(Platform, LibraryDirIsTheFolderOfTheModuleWithItsSeparator) {
  // The core is linked into this program, so the module is the program.
  const std::string dir = SystemPlatform().LibraryDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), static_cast<char>(fs::path::preferred_separator)) << dir;
  EXPECT_TRUE(FromUtf8(dir).is_absolute()) << dir;
  EXPECT_EQ(dir, Utf8Path(RunningProgram().parent_path()) + dir.back());
}

TEST(Platform, ReadWholeFileGivesEveryByte) {
  // Sizes around the first reads (16 KiB on POSIX, 64 KiB on Windows),
  // where a reader has to go on.
  TTempDir dir;
  for (const std::size_t size :
       {0u, 1u, 16383u, 16384u, 16385u, 32768u, 65535u, 65536u, 65537u, 300000u}) {
    const std::string bytes = Awkward(size);
    WriteFileBytes(dir / "t.DBF", bytes);
    const auto got = SystemPlatform().ReadWholeFile(Utf8Path(dir / "t.DBF"));
    ASSERT_TRUE(got.has_value()) << size;
    EXPECT_TRUE(std::string(got->begin(), got->end()) == bytes) << size;
  }
}

// A table up to 16 MiB is read whole and what goes on past it is refused,
// by the reader of either system, so that a file of gigabytes in a table's
// place neither holds up the call nor fills the memory.
TEST(Platform, ReadWholeFileRefusesMoreThanSixteenMebibytes) {
  TPlatform& p = SystemPlatform();
  TTempDir dir;
  WriteFileBytes(dir / "t.DBF", std::string(kMaxTableBytes, 'x'));
  const auto whole = p.ReadWholeFile(Utf8Path(dir / "t.DBF"));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), kMaxTableBytes);
  WriteFileBytes(dir / "t.DBF", std::string(kMaxTableBytes + 1, 'x'));
  EXPECT_FALSE(p.ReadWholeFile(Utf8Path(dir / "t.DBF")).has_value());
#ifndef _WIN32
  // Without a look at what the name stands for, a device that never ends
  // is refused the same way.
  EXPECT_FALSE(p.ReadWholeFile("/dev/zero").has_value());
#endif
}

TEST(Platform, ReadWholeFileOfWhatIsNoFile) {
  TTempDir dir;
  fs::create_directory(dir / "sub");
  TPlatform& p = SystemPlatform();
  EXPECT_FALSE(p.ReadWholeFile("").has_value());
  EXPECT_FALSE(p.ReadWholeFile(Utf8Path(dir / "missing.DBF")).has_value());
  EXPECT_FALSE(p.ReadWholeFile(Utf8Path(dir / "sub")).has_value());
  EXPECT_FALSE(p.ReadWholeFile(Utf8Path(dir / "missing" / "t.DBF")).has_value());
#ifdef _WIN32
  EXPECT_FALSE(p.ReadWholeFile("NUL").has_value());
  EXPECT_FALSE(p.ReadWholeFile("CON").has_value());
#endif
}

TEST(Platform, TableOpenForWritingElsewhereIsRead) {
#ifdef _WIN32
  // A table editor may hold the table open for writing while a host
  // calculates: the library's read must share the file with it.
  TTempDir dir;
  WriteFileBytes(dir / "t.DBF", "rows");
  const HANDLE editor =
      ::CreateFileW((dir / "t.DBF").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  const auto got = SystemPlatform().ReadWholeFile(Utf8Path(dir / "t.DBF"));
  ::CloseHandle(editor);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(got->begin(), got->end()), "rows");
#else
  GTEST_SKIP() << "POSIX files have no share modes that could keep a reader out";
#endif
}

#ifdef _WIN32
// The test's own folder handling past MAX_PATH goes through the prefix that
// lifts the limit, and through the system calls themselves: the C++
// library's folder walk does not take that prefix everywhere.
std::wstring Long(const fs::path& p) { return L"\\\\?\\" + p.wstring(); }

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW((Long(dir) + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(fs::path(name).string());
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return names;
}
#else
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}
#endif

TEST(Platform, PathsLongerThanTheOldLimitAreReadAndReplaced) {
  // Six folders of 60 letters: beyond the 260 characters of MAX_PATH.
  TTempDir dir;
  std::vector<fs::path> folders{dir.Path()};
  for (int i = 0; i < 6; ++i)
    folders.push_back(folders.back() / std::string(60, static_cast<char>('a' + i)));
  const fs::path& deep = folders.back();
#ifdef _WIN32
  for (std::size_t i = 1; i < folders.size(); ++i)
    ASSERT_TRUE(::CreateDirectoryW(Long(folders[i]).c_str(), nullptr));
#else
  fs::create_directories(deep);
#endif
  const std::string file = Utf8Path(deep / "torsvit.tmp");
  ASSERT_GT(file.size(), 360u);
  TPlatform& p = SystemPlatform();
  for (const std::string& text : {std::string("first\r\n"), Awkward(5000)}) {
    EXPECT_TRUE(p.WriteFileAtomic(file, text));
    const auto got = p.ReadWholeFile(file);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(std::string(got->begin(), got->end()) == text);
  }
  // Replaced in place: no temporary file stays beside it.
  EXPECT_EQ(NamesIn(deep), std::vector<std::string>{"torsvit.tmp"});
#ifdef _WIN32
  ::DeleteFileW(Long(deep / "torsvit.tmp").c_str());
  for (std::size_t i = folders.size() - 1; i > 0; --i)
    EXPECT_TRUE(::RemoveDirectoryW(Long(folders[i]).c_str()));
#endif
}

#ifndef _WIN32
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".torsvit-", 0) == 0)
      names.push_back(e.path().filename().string());
  return names;
}

// A save removes the temporary files that saves killed part way left in
// the names it tries for its own, once nobody works on them any more; a
// file whose saver still holds its lock, a link, and files that only look
// alike (among them the names of an earlier version's temporary files)
// stay.
TEST(Platform, SaveRemovesTheLeftoversItMeetsAndNothingElse) {
  TTempDir dir;
  for (const char* name : {".torsvit-0", ".torsvit-2", ".torsvit-4", ".torsvit-notes",
                           ".torsvit-1-x", ".torsvit-3f2a-3"})
    WriteFileBytes(dir / name, "left");
  fs::create_symlink("elsewhere", dir / ".torsvit-1");
  fs::create_directory(dir / ".torsvit-3");
  // ".torsvit-0" is a save at work: it holds the lock.
  const int held = ::open((dir / ".torsvit-0").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_TRUE(SystemPlatform().WriteFileAtomic(Utf8Path(dir / "t.txt"), "new"));
  EXPECT_EQ(ReadFileBytes(dir / "t.txt"), "new");
  // The save passed the held file, the link and the folder, and took the
  // leftover's name; the one behind it was not needed.
  EXPECT_TRUE(fs::exists(dir / ".torsvit-0"));
  EXPECT_TRUE(fs::is_symlink(dir / ".torsvit-1"));
  EXPECT_FALSE(fs::exists(dir / ".torsvit-2"));
  EXPECT_TRUE(fs::is_directory(dir / ".torsvit-3"));
  EXPECT_TRUE(fs::exists(dir / ".torsvit-4"));
  for (const char* name : {".torsvit-notes", ".torsvit-1-x", ".torsvit-3f2a-3"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  // Its saver gone, the held one is a leftover too.
  ::close(held);
  EXPECT_TRUE(SystemPlatform().WriteFileAtomic(Utf8Path(dir / "t.txt"), "newer"));
  EXPECT_FALSE(fs::exists(dir / ".torsvit-0"));
}

// Saves killed at random moments: the target is always one of the two
// texts whole, never a mix or a cut, and the leftovers stay bounded: each
// save clears those of the processes before it.
TEST(Platform, SavesKilledAtRandomMomentsLoseNothing) {
  TTempDir dir;
  const std::string target = Utf8Path(dir / "torsvit.tmp");
  const std::string a(3000, 'a'), b = Awkward(5000);
  ASSERT_TRUE(SystemPlatform().WriteFileAtomic(target, a));
  std::mt19937 random(14);
  std::size_t most = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (unsigned i = 0;; ++i) SystemPlatform().WriteFileAtomic(target, i % 2 ? a : b);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string now = ReadFileBytes(dir / "torsvit.tmp");
    ASSERT_TRUE(now == a || now == b) << "trial " << trial << ": " << now.size() << " bytes";
    most = std::max(most, Leftovers(dir.Path()).size());
  }
  EXPECT_LE(most, 2u);
  EXPECT_TRUE(SystemPlatform().WriteFileAtomic(target, a));
  EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

// A save read links itself, so in a folder all may write (sticky, as /tmp)
// another user's link sent it wherever that user chose, which the system
// would have refused. It now follows a link there only when the link is
// the folder owner's or the saver's; elsewhere any link, as before.
TEST(Platform, SaveFollowsALinkOnlyWhereTheSystemWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root alone";
  TTempDir dir;
  const fs::path victim = dir / "victim.txt";
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  const struct {
    fs::perms Mode;
    uid_t LinkOwner;
    bool Followed;
  } cases[] = {
      {fs::perms::all | fs::perms::sticky_bit, 65534, false},  // another user's, in /tmp's kind
      {fs::perms::all | fs::perms::sticky_bit, 0, true},       // the folder owner's and the saver's
      {fs::perms::all, 65534, true},                           // not sticky: followed
      {fs::perms::owner_all | fs::perms::sticky_bit, 65534, true},  // not writable by all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    WriteFileBytes(victim, "kept");
    fs::permissions(shared, c.Mode);
    const fs::path link = shared / "spring.txt";
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
    errno = 0;
    EXPECT_EQ(SystemPlatform().WriteFileAtomic(Utf8Path(link), "saved"), c.Followed);
    const int error = errno;
    EXPECT_EQ(ReadFileBytes(victim), c.Followed ? "saved" : "kept");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(c.Followed || error == EACCES) << error;
  }
}

// A link replaced by a file (or by another link) between the look at it
// and its reading failed the save with "Invalid argument": the save now
// looks again.
TEST(Platform, SaveThroughALinkThatIsSwappedMeanwhile) {
  TTempDir dir;
  WriteFileBytes(dir / "a.txt", "a");
  const std::string target = Utf8Path(dir / "spring.txt");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (unsigned i = 0; !stop; ++i) {
      const fs::path next = dir / "next";
      std::error_code ec;
      fs::remove(next, ec);
      if (i % 3 == 0)
        fs::create_symlink("a.txt", next, ec);
      else if (i % 3 == 1)
        fs::create_symlink(Utf8Path(dir / "." / "a.txt"), next, ec);
      else
        WriteFileBytes(next, "plain");
      fs::rename(next, dir / "spring.txt", ec);
    }
  });
  int failed = 0;
  for (int save = 0; save < 3000; ++save)
    failed += SystemPlatform().WriteFileAtomic(target, "saved") ? 0 : 1;
  stop = true;
  swapper.join();
  EXPECT_EQ(failed, 0);
}
#endif

#ifdef _WIN32
// A save deletes the temporary files that saves killed part way left in
// the names it tries for its own; a file a save holds open, a folder, and
// files that only look alike (among them the names of an earlier
// version's temporary files) stay.
TEST(Platform, SaveRemovesTheLeftoversItMeetsAndNothingElse) {
  TTempDir dir;
  for (const char* name : {"~tsv0.tmp", "~tsv2.tmp", "~tsv3.tmp", "~tsv-notes.tmp", "~tsvzz-1.tmp",
                           "~tsvfffffff0-3.tmp"})
    WriteFileBytes(dir / name, "left");
  fs::create_directory(dir / "~tsv1.tmp");
  const HANDLE held = ::CreateFileW((dir / "~tsv0.tmp").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SystemPlatform().WriteFileAtomic(Utf8Path(dir / "t.txt"), "new"));
  EXPECT_EQ(ReadFileBytes(dir / "t.txt"), "new");
  EXPECT_TRUE(fs::exists(dir / "~tsv0.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "~tsv1.tmp"));
  EXPECT_FALSE(fs::exists(dir / "~tsv2.tmp"));
  EXPECT_TRUE(fs::exists(dir / "~tsv3.tmp"));
  for (const char* name : {"~tsv-notes.tmp", "~tsvzz-1.tmp", "~tsvfffffff0-3.tmp"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  ::CloseHandle(held);
  EXPECT_TRUE(SystemPlatform().WriteFileAtomic(Utf8Path(dir / "t.txt"), "newer"));
  EXPECT_FALSE(fs::exists(dir / "~tsv0.tmp"));
  EXPECT_EQ(ReadFileBytes(dir / "t.txt"), "newer");
}
#endif

TEST(Platform, DecimalSeparatorIsTheRegionalOne) {
#ifdef _WIN32
  wchar_t regional[8] = {};
  ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, regional, 8), 0);
  EXPECT_EQ(SystemPlatform().DecimalSeparator(), static_cast<char>(regional[0]));
#else
  // The environment's numeric locale at the call, LC_ALL first, then
  // LC_NUMERIC, then LANG; the program's own setlocale plays no part. A
  // locale the system lacks, or none named, gives a point. (de_DE.UTF-8
  // is made by scripts/setup.sh.)
  const struct {
    const char *All, *Numeric, *Lang;
    char Want;
  } cases[] = {{"de_DE.UTF-8", "C", "C", ','},          {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
               {nullptr, "de_DE.UTF-8", "C", ','},      {nullptr, "C", "de_DE.UTF-8", '.'},
               {nullptr, nullptr, "de_DE.UTF-8", ','},  {nullptr, nullptr, nullptr, '.'},
               {"xx_NONE.UTF-8", nullptr, nullptr, '.'}};
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::vector<std::pair<const char*, std::optional<std::string> > > kept;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(name);
    kept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const char* own : {"C", "de_DE.UTF-8"}) {
    std::setlocale(LC_ALL, own);
    for (const auto& c : cases) {
      set("LC_ALL", c.All);
      set("LC_NUMERIC", c.Numeric);
      set("LANG", c.Lang);
      EXPECT_EQ(SystemPlatform().DecimalSeparator(), c.Want)
          << "LC_ALL=" << (c.All ? c.All : "-") << " LC_NUMERIC=" << (c.Numeric ? c.Numeric : "-")
          << " LANG=" << (c.Lang ? c.Lang : "-") << ", setlocale " << own;
    }
  }
  std::setlocale(LC_ALL, before.c_str());
  for (const auto& [name, value] : kept) set(name, value ? value->c_str() : nullptr);
#endif
}

// A parameter file carries one ASCII character as its separator: a
// regional one of several bytes (U+066B, two bytes in UTF-8) or one
// outside ASCII gives a point instead of its first byte.
TEST(Platform, SeparatorOfTheRegionalSettings) {
  const struct {
    const char* Regional;
    char Written;
  } cases[] = {{".", '.'},    {",", ','},  {"'", '\''}, {"\xD9\xAB", '.'},
               {"\xB7", '.'}, {",,", '.'}, {"", '.'},   {nullptr, '.'}};
  for (const auto& c : cases)
    EXPECT_EQ(SeparatorOf(c.Regional), c.Written) << (c.Regional ? c.Regional : "(none)");
}

}  // namespace
}  // namespace torsvit

// The operating system's side of the seam, as the library meets it: its own
// folder, whole files read, files replaced in one step, at any path length.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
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

#ifndef _WIN32
// Without a look at what the name stands for, a device that never ends
// must still neither hold up the call nor fill the memory: what goes on
// past 16 MiB is refused, a table up to that size is read whole.
TEST(Platform, ReadWholeFileRefusesWhatNeverEnds) {
  TPlatform& p = SystemPlatform();
  EXPECT_FALSE(p.ReadWholeFile("/dev/zero").has_value());
  TTempDir dir;
  constexpr std::size_t kMost = 16 * 1024 * 1024;
  WriteFileBytes(dir / "t.DBF", std::string(kMost, 'x'));
  const auto whole = p.ReadWholeFile(Utf8Path(dir / "t.DBF"));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), kMost);
  WriteFileBytes(dir / "t.DBF", std::string(kMost + 1, 'x'));
  EXPECT_FALSE(p.ReadWholeFile(Utf8Path(dir / "t.DBF")).has_value());
}
#endif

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

TEST(Platform, DecimalSeparatorIsTheRegionalOne) {
#ifdef _WIN32
  wchar_t regional[8] = {};
  ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, regional, 8), 0);
  EXPECT_EQ(SystemPlatform().DecimalSeparator(), static_cast<char>(regional[0]));
#else
  // The C library's locale when this program was loaded: "C", as every C
  // program starts.
  EXPECT_EQ(SystemPlatform().DecimalSeparator(), '.');
#endif
}

}  // namespace
}  // namespace torsvit

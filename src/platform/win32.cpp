// SPDX-License-Identifier: MIT
// The platform seam on Windows. Paths cross the seam in UTF-8 and are
// handed to the wide ("W") functions, so a folder name in any script works
// whatever the system's code page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/platform.h"
#include "text/cp1251.h"

// The linker's symbol for the base of the module it links: the DLL when
// this code is in the DLL, the program when it is linked into one.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace torsvit {

namespace {

// The longest path the wide functions take (with the \\?\ prefix).
constexpr std::size_t kLongestPath = 32768;

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::wstring From1251(const std::string& text1251) { return Widen(Cp1251ToUtf8(text1251)); }

// Full file name of a module. The buffer grows until the name fits, so a
// library installed under a long path is never cut: a cut name would point
// the table lookups at the wrong folder.
std::wstring ModuleFileName(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (buffer.size() <= kLongestPath) {
    const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

std::wstring DirectoryOf(const std::wstring& file) {
  const auto cut = file.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : file.substr(0, cut + 1);
}

// A path the wide functions accept at any length: from MAX_PATH on, the
// full path with the \\?\ prefix, which lifts the limit.
std::wstring LongPath(const std::wstring& path) {
  if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0) return path;
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device namespace path stays as it is
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

class THandle {
 public:
  explicit THandle(HANDLE h) : h_(h) {}
  ~THandle() {
    if (ok()) ::CloseHandle(h_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now and says whether everything written reached the file.
  bool Close() {
    const bool closed = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// Whether a save may put a new file at target: nothing there yet, or an
// ordinary file that Windows itself would let us replace. A read-only file
// stays (wine, running as root, would otherwise replace it), and so do
// folders and devices (NUL, CON, COM1...): a rename onto those would either
// fail or make a plain file of what was not one.
bool MayReplace(const std::wstring& target) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return false;
  } else if (attributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) {
    return false;
  }
  // Devices do not always show in the attributes; the type of an open
  // handle tells.
  THandle h(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  return ::GetFileType(h.get()) == FILE_TYPE_DISK;
}

// Temporary files of a save are named "~tsvN.tmp" in the target's folder,
// N = 0, 1, 2...: a save takes the first of those names that is free. A
// save killed between making its file and the rename leaves one behind,
// which a later save into that folder meets in its own search for a name
// and deletes then, so that the cost stays that of the names tried,
// whatever else the folder holds (a look at every file in it at every
// save grew with the folder). A save at work holds its file open without
// sharing from its making to its rename, which is made through that
// handle: nobody can delete the file under it, nor put another in its
// place.
constexpr int kTempNames = 4096;

// Deletes the file at path if it is a leftover; true when the name is free
// now. A folder, a link and a file a save holds open stay.
bool RemoveIfLeftover(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return ::DeleteFileW(path.c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A new, empty file of our own in dir, opened for writing and renaming,
// shared with nobody; its name without the folder in leaf. The name is
// short: the target's own name may already be as long as a name may be.
HANDLE CreateTempIn(const std::wstring& dir, std::wstring& leaf) {
  for (int n = 0; n < kTempNames; ++n) {
    wchar_t name[32];
    std::swprintf(name, 32, L"~tsv%d.tmp", n);
    leaf = name;
    const std::wstring temp = dir + leaf;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
      if (!RemoveIfLeftover(temp)) break;
    }
  }
  return INVALID_HANDLE_VALUE;
}

// The system's own spelling of a full path ("\??\C:\..."), which a rename
// through a handle takes on every system (a name alone is not read alike
// everywhere). A path with the long prefix is full already.
std::wstring SystemPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + path.substr(4);
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return {};
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// Renames the open file to target (a full path in the system's spelling),
// replacing what stands there.
bool RenameOpen(HANDLE h, const std::wstring& name) {
  const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(size, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  return ::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(size)) != 0;
}

// Deletes the open file (a save that failed before its rename).
void DeleteOpen(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

class TWin32Platform final : public TPlatform {
 public:
  TWin32Platform() {
    wchar_t sep[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0)
      separator_ = SeparatorOf(Narrow(sep).c_str());
  }

  std::string LibraryDir() override {
    return Narrow(DirectoryOf(ModuleFileName(reinterpret_cast<HMODULE>(&__ImageBase))));
  }

  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    THandle h(::CreateFileW(LongPath(Widen(path)).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok() || ::GetFileType(h.get()) != FILE_TYPE_DISK) return std::nullopt;
    // Tables are a few kilobytes: one read normally takes the whole file,
    // and a short read of a disk file means its end.
    std::vector<unsigned char> bytes(64 * 1024);
    std::size_t used = 0;
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(h.get(), bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got,
                      nullptr))
        return std::nullopt;
      used += got;
      if (used < bytes.size()) break;
      if (used > kMaxTableBytes) return std::nullopt;
      bytes.resize(std::min(bytes.size() * 2, kMaxTableBytes + 1));
    }
    bytes.resize(used);
    return bytes;
  }

  // The equivalent of the whole stat: the volume and file number, the
  // size, the last write and change times and the attributes, through a
  // handle opened for the attributes alone, which no sharing mode of
  // another program keeps out. Windows may note a write's time late and a
  // FAT volume keeps times to two seconds: a stamp settles after two.
  TFileStamp StampOf(const std::string& path) override {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    TFileStamp s;
    if (path.empty()) return s;
    THandle h(::CreateFileW(LongPath(Widen(path)).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok()) {
      s.Error = static_cast<int>(::GetLastError());
      s.Settled = true;
      return s;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(h.get(), &info) ||
        !::GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic))
      return s;
    s.Device = info.dwVolumeSerialNumber;
    s.Inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    s.Size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // In the system's units of 100 ns, which a nanosecond count would
    // overflow.
    s.Modified = basic.LastWriteTime.QuadPart;
    s.Changed = basic.ChangeTime.QuadPart;
    s.Mode = info.dwFileAttributes;
    const int64_t at =
        static_cast<int64_t>((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    s.Settled = std::max(s.Modified, s.Changed) + 20'000'000 <= at;
    return s;
  }

  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    if (path.empty() || path.find('\0') != std::string::npos || bytes.size() > MAXDWORD)
      return false;
    const std::wstring target = LongPath(Widen(path));
    if (target.empty() || !MayReplace(target)) return false;
    std::wstring dir = DirectoryOf(target);
    if (dir.empty()) dir = L".\\";
    std::wstring leaf;
    THandle h(CreateTempIn(dir, leaf));
    if (!h.ok()) return false;
    DWORD put = 0;
    bool ok = ::WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
              put == bytes.size() && ::FlushFileBuffers(h.get());
    // The rename is made on the file still held, then flushed, as a move
    // that writes through would; only a file not renamed is deleted.
    const std::wstring name = SystemPath(target);
    const bool renamed = ok && !name.empty() && RenameOpen(h.get(), name);
    if (!renamed) DeleteOpen(h.get());
    ok = renamed && ::FlushFileBuffers(h.get());
    return h.Close() && ok;
  }

  void WarningBox(const std::string& caption1251, const std::string& text1251, int flags) override {
    ::MessageBoxW(nullptr, From1251(text1251).c_str(), From1251(caption1251).c_str(),
                  static_cast<UINT>(flags));
  }

  void PlainMessage(const std::string& text1251) override {
    // The host's title: its executable's name without the extension.
    std::wstring title = ModuleFileName(nullptr);
    title = title.substr(DirectoryOf(title).size());
    if (const auto dot = title.find_last_of(L'.'); dot != std::wstring::npos) title.resize(dot);
    ::MessageBoxW(nullptr, From1251(text1251).c_str(), title.c_str(), MB_OK | MB_TASKMODAL);
  }

  char DecimalSeparator() override { return separator_; }

 private:
  char separator_ = '.';
};

// Made when the library loads, so the separator is the one in force then.
TWin32Platform gPlatform;

}  // namespace

TPlatform& SystemPlatform() { return gPlatform; }

}  // namespace torsvit

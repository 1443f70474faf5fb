// The platform seam on Windows.
#include <windows.h>

#include "messages/cp1251.h"
#include "platform/platform.h"

namespace torsvit {

namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::wstring From1251(const std::string& text1251) { return Widen(Cp1251ToUtf8(text1251)); }

// Full file name of a module; the buffer grows until the name fits, so a
// long installation path is never cut.
std::wstring ModuleFileName(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring DirectoryOf(const std::wstring& file) {
  const auto cut = file.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : file.substr(0, cut + 1);
}

HMODULE OwnModule() {
  HMODULE module = nullptr;
  static const int anchor = 0;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

class TWin32Platform final : public TPlatform {
 public:
  TWin32Platform() {
    wchar_t sep[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 && sep[0] > 0 &&
        sep[0] < 128)
      separator_ = static_cast<char>(sep[0]);
  }

  std::string LibraryDir() override { return Narrow(DirectoryOf(ModuleFileName(OwnModule()))); }

  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    const HANDLE h =
        ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<unsigned char> bytes(64 * 1024);
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(h, bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got,
                      nullptr)) {
        ok = false;
        break;
      }
      used += got;
      if (used < bytes.size()) break;
      bytes.resize(bytes.size() * 2);
    }
    ::CloseHandle(h);
    if (!ok) return std::nullopt;
    bytes.resize(used);
    return bytes;
  }

  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    const std::wstring target = Widen(path);
    std::wstring dir = DirectoryOf(target);
    if (dir.empty()) dir = L".\\";
    wchar_t temp[MAX_PATH + 16] = {};
    if (dir.size() > MAX_PATH - 14 || ::GetTempFileNameW(dir.c_str(), L"tsv", 0, temp) == 0)
      return false;
    bool ok = false;
    const HANDLE h = ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD put = 0;
      ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
           put == bytes.size() && ::FlushFileBuffers(h);
      ok = ::CloseHandle(h) && ok;
    }
    ok = ok &&
         ::MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) ::DeleteFileW(temp);
    return ok;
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

TWin32Platform gPlatform;

}  // namespace

TPlatform& SystemPlatform() { return gPlatform; }

}  // namespace torsvit

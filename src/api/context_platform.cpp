// SPDX-License-Identifier: MIT
#include "api/context_platform.h"

#include <cerrno>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <locale.h>

#include <cstring>
#endif

#include "messages/messages.h"
#include "text/cp1251.h"

namespace torsvit {

#if defined(_WIN32)

void ClearSystemError() { ::SetLastError(0); }

int LastSystemError() {
  const DWORD code = ::GetLastError();
  return code != 0 ? static_cast<int>(code) : ERROR_WRITE_FAULT;
}

std::string SystemErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // English where the system has it, else the system's own language.
  DWORD n = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code),
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0)
    n = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                         reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (n != 0 && text != nullptr) {
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' ||
                     text[n - 1] == L'.'))
      --n;
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      utf8.resize(static_cast<std::size_t>(bytes));
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), bytes, nullptr,
                            nullptr);
    }
  }
  if (text != nullptr) ::LocalFree(text);
  return utf8.empty() ? "system error " + std::to_string(code) : utf8;
}

#else

void ClearSystemError() { errno = 0; }

int LastSystemError() { return errno != 0 ? errno : EIO; }

std::string SystemErrorText(int code) {
  // The C locale's sentences, whatever locale the host set: English, and
  // the same from every thread.
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c == static_cast<locale_t>(0)) return "system error " + std::to_string(code);
  std::string text = ::strerror_l(code, c);
  ::freelocale(c);
  return text;
}

#endif

std::string EnglishWarning(const std::string& text1251) {
  if (text1251 == ConvertMessageText(MessageText(kMsgNoCatalogue)))
    return "table SPCES000.DBF (the wire catalogue) is not available";
  // The strength table's text is its format with the file name put in:
  // what stands between the format's two halves is the name.
  const std::string format = ConvertMessageText(MessageText(kMsgNoTable));
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) {
    const std::string before = format.substr(0, at), after = format.substr(at + 2);
    if (text1251.size() >= before.size() + after.size() && text1251.starts_with(before) &&
        text1251.ends_with(after)) {
      const std::string name =
          text1251.substr(before.size(), text1251.size() - before.size() - after.size());
      return "table " + Cp1251ToUtf8(name) + " (a strength table) is not available";
    }
  }
  return Cp1251ToUtf8(text1251);
}

std::optional<std::vector<unsigned char>> TContextPlatform::ReadWholeFile(const std::string& path) {
  const TFileStamp before = SystemPlatform().StampOf(path);
  auto bytes = SystemPlatform().ReadWholeFile(path);
  Watch(path, before, bytes.has_value());
  return bytes;
}

bool TContextPlatform::ReadWholeFileInto(const std::string& path,
                                         std::vector<unsigned char>& into) {
  const TFileStamp before = SystemPlatform().StampOf(path);
  const bool held = SystemPlatform().ReadWholeFileInto(path, into);
  Watch(path, before, held);
  return held;
}

void TContextPlatform::Watch(const std::string& path, const TFileStamp& before, bool held) {
  try {
    watch_.Watch(path, before, held);
  } catch (const std::bad_alloc&) {
    watch_.Unsure();
    throw;
  }
}

void TContextPlatform::Keep(const std::string& text1251) {
  warnings_.push_back({text1251, Cp1251ToUtf8(text1251), EnglishWarning(text1251)});
}

}  // namespace torsvit

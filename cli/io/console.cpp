// SPDX-License-Identifier: MIT
#include "io/console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "io/task.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>
#endif

namespace torsvit::cli {

bool ColourWanted(const std::string& when) {
  if (when == "always") return true;
  if (when == "never") return false;
  if (!when.empty() && when != "auto")
    throw TInputError("--color: must be auto, always or never, not \"" + when.substr(0, 40) + "\"",
                      "color");
  const char* no = std::getenv("NO_COLOR");
  if (no != nullptr && *no != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return isatty(STDOUT_FILENO) == 1;
}

#ifdef _WIN32

namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(bytes - 1));
  return text;
}

// The console's code pages as the command found them: the console is
// the user's and outlives the command, so they are given back at exit.
UINT gInputPage = 0;
UINT gOutputPage = 0;

void GiveBackConsole() {
  if (gInputPage != 0) ::SetConsoleCP(gInputPage);
  if (gOutputPage != 0) ::SetConsoleOutputCP(gOutputPage);
}

}  // namespace

void TakeUnicodeArguments(int& argc, char**& argv) {
  // Both are 0 without a console (output to a file or a pipe).
  gInputPage = ::GetConsoleCP();
  gOutputPage = ::GetConsoleOutputCP();
  if (gInputPage != 0 || gOutputPage != 0) {
    std::atexit(GiveBackConsole);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
  }
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr || count < 1) return;
  // For the whole run: argv points into these strings.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(Utf8Of(wide[i]));
  ::LocalFree(wide);
  pointers.clear();
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

#else

void TakeUnicodeArguments(int&, char**&) {}

#endif

}  // namespace torsvit::cli

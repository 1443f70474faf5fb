// SPDX-License-Identifier: MIT
#include "io/files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace torsvit::cli {

std::string InputName(const std::string& path) {
  return path == "-" ? std::string("standard input") : "\"" + path + "\"";
}

std::istream& OpenInput(const std::string& path, const std::string& option, std::ifstream& file) {
  if (path == "-") {
    // A closed standard input reads as an empty one; an empty batch or
    // task is then taken for the user's, and exit status 0 says all went
    // well with work that was never given.
#ifdef _WIN32
    // Windows has no fcntl: a process started without standard input has
    // no handle behind descriptor 0.
    if (::_get_osfhandle(0) < 0) throw TInputError(option + ": standard input is closed");
#else
    if (::fcntl(STDIN_FILENO, F_GETFL) == -1 && errno == EBADF)
      throw TInputError(option + ": standard input is closed");
#endif
    return std::cin;
  }
  errno = 0;
  file.open(path, std::ios::binary);
  if (!file) {
    const std::string why = errno != 0 ? std::generic_category().message(errno) : "cannot open it";
    throw TInputError(option + ": cannot read " + InputName(path) + ": " + why);
  }
  return file;
}

std::string ReadInputText(const std::string& path, const std::string& option, std::size_t limit,
                          const std::string& what) {
  const std::string shown = InputName(path);
  std::ifstream file;
  std::istream& in = OpenInput(path, option, file);
  std::string text;
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit)
      throw TInputError(option + ": " + shown + " holds more than " + std::to_string(limit >> 20) +
                        " MiB; that is no " + what);
  }
  if (in.bad()) {
    std::error_code ignored;
    const bool folder = path != "-" && std::filesystem::is_directory(path, ignored);
    throw TInputError(option + ": cannot read " + shown + (folder ? ": it is a folder" : ""));
  }
  return text;
}

TTask TaskFromJson(const nlohmann::json& j, const std::string& where) {
  if (!j.is_object()) throw TInputError(where + ": a task is a JSON object");
  const auto c = j.find("command");
  if (c == j.end())
    throw TInputError(where + ": command: missing; give \"design\", \"verify\" or \"user\"",
                      "command");
  const auto command = c->is_string() ? CommandByName(c->get<std::string>()) : std::nullopt;
  if (!command)
    throw TInputError(
        where + ": command: must be \"design\", \"verify\" or \"user\", not " + Quoted(*c),
        "command");
  TTaskBuilder b(*command);
  b.AddJson(j, where);
  try {
    return b.Finish();
  } catch (const TInputError& e) {
    throw TInputError(where + ": " + e.what(), e.Field);
  }
}

}  // namespace torsvit::cli

/* SPDX-License-Identifier: MIT */
// A platform for tests: the real file system, but the library directory
// chosen by the test and every message captured instead of shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/platform.h"

namespace torsvit::test {

struct TShown {
  std::string Caption;  // Windows-1251; empty for a plain message
  std::string Text;     // Windows-1251
  int Flags = 0;        // -1 for a plain message
  bool operator==(const TShown&) const = default;
};

class TTestPlatform final : public TPlatform {
 public:
  std::string Dir;     // returned as the library directory, trailing separator included
  std::string Tables;  // the tables' folder, as a system build fixes it; empty: Dir
  char Separator = '.';
  std::vector<TShown> Shown;

  std::string LibraryDir() override { return Dir; }
  std::string TablesDir() override { return Tables.empty() ? Dir : Tables; }
  void TablesDirInto(std::string& into) override { into = TablesDir(); }
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    ++Reads;
    return SystemPlatform().ReadWholeFile(path);
  }
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    return SystemPlatform().WriteFileAtomic(path, bytes);
  }
  void WarningBox(const std::string& caption, const std::string& text, int flags) override {
    Shown.push_back({caption, text, flags});
  }
  void PlainMessage(const std::string& text) override { Shown.push_back({"", text, -1}); }
  char DecimalSeparator() override { return Separator; }

  int Reads = 0;
};

// A fresh folder for one test, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The folder as the library names its directory: with a trailing separator.
  std::string DirString() const;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A state wired to a test platform whose library directory is dir.
struct TTestLib {
  TTestPlatform Platform;
  TLibState State;
  explicit TTestLib(const std::string& dir = "") {
    Platform.Dir = dir;
    State.Platform = &Platform;
  }
};

// A path as the library spells paths: UTF-8.
std::string Utf8Path(const std::filesystem::path& p);

std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

}  // namespace torsvit::test

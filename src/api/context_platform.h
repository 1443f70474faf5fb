/* SPDX-License-Identifier: MIT */
// The platform a context runs its calls on: the context's tables folder in
// place of the library's own, the system's files and decimal separator,
// and the two warnings kept as data instead of being shown.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "types/platform.h"

namespace torsvit {

// One warning as the classic library would have shown it.
struct TWarning {
  std::string Cp1251;   // the text as the library holds it
  std::string Utf8;     // the same characters in UTF-8
  std::string English;  // what it says, for hosts that do not read Russian
};

// The English of a warning text (Windows-1251), for the library's own
// texts; any other text is given as it stands, in UTF-8.
std::string EnglishWarning(const std::string& text1251);

// The reason the system gave for the calling thread's last failed call:
// errno, or GetLastError on Windows; EIO (ERROR_WRITE_FAULT) when the
// failed call left none.
int LastSystemError();
// Clears it, before the call whose failure is to be told.
void ClearSystemError();
// That reason as a sentence in English and UTF-8, with no line end.
std::string SystemErrorText(int code);

class TContextPlatform final : public TPlatform {
 public:
  explicit TContextPlatform(std::string folder) : folder_(std::move(folder)) {}

  const std::string& Folder() const { return folder_; }
  const std::vector<TWarning>& Warnings() const { return warnings_; }
  void ForgetWarnings() { warnings_.clear(); }

  // The calls open their tables from the folder they are told is the
  // library's; a context tells them its own.
  std::string LibraryDir() override { return folder_; }
  void LibraryDirInto(std::string& into) override { into = folder_; }

  // Every table read is watched: its file's stamp is taken before it is
  // read, so that any change from then on shows in TablesChanged.
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override;
  bool ReadWholeFileInto(const std::string& path, std::vector<unsigned char>& into) override;
  TFileStamp StampOf(const std::string& path) override { return SystemPlatform().StampOf(path); }

  // Whether a file read since the last ForgetReads may have changed:
  // its stamp now differs from the one taken before it was read, or that
  // one was not settled. What the calls keep of the tables then no longer
  // stands for them.
  bool TablesChanged() { return watch_.Changed(SystemPlatform()); }
  void ForgetReads() { watch_.Forget(); }
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    return SystemPlatform().WriteFileAtomic(path, bytes);
  }
  char DecimalSeparator() override { return SystemPlatform().DecimalSeparator(); }

  // The caption of the catalogue's box is the library's name and says
  // nothing of the trouble: the text alone is the warning.
  void WarningBox(const std::string&, const std::string& text1251, int) override { Keep(text1251); }
  void PlainMessage(const std::string& text1251) override { Keep(text1251); }

 private:
  void Keep(const std::string& text1251);
  void Watch(const std::string& path, const TFileStamp& before, bool held);

  std::string folder_;
  std::vector<TWarning> warnings_;
  TTableWatch watch_;
};

}  // namespace torsvit

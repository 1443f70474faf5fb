// The command's side of the library: its own platform (the tables folder
// it was given, warnings collected rather than shown) and the calls through
// the same entry frames the DLL uses, each on a state of the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boundary/state.h"
#include "calc/trace.h"
#include "platform/platform.h"
#include "task.h"

namespace torsvit::cli {

class TCliPlatform final : public TPlatform {
 public:
  explicit TCliPlatform(std::string tablesDir);

  std::string LibraryDir() override { return dir_; }
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override;
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override;
  void WarningBox(const std::string& caption1251, const std::string& text1251, int) override;
  void PlainMessage(const std::string& text1251) override;
  char DecimalSeparator() override;

  // The warnings of the calls so far, in UTF-8; taken, they are forgotten.
  std::vector<std::string> TakeWarnings();
  // The system's reason for the last failed write, if it gave one.
  int LastWriteErrno() const { return writeErrno_; }

 private:
  std::string dir_;
  std::vector<std::string> warnings_;
  int writeErrno_ = 0;
};

// The folder of the shipped tables: beside the program (the build tree),
// else ../share/torsvit/tables from it (an installed copy); each with its
// trailing separator. The first that holds the wire catalogue wins, else
// the first that exists, else the program's own folder.
std::string DefaultTablesDir();

// A folder named on the command line, with its trailing separator; throws
// TInputError when it is not a folder.
std::string TablesDirFromOption(const std::string& dir);

// What a calculation answered.
struct TOutcome {
  TCommand Command = TCommand::Design;
  int32_t Mode = -1;
  uint8_t Code = 0;
  TInputRec Input{};
  std::vector<TSpringRec> Rows;  // design: all 20 on code 0; verify, user: one on code 0
  std::vector<bool> Written;     // design: rows this search wrote
  int32_t VariantCount = 0;      // design: rows 0..VariantCount-1 are kept candidates
  int32_t TrialCount = 0;
  std::vector<TDesignTrial> Trials;  // design, when asked to explain
  int32_t Repeats = 0;  // trials not made because they would repeat the last rejection
  std::vector<std::string> Warnings;
  std::string TablesDir;
  std::string Saved;  // the parameter file written after the calculation
};

// The meaning of a result code of a command, in a few words.
std::string CodeMeaning(TCommand c, uint8_t code);

// Runs the task on s, whose platform must be p. The state is the caller's:
// design rows from earlier searches on it come back as the library
// returns them.
TOutcome RunTask(TLibState& s, TCliPlatform& p, const TTask& task);

// Writes spring as the parameter file at path (UTF-8) through the save
// entry frame. Empty on success, else the reason.
std::string SaveSpring(TLibState& s, TCliPlatform& p, const TSpringRec& spring,
                       const std::string& path);

}  // namespace torsvit::cli

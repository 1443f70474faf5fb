/* SPDX-License-Identifier: MIT */
// The command's side of the library: its own platform (the tables folder
// it was given, warnings collected rather than shown) and the calls through
// the same entry frames the DLL uses, each on a state of the caller's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "io/task.h"

namespace torsvit::cli {

// The table files of a folder as they were when read: a batch reads them
// once, at its start, and each of its workers answers from these images,
// so that a table edited while the batch runs does not change its answers.
struct TTableImages {
  std::map<std::string, std::optional<std::vector<unsigned char>>> Files;  // by path
};

// The tables of those names in dir, which ends in its separator; a table
// that cannot be read is held as missing.
std::shared_ptr<const TTableImages> ReadTableImages(const std::string& dir,
                                                    const std::vector<std::string>& names);

// Reads and writes files as the system platform does, but finds the
// tables in the folder it was given and keeps the warnings the library
// raises instead of showing them, so the command can print them to
// standard error and put them into its JSON.
class TCliPlatform final : public TPlatform {
 public:
  explicit TCliPlatform(std::string tablesDir);

  std::string LibraryDir() override { return dir_; }
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override;
  bool ReadWholeFileInto(const std::string& path, std::vector<unsigned char>& into) override;
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override;
  void WarningBox(const std::string& caption1251, const std::string& text1251, int) override;
  void PlainMessage(const std::string& text1251) override;
  char DecimalSeparator() override;

  // The warnings of the calls so far, in UTF-8; taken, they are forgotten.
  std::vector<std::string> TakeWarnings();
  // The system's reason for the last failed write, 0 if it gave none.
  int LastWriteErrno() const { return writeErrno_; }

  // From now on the tables among images are read from them, not the files.
  void HoldTables(std::shared_ptr<const TTableImages> images) { images_ = std::move(images); }

 private:
  const std::optional<std::vector<unsigned char>>* Held(const std::string& path) const;

  std::string dir_;
  std::shared_ptr<const TTableImages> images_;
  std::vector<std::string> warnings_;
  int writeErrno_ = 0;
};

// The folder of the shipped tables: beside the program (the build tree),
// else where an installed copy keeps them relative to the program; each
// with its trailing separator. The first that holds the wire catalogue
// wins, else the first that exists, else the program's own folder.
std::string DefaultTablesDir();

// The folder of the running program, with its trailing separator.
std::string ProgramDir();

// A folder named on the command line, with its trailing separator; throws
// TInputError when it does not exist or is not a folder.
std::string TablesDirFromOption(const std::string& dir);

// What a calculation answered.
struct TOutcome {
  TCommand Command = TCommand::Design;
  int32_t Mode = -1;
  uint8_t Code = 0;
  TInputRec Input{};
  std::vector<TSpringRec> Rows;  // design: all 20 on code 0; verify, user: one on code 0
  int32_t VariantCount = 0;      // design: rows 0..VariantCount-1 are kept candidates
  int32_t TrialCount = 0;
  std::vector<TDesignTrial> Trials;  // design, when asked to explain
  bool Explained = false;            // design: the trials are to be shown
  int32_t Repeats = 0;               // trials not made because they would repeat the last rejection
  std::vector<std::string> Warnings;
  std::string TablesDir;
  std::optional<std::string> Saved;       // the parameter file written after the calculation
  std::string SaveError;                  // why it could not be written, empty if it was
  TGivenFields Given;                     // the input fields the task gave
  TStandardTask Standard;                 // the task's keys for the standard-based check
  TSpringRec Work{};                      // verify, user: the working record as far as the call got
  std::vector<TCalcTestResult> Tests;     // verify, user: the tests the call made, in order
  task::TUnits Units = task::TUnits::Si;  // of the tables shown (the record keeps its own)
};

// Why a file could not be written at path, as far as the system can tell
// afterwards; error is the errno of the failed write, 0 if unknown.
std::string WhyNotWritten(const std::string& path, int error);

// What is wrong with a folder (missing, a loop of links, not to be
// entered, not a folder), or empty when it can be entered.
std::string FolderProblem(const std::string& dir);

// Whether two output paths name one file: the same name, the same file
// through links, or the same place once links and dots are resolved.
bool SameFile(const std::string& a, const std::string& b);

// The meaning of a result code of a command, in a few words.
std::string CodeMeaning(TCommand c, uint8_t code);

// The result codes a calculation of the command can answer, in order.
std::vector<uint8_t> AnsweredCodes(TCommand c);

// Makes s as a freshly loaded library has it, working through p.
void ResetState(TEngine& s, TCliPlatform& p);

// Runs the task on s, whose platform becomes p. The state is the caller's:
// design rows from earlier searches on it come back as the library returns
// them (ResetState first for a task of its own).
TOutcome RunTask(TEngine& s, TCliPlatform& p, const TTask& task);
// The same into an outcome of the caller's, whose room is kept (a batch's
// worker runs one task after another). Without `trials` a design keeps its
// trials only when the task asks to explain them: for an output that
// names no reason of a refusal.
void RunTaskInto(TEngine& s, TCliPlatform& p, const TTask& task, TOutcome& o, bool trials = true);

// Writes spring as the parameter file at path (UTF-8) through the save
// entry frame. Empty on success, else the reason.
std::string SaveSpring(TEngine& s, TCliPlatform& p, const TSpringRec& spring,
                       const std::string& path);

// A spring the command shows, with the row of SpringVariants it came from
// (0 for verify and user).
struct TShownSpring {
  int Row = 0;
  const TSpringRec* Spring = nullptr;
};

// The springs a result offers the designer: the kept candidates of a
// design, the one spring of a verification or user calculation; none when
// the library's code is not 0.
std::vector<TShownSpring> ShownSprings(const TOutcome& o);

// The line of a result whose code is not 0: "result 1: ...".
std::string CodeLine(const TOutcome& o);

}  // namespace torsvit::cli

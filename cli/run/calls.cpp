// SPDX-License-Identifier: MIT
#include "run/calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "run/strength_note.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef TORSVIT_CLI_TABLES_FROM_BIN
#define TORSVIT_CLI_TABLES_FROM_BIN ""
#endif

namespace torsvit::cli {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string WithSeparator(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string ParentOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// The library's one line in the warning, without the line breaks a
// message text may carry.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

// What is wrong with a folder named in a message, or empty when it can be
// entered: a missing one, a loop of links and one closed to this user are
// three different things to mend.
std::string FolderProblem(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    const int error = errno;
    switch (error) {
      case ENOENT: return "the folder \"" + dir + "\" does not exist";
      case ELOOP: return "\"" + dir + "\" is a loop of symbolic links";
      case ENOTDIR: return "a part of \"" + dir + "\" is not a folder";
      case ENAMETOOLONG:
        return "\"" + dir + "\" is too long a path for the system (at most " +
               std::to_string(PATH_MAX) + " bytes, and 255 for one name in it)";
      case EACCES:
        return "\"" + dir + "\" cannot be reached: a folder on its way may not be entered";
      default: return "\"" + dir + "\": " + std::generic_category().message(error);
    }
  }
  if (!S_ISDIR(st.st_mode)) return "\"" + dir + "\" is not a folder";
  if (::access(dir.c_str(), X_OK) != 0) return "the folder \"" + dir + "\" may not be entered";
  return {};
}

std::string WhyNotWritten(const std::string& path, int error) {
  struct stat st {};
#if !defined(_WIN32)
  // A link the save would not follow: another user's, in a folder all may
  // write that keeps each user's names apart (sticky, as /tmp).
  if (struct stat link{}; error == EACCES && ::lstat(path.c_str(), &link) == 0 &&
                          S_ISLNK(link.st_mode) && link.st_uid != ::geteuid())
    if (struct stat folder{}; ::stat(ParentOf(path).c_str(), &folder) == 0 &&
                              (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
                              folder.st_uid != link.st_uid)
      return "\"" + path + "\" is another user's symbolic link in a folder all may write; a " +
             "save does not follow it, as the system would not";
#endif
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "\"" + path + "\" is a folder";
    if (!S_ISREG(st.st_mode))
      return "\"" + path + "\" is not a regular file (a device or a pipe); it is left alone";
    // A save leaves a file nobody may write as it is, also where the
    // process could replace it.
    if ((st.st_mode & 0222) == 0) return "\"" + path + "\" is read-only; it is left as it was";
    if (::access(path.c_str(), W_OK) != 0)
      return errno == EROFS ? "\"" + path + "\" lies on a file system mounted read-only"
                            : "\"" + path + "\" is read-only; it is left as it was";
  }
  const std::string parent = ParentOf(path);
  if (const std::string problem = FolderProblem(parent); !problem.empty()) return problem;
  // The file itself could be written: what refused is its folder, which
  // takes no new file (the new contents go into one beside the old).
  if (error == EROFS)
    return "the folder \"" + parent + "\" lies on a file system mounted read-only";
  if (error == EACCES || error == EPERM)
    return "the folder \"" + parent + "\" takes no new files (" +
           std::generic_category().message(error) + "); a save writes a new file there and " +
           "renames it over the old one";
  if (error != 0) return std::generic_category().message(error);
  return "the file could not be written";
}

namespace {

// The name a path finally stands for, its links followed and its "." and
// ".." resolved, also where the file itself is not there yet.
std::filesystem::path Resolved(std::filesystem::path p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  const fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : full;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return Resolved(a) == Resolved(b);
}

namespace {

struct TTrialCollector final : TDesignTrace {
  std::vector<TDesignTrial>* Trials = nullptr;
  int32_t Repeats = 0;
  double ZeroWire = 0;  // the first wire tried with no allowable stress
  void OnTrial(const TDesignTrial& trial) override {
    if (Trials != nullptr) Trials->push_back(trial);
    if (ZeroWire == 0 && trial.Wire > 0 && !(trial.Allowable > 0)) ZeroWire = trial.Wire;
  }
  void OnEnd(int32_t, int32_t repeats) override { Repeats = repeats; }
};

struct TTestCollector final : TCalcTrace {
  std::vector<TCalcTestResult>* Tests = nullptr;
  void OnTest(const TCalcTestResult& test) override { Tests->push_back(test); }
};

}  // namespace

TCliPlatform::TCliPlatform(std::string tablesDir) : dir_(std::move(tablesDir)) {}

std::shared_ptr<const TTableImages> ReadTableImages(const std::string& dir,
                                                    const std::vector<std::string>& names) {
  auto images = std::make_shared<TTableImages>();
  for (const auto& name : names) {
    const std::string path = dir + name;
    images->Files.emplace(path, SystemPlatform().ReadWholeFile(path));
  }
  return images;
}

const std::optional<std::vector<unsigned char>>* TCliPlatform::Held(const std::string& path) const {
  if (!images_) return nullptr;
  const auto it = images_->Files.find(path);
  return it == images_->Files.end() ? nullptr : &it->second;
}

std::optional<std::vector<unsigned char>> TCliPlatform::ReadWholeFile(const std::string& path) {
  if (const auto* held = Held(path)) return *held;
  return SystemPlatform().ReadWholeFile(path);
}

bool TCliPlatform::ReadWholeFileInto(const std::string& path, std::vector<unsigned char>& into) {
  const auto* held = Held(path);
  if (held == nullptr) return SystemPlatform().ReadWholeFileInto(path, into);
  if (!*held) return false;
  into.assign((*held)->begin(), (*held)->end());
  return true;
}

bool TCliPlatform::WriteFileAtomic(const std::string& path, std::string_view bytes) {
  errno = 0;
  const bool ok = SystemPlatform().WriteFileAtomic(path, bytes);
  writeErrno_ = ok ? 0 : errno;
  return ok;
}

void TCliPlatform::WarningBox(const std::string& caption1251, const std::string& text1251, int) {
  warnings_.push_back(OneLine(Cp1251ToUtf8(caption1251) + ": " + Cp1251ToUtf8(text1251)));
}

void TCliPlatform::PlainMessage(const std::string& text1251) {
  warnings_.push_back(OneLine(Cp1251ToUtf8(text1251)));
}

char TCliPlatform::DecimalSeparator() { return SystemPlatform().DecimalSeparator(); }

std::vector<std::string> TCliPlatform::TakeWarnings() {
  std::vector<std::string> taken;
  taken.swap(warnings_);
  return taken;
}

std::string ProgramDir() {
#if defined(_WIN32)
  char path[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  for (char& c : p)
    if (c == '\\') c = '/';
#else
  char path[PATH_MAX + 1] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return "./";
  const std::string p(path, static_cast<std::size_t>(n));
#endif
  const auto cut = p.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : p.substr(0, cut + 1);
}

std::string DefaultTablesDir() {
  const std::string here = ProgramDir();
  std::vector<std::string> candidates{here};
  const std::string installed = TORSVIT_CLI_TABLES_FROM_BIN;
  // Relative to the program, or the absolute folder of a system build.
  if (!installed.empty())
    candidates.push_back(
        WithSeparator(std::filesystem::path(installed.front() == '/' ? installed : here + installed)
                          .lexically_normal()
                          .string()));
  for (const auto& dir : candidates)
    if (Exists(dir + "spces000.DBF")) return dir;
  for (const auto& dir : candidates)
    if (IsFolder(dir)) return dir;
  return here;
}

std::string TablesDirFromOption(const std::string& dir) {
  if (dir.empty()) throw TInputError("--tables: no folder named");
  if (const std::string problem = FolderProblem(dir); !problem.empty())
    throw TInputError("--tables: " + problem);
  return WithSeparator(dir);
}

namespace {
TLibraryCall CallOf(TCommand c) {
  switch (c) {
    case TCommand::Design: return TLibraryCall::Design;
    case TCommand::Verify: return TLibraryCall::Verify;
    case TCommand::User: break;
  }
  return TLibraryCall::User;
}
}  // namespace

std::string CodeMeaning(TCommand c, uint8_t code) {
  const char* text = LibraryCodeText(CallOf(c), code);
  return text != nullptr ? text : "unknown result code";
}

std::vector<uint8_t> AnsweredCodes(TCommand c) {
  std::vector<uint8_t> codes;
  for (const int32_t code : LibraryAnsweredCodes(CallOf(c)))
    codes.push_back(static_cast<uint8_t>(code));
  return codes;
}

void ResetState(TEngine& s, TCliPlatform& p) { s.Reset(p); }

TOutcome RunTask(TEngine& s, TCliPlatform& p, const TTask& task) {
  TOutcome o;
  RunTaskInto(s, p, task, o);
  return o;
}

void RunTaskInto(TEngine& s, TCliPlatform& p, const TTask& task, TOutcome& o, bool trials) {
  o.Command = task.Command;
  o.Mode = task.Mode;
  o.Input = task.Input;
  o.Given = task.Given;
  o.Standard = task.Standard;
  o.Units = task.Units;
  o.Explained = task.Explain;
  o.TablesDir = p.LibraryDir();
  // The rows are sized below and not cleared: the library writes every
  // one it answers with (a design all of its rows), and a refusal leaves
  // none.
  o.Work = TSpringRec{};
  o.Trials.clear();
  o.Tests.clear();
  o.Repeats = 0;
  o.Saved.reset();
  o.SaveError.clear();
  s.SetPlatform(p);
  p.TakeWarnings();
  double zeroWire = 0;  // a wire whose strength to look into when the task fails
  // The tests of verify and user are kept whenever they are made: a
  // refusal names its deciding test from them.
  TTestCollector tests;
  tests.Tests = &o.Tests;

  switch (task.Command) {
    case TCommand::Design: {
      // The trials are kept even when they are not shown: a refusal names
      // its deciding test from them.
      TTrialCollector trace;
      if (trials || task.Explain) trace.Trials = &o.Trials;
      o.Rows.resize(TORSVIT_DESIGN_ROWS);
      o.Code = s.Design(task.Input, o.Rows.data(), &trace);
      if (o.Code == TORSVIT_PROJEKT_NONE) zeroWire = trace.ZeroWire;
      o.VariantCount = s.VariantCount();
      o.TrialCount = s.TrialCount();
      o.Repeats = trace.Repeats;
      if (o.Code != TORSVIT_PROJEKT_OK) o.Rows.clear();
      break;
    }
    case TCommand::Verify: {
      o.Rows.resize(1);
      o.Code = s.Verify(task.Input, o.Rows.data(), &tests);
      o.Work = s.WorkRecord();
      if (o.Code == TORSVIT_VERIFY_TWIST) zeroWire = o.Work.Dpr1;
      if (o.Code != TORSVIT_VERIFY_OK) o.Rows.clear();
      break;
    }
    case TCommand::User: {
      o.Rows.resize(1);
      o.Code = s.User(task.Input, task.Mode, o.Rows.data(), &tests);
      o.Work = s.WorkRecord();
      if (o.Code == TORSVIT_USER_FAILED) zeroWire = o.Work.Dpr1;
      if (o.Code != TORSVIT_USER_OK) o.Rows.clear();
      break;
    }
  }
  // The task's own warnings first (inputs the calculation leaves unread),
  // then the library's.
  o.Warnings.clear();
  for (const task::TRefusal& w : task.Warnings) o.Warnings.push_back(w.Text);
  for (std::string& w : p.TakeWarnings()) o.Warnings.push_back(std::move(w));
  // A strength of 0 allows no stress: the library then answers with a
  // code about the twist or the coils, which does not say that the table
  // or the material is what to mend.
  if (zeroWire > 0) {
    const std::string why = WhyStrengthIsZero(p, p.LibraryDir(), task.Input, zeroWire);
    if (!why.empty())
      o.Warnings.push_back("the strength of the wire was 0, so no stress was allowed: " + why);
  }

  // A spring that failed its tests is not saved: there is none to save.
  if (task.Save && task.Command != TCommand::Design && !o.Rows.empty()) {
    o.SaveError = SaveSpring(s, p, o.Rows.front(), *task.Save);
    if (o.SaveError.empty()) o.Saved = *task.Save;
  }
}

std::string SaveSpring(TEngine& s, TCliPlatform& p, const TSpringRec& spring,
                       const std::string& path) {
  TRecString name{};
  if (path.empty()) return "no file name";
  if (const auto r = task::MakeRecString(path, name)) return "the file name: " + r->Text;
  s.SetPlatform(p);
  if (s.Save(spring, name) != 0) return {};
  return WhyNotWritten(path, p.LastWriteErrno());
}

std::vector<TShownSpring> ShownSprings(const TOutcome& o) {
  std::vector<TShownSpring> shown;
  if (o.Command == TCommand::Design) {
    for (int32_t i = 0; i < o.VariantCount && static_cast<std::size_t>(i) < o.Rows.size(); ++i)
      shown.push_back({i, &o.Rows[static_cast<std::size_t>(i)]});
  } else if (!o.Rows.empty()) {
    shown.push_back({0, &o.Rows.front()});
  }
  return shown;
}

std::string CodeLine(const TOutcome& o) {
  return "result " + std::to_string(o.Code) + ": " + CodeMeaning(o.Command, o.Code);
}

}  // namespace torsvit::cli

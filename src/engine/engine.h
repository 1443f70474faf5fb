/* SPDX-License-Identifier: MIT */
// What the torsvit command may ask of the core, and all it may see of it:
// the calculations on a library state of its own (with an observer of the
// design search and one of the tests of verify and user), the library's spring index rules, the
// strength table a task reads, and the material tables as the calculations read them. The core's
// modules may change behind this header without the command noticing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../types/absent.h"
#include "../types/materials.h"
#include "../types/platform.h"
#include "../types/sizing.h"
#include "../types/standard.h"
#include "../types/trace.h"
#include "torsvit/torsvit.h"

namespace torsvit {

// What the command may ask of the modules beyond the engine, declared here
// as the modules define them (engine.cpp includes both, so a signature
// that drifts does not build).

// The operating system's platform, for files read beside a calculation.
TPlatform& SystemPlatform();

// Windows-1251, the code page of the records and the tables, and UTF-8:
// each byte as its character; the bytes of a text, nullopt when it is not
// valid UTF-8 or holds a character the code page lacks; the code point
// that starts at text[i], i moved past it, nullopt when malformed.
std::string Cp1251ToUtf8(std::string_view bytes);
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i);

struct TLibState;
struct TDbfTable;

// One library as its caller has it: the state a loaded library keeps
// (the rows of earlier design searches among it, as the DLL keeps them)
// and the platform it works through. Calls go through the same entry
// frames as the five exported functions and answer the same codes.
class TEngine {
 public:
  explicit TEngine(TPlatform& platform);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // As a freshly loaded library, working through platform; an engine that
  // keeps its tables keeps them through the reset.
  void Reset(TPlatform& platform);
  // From now on, what a call reads of the tables and works out from them
  // serves every later call on this engine, instead of the files being
  // read again in each call: for a host whose tables stay as they are.
  void KeepTables(bool keep);
  void SetPlatform(TPlatform& platform);

  // rows: TORSVIT_DESIGN_ROWS records; trace, when given, sees every trial.
  uint8_t Design(const TInputRec& task, TSpringRec* rows, TDesignTrace* trace = nullptr);
  // tests, when given, sees each test the calculation makes, in order.
  uint8_t Verify(const TInputRec& task, TSpringRec* row, TCalcTrace* tests = nullptr);
  uint8_t User(const TInputRec& task, int32_t mode, TSpringRec* row, TCalcTrace* tests = nullptr);
  // The parameter file of spring under name (Windows-1251); 1 when written.
  uint8_t Save(const TSpringRec& spring, const TRecString& name);

  // Of the last design search: the rows it kept as candidates (rows 0 to
  // VariantCount() - 1), and the trials it made.
  int32_t VariantCount() const;
  int32_t TrialCount() const;

  // The working record of the last calculation as far as it got: on a
  // refusal it holds the figures the deciding test was made on.
  const TSpringRec& WorkRecord() const;

 private:
  std::unique_ptr<TLibState> state_;
  // The design rows written since the state was last made fresh: the
  // rows after them are still clear.
  std::size_t rowsWritten_ = 0;
};

// A parameter file read back into the record it was saved from (either
// regional decimal separator, CR LF or LF); nullopt with the line and what
// is wrong with it when the bytes are no parameter file.
std::optional<TSpringRec> ReadParamFileBytes(std::string_view bytes, int& line,
                                             std::string& problem);

// The bytes the library's writer gives for spring, with separator as the
// regional decimal separator.
std::string ParamFileBytes(const TSpringRec& spring, char separator);

// The library's spring index of a record, D1/Dpr1 - 1; NaN without a wire.
double LibrarySpringIndex(const TSpringRec& r);

// The library's stress correction factor for index c; 0 off its table.
double LibraryStressFactor(double c);

// Bending stress per moment without correction, 32/(π d³) for wire d.
double BendingStressPerMoment(double wire);

// The library's calls as its result codes are told apart.
enum class TLibraryCall : uint8_t { Design, Verify, User, Save };

// The one text of a classic result code of the call; null for a code the
// call never answers.
const char* LibraryCodeText(TLibraryCall call, int32_t code);

// The codes of the call that a record of the right size, which its frame
// can take in, may answer, in rising order.
std::vector<int32_t> LibraryAnsweredCodes(TLibraryCall call);

// A test of verify or user by name ("index") and in one sentence with its
// value and limit, from the working record the call left (WorkRecord);
// noStrength as LibraryNoStrengthReason gives it.
const char* LibraryTestName(TCalcTest id);
// words letters its figures (the record's units when null).
std::string LibraryTestText(const TCalcTestResult& test, const TSpringRec& work,
                            std::string_view noStrength, const TFigureWords* words = nullptr);

// Why the task's strength came out 0; tableWarned: the call warned that a
// table could not be opened.
std::string LibraryNoStrengthReason(const TInputRec& task, bool tableWarned);

// v in `digits` significant digits as the library's sentences print it,
// and "nan", "inf", "-inf".
std::string LibraryShortNumber(double v, int digits);
std::string LibraryNonFiniteText(double v);

// Where the strength of a spring class and type comes from, as the
// calculations take it: no rule (no calculation can give a spring), a
// fixed figure in N/mm², a share of the wire strength "RM" of the general
// table spces001.DBF, or a share of the type-2 material's own table.
struct TStrengthRuleInfo {
  enum class TKind { None, Fixed, Table, Material };
  TKind Kind = TKind::None;
  double Figure = 0;  // Fixed: the strength; Table: the share of RM
};
TStrengthRuleInfo LibraryStrengthRule(int32_t klass, int32_t type);

// The type-2 materials the library has tables for: name (UTF-8), table
// file, and the share of RM for class 1 and class 2.
struct TType2MaterialInfo {
  std::string Name;
  std::string File;
  double Class1 = 0, Class2 = 0;
};
std::vector<TType2MaterialInfo> LibraryType2Materials();

// The share of the strength the calculations let the wire carry before
// the designer's rGhd caps it (0.75 of 0.95 of it).
double LibraryAllowedShare();

// The strength table file the task's rule reads ("spces001.DBF" ...), or
// none: its own strength, a fixed figure, no rule, or an unknown material.
std::optional<std::string> StrengthTableOf(const TInputRec& task);

// The shipped strength tables, the general one first: by file name,
// letter case aside ("spces004.dbf"), null when none; their type-2
// materials' names as one list (UTF-8), with `last` ("and") in place of
// the last comma; the rows of a table image as the calculations read
// them, nullopt when the bytes are no table or count no record.
std::span<const TStrengthTable> StrengthTables();
const TStrengthTable* StrengthTableByFile(std::string_view file);
std::string Type2MaterialNames(std::string_view last);
std::optional<TStrengthRows> ReadStrengthRows(std::vector<unsigned char> image);

// The named wire grades (materials/grades.h): the table, a grade by a
// designer's name for it or why none, a group for size, a wire's Rm in a
// grade, its moduli, its published diameters as a text.
std::span<const TGrade> Grades();
TGradeFound FindGrade(std::string_view name);
std::optional<std::vector<const TGrade*>> GradeGroup(std::string_view name);
std::string GradeGroupNames();
TGradeRm GradeStrength(const TGrade& g, double d);
double GradeE(const TGrade& g, double d);
double GradeG(const TGrade& g, double d);
std::string GradeDiameters(const TGrade& g);

// The fatigue table's share of Rm for the life and wire, nullopt where it
// has none, and why it has none (standard/standard.h).
std::optional<double> FatigueFraction(double cycles, TWireKind kind, bool peened);
std::string NoFatigueFigure(double cycles, TWireKind kind, bool peened);
// The grades a designer may ask for that are not offered, each with why.
std::vector<std::pair<std::string, std::string>> GradesNotOffered();
// "cold drawn", "oil tempered", "hard drawn", "stainless"; "" for none.
const char* WireKindName(TWireKind k);

// The engineer's verdict by EN 13906-3 of a spring and its loads: its
// figures, working points, the checks ranked failures first, the verdict.
TStandardResult StandardVerdict(const TStandardInput& in);

// The verdict's input for a record: the figures the task gave, what no
// record field holds, and the strength by the material's rule from the
// tables as the caller reads them.
TStandardInput StandardInputOfRecord(const TSpringRec& r, const TRecordGiven& given,
                                     const TStandardExtras& x, TStrengthTableSource& tables);

// "stress at M1 is 6.96 × the allowable (1043 > 1120 N/mm²)"; the names
// of a status ("not checked"), a winding and a verdict.
std::string CheckSentence(const TStandardCheck& c);
// A check's name ("stress at M1") and reason ("" when none) in words.
std::string CheckName(const TStandardCheck& c);
void AppendCheckName(const TStandardCheck& c, std::string& out);
std::string CheckReason(const TStandardCheck& c);
const char* StatusName(TCheckStatus s);
const char* WindingName(TWinding w);
const char* VerdictName(TVerdict v);
// "EN 13906-3", "Shigley/SMI": the method that spoke; "en13906",
// "shigley": as a task names it.
const char* MethodName(TMethod m);
const char* MethodKey(TMethod m);
// Whether a check judges the standard's scope: its failure makes the
// verdict "outside the standard's scope".
bool IsScopeCheck(TCheckId id);

// The inner diameter of a spring of outer diameter `outer`, wire d and n
// body coils wound up by alpha degrees, by the standard's formula (the
// verdict's own, to the last bit).
double StandardInnerDiameterAt(double outer, double d, double n, double alpha);

// The standard's figures a text or a default of the command names: the
// static allowable's share of Rm (0.7·Rm), the room the wound-up spring
// leaves its arbor (inner diameter ≥ margin × arbor), and the divisor of
// the rate R = E·d⁴/(divisor·D·n_k).
double StandardStaticShare();
double StandardArborMargin();
double StandardRateDivisor();

// Sizing by the standard: what is wrong with a task (empty when it can be
// searched, else naming the input), the combinations its search tries
// and its grids of outer diameters and coil counts, and the search.
std::string SizingTaskProblem(const TSizingTask& task);
double SizingCombinations(const TSizingTask& task);
std::array<int64_t, 2> SizingGrids(const TSizingTask& task);
// The search runs on at most ThreadsWithinMemory(options.Threads, or one
// per core) threads; a thread that does not start, or cannot make its
// state, leaves its share to the others, and with none at all the calling
// thread searches alone. Throws std::bad_alloc only when that fails too.
TSizingResult SizeSprings(const TSizingTask& task, const TSizingOptions& options);
const char* SizingCheckName(TSizingCheck c);

// How many of `wanted` worker threads the process's address-space limit
// leaves room for, at least one (platform/threads.h): the batch's pool
// asks it as the search does.
std::size_t ThreadsWithinMemory(std::size_t wanted);

// The verdict's input for one spring of the search; the working angle
// from M1 to M2 asked, and the one a spring of this rate gives, degrees.
TStandardInput SizingInput(const TSizingTask& task, const TSizingSpring& spring);
double AskedAngle(const TSizingTask& task);
double WorkingAngleOf(const TSizingTask& task, double rate);
// How far a working angle misses the asked one, a signed share of it.
double AngleDeviation(const TSizingTask& task, double stroke);

// The sizing's own checks (index range, working angle) of a spring after
// the verdict made on its SizingInput: the first refusing, else nullopt.
std::optional<TSizingCheck> SizingOwnCheck(const TSizingTask& task, const TSizingSpring& spring,
                                           const TStandardResult& verdict);

// The check that binds the search, the one whose removal admits springs
// (BindingCheck of the standard module).
std::optional<TSizingRefusal> BindingCheck(const TSizingTask& task, const TSizingResult& result);

// A dBase table image read as the calculations read it: the same layout
// checks, the same rule for a field's name (its leading run of name
// characters, so blanks after "DPR" still name "DPR") and the same
// reading of a field's text as a number.
class TTableView {
 public:
  TTableView();
  ~TTableView();
  TTableView(const TTableView&) = delete;
  TTableView& operator=(const TTableView&) = delete;

  // False when the bytes are no table the library can open.
  bool Open(std::vector<unsigned char> bytes);
  bool HasField(std::string_view name) const;
  // Records the header counts, and those the file holds in full.
  int32_t RecordCount() const;
  int32_t HeldCount() const;
  // Record n (1 to RecordCount) as the calculations read it; a field the
  // table lacks reads as no text, that is 0.
  double Number(int32_t n, std::string_view field);
  std::string Text(int32_t n, std::string_view field);
  // The record's deletion flag ("*" marks a deleted record, which the
  // calculations read like any other).
  bool MarkedDeleted(int32_t n);
  // The record a lookup of field for value ends on: the first whose number
  // is not below value, else the last.
  int32_t Locate(std::string_view field, double value);

 private:
  std::unique_ptr<TDbfTable> table_;
};

}  // namespace torsvit

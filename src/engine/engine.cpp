// SPDX-License-Identifier: MIT
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "boundary/entry.h"
#include "calc/calc_tests.h"
#include "calc/index_tables.h"
#include "calc/spring_math.h"
#include "calc/verify.h"
#include "core/state.h"
#include "materials/dbase.h"
#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "messages/codes.h"
#include "paramfile/paramfile.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "standard/formulas.h"
#include "standard/record_input.h"
#include "standard/sizing.h"
#include "standard/standard.h"
#include "text/cp1251.h"
#include "text/short_number.h"

namespace torsvit {

TEngine::TEngine(TPlatform& platform) : state_(std::make_unique<TLibState>()) {
  state_->Platform = &platform;
}

TEngine::~TEngine() = default;

void TEngine::Reset(TPlatform& platform) {
  TLibState& s = *state_;
  // Each field as a freshly made state has it, in its place. The design
  // rows are a state's bulk (20 records): only those a search wrote since
  // the last reset are cleared, the others are still as a fresh state has
  // them. Kept tables stay; the others are given up.
  s.WorkInput = TInputRec{};
  s.WorkSpring = TSpringRec{};
  std::fill_n(s.SpringVariants, rowsWritten_, TSpringRec{});
  rowsWritten_ = 0;
  s.LibDir.clear();
  s.UserMode = 0;
  s.LastDiameter = 0;
  s.VariantCount = 0;
  s.TrialCount = 0;
  s.Platform = &platform;
  s.Trace = nullptr;
  s.Tests = nullptr;
  s.DesignFullWalk = false;
  if (!s.KeepTables) {
    s.DbfCache = TCallCache();
    s.CatalogueCache = TCallCache();
    s.StrengthCache = TCallCache();
  }
  s.MessageCache = TCallCache();
}

void TEngine::KeepTables(bool keep) { state_->KeepTables = keep; }

void TEngine::SetPlatform(TPlatform& platform) { state_->Platform = &platform; }

uint8_t TEngine::Design(const TInputRec& task, TSpringRec* rows, TDesignTrace* trace) {
  state_->Trace = trace;
  const uint8_t code = EntryProjekt(*state_, TORSVIT_INPUT_REC_SIZE, task, rows);
  state_->Trace = nullptr;
  // The search writes its rows from the first on, up to one past the last
  // it keeps (a candidate stored and then passed over).
  rowsWritten_ = std::max(
      rowsWritten_,
      std::min<std::size_t>(TORSVIT_DESIGN_ROWS,
                            static_cast<std::size_t>(std::max(0, state_->VariantCount)) + 1));
  return code;
}

uint8_t TEngine::Verify(const TInputRec& task, TSpringRec* row, TCalcTrace* tests) {
  state_->Tests = tests;
  const uint8_t code = EntryVerify(*state_, TORSVIT_INPUT_REC_SIZE, task, row);
  state_->Tests = nullptr;
  return code;
}

uint8_t TEngine::User(const TInputRec& task, int32_t mode, TSpringRec* row, TCalcTrace* tests) {
  state_->Tests = tests;
  const uint8_t code = EntryUser(*state_, TORSVIT_INPUT_REC_SIZE, task, mode, row);
  state_->Tests = nullptr;
  return code;
}

uint8_t TEngine::Save(const TSpringRec& spring, const TRecString& name) {
  return EntrySaveUse(*state_, TORSVIT_SPRING_REC_SIZE, spring, 0, &name);
}

int32_t TEngine::VariantCount() const { return state_->VariantCount; }
int32_t TEngine::TrialCount() const { return state_->TrialCount; }
const TSpringRec& TEngine::WorkRecord() const { return state_->WorkSpring; }

namespace {
TCodeFunction FunctionOf(TLibraryCall call) {
  switch (call) {
    case TLibraryCall::Design: return TCodeFunction::Projekt;
    case TLibraryCall::Verify: return TCodeFunction::Verify;
    case TLibraryCall::User: return TCodeFunction::User;
    case TLibraryCall::Save: break;
  }
  return TCodeFunction::Save;
}
}  // namespace

const char* LibraryCodeText(TLibraryCall call, int32_t code) {
  return CodeText(FunctionOf(call), code);
}

std::vector<int32_t> LibraryAnsweredCodes(TLibraryCall call) {
  std::vector<int32_t> codes;
  for (const TCodeText& t : CodeTexts())
    if (t.Function == FunctionOf(call) && t.Answered) codes.push_back(t.Code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

const char* LibraryTestName(TCalcTest id) { return CalcTestName(id); }

std::string LibraryTestText(const TCalcTestResult& test, const TSpringRec& work,
                            std::string_view noStrength, const TFigureWords* words) {
  return CalcTestText(test, work, noStrength, words);
}

std::string LibraryNoStrengthReason(const TInputRec& task, bool tableWarned) {
  return NoStrengthReason(task, tableWarned);
}

std::string LibraryShortNumber(double v, int digits) { return ShortNumber(v, digits); }
std::string LibraryNonFiniteText(double v) { return NonFiniteText(v); }

std::optional<TSpringRec> ReadParamFileBytes(std::string_view bytes, int& line,
                                             std::string& problem) {
  TParamFileFault fault;
  std::optional<TSpringRec> r = ReadParamFile(bytes, fault);
  line = fault.Line;
  problem = fault.Problem;
  return r;
}

std::string ParamFileBytes(const TSpringRec& spring, char separator) {
  return ParamFileText(spring, separator);
}

double LibrarySpringIndex(const TSpringRec& r) {
  return r.Dpr1 > kAbsent ? SpringIndex(r.D1, r.Dpr1) : std::numeric_limits<double>::quiet_NaN();
}

double LibraryStressFactor(double c) { return c == c ? FactorByIndex(c) : 0; }

double BendingStressPerMoment(double wire) { return kThirtyTwoOverPi / Cube(wire); }

TStrengthRuleInfo LibraryStrengthRule(int32_t klass, int32_t type) {
  const TStrengthRule r = StrengthRuleOf(klass, type);
  using K = TStrengthRuleInfo::TKind;
  switch (r.Kind) {
    case TStrengthRule::TKind::Fixed: return {K::Fixed, r.Figure};
    case TStrengthRule::TKind::Table: return {K::Table, r.Figure};
    case TStrengthRule::TKind::Material: return {K::Material, r.Figure};
    case TStrengthRule::TKind::None: break;
  }
  return {};
}

double LibraryAllowedShare() { return StressLimit(1.0); }

std::vector<TType2MaterialInfo> LibraryType2Materials() {
  std::vector<TType2MaterialInfo> out;
  for (const TType2Material& m : Type2Materials())
    out.push_back({Cp1251ToUtf8(m.Name1251), m.File, m.Class1, m.Class2});
  return out;
}

std::optional<std::string> StrengthTableOf(const TInputRec& task) {
  const char* file = StrengthTableFile(task);
  if (file == nullptr) return std::nullopt;
  return std::string(file);
}

TTableView::TTableView() : table_(std::make_unique<TDbfTable>()) {}
TTableView::~TTableView() = default;

bool TTableView::Open(std::vector<unsigned char> bytes) {
  return DbfOpenImage(*table_,
                      std::make_shared<const std::vector<unsigned char>>(std::move(bytes)));
}

bool TTableView::HasField(std::string_view name) const { return DbfHasField(*table_, name); }
int32_t TTableView::RecordCount() const { return table_->RecordCount; }
int32_t TTableView::HeldCount() const { return DbfHeldCount(*table_); }

double TTableView::Number(int32_t n, std::string_view field) {
  DbfGoTo(*table_, n);
  return DbfFieldNumber(*table_, field);
}

std::string TTableView::Text(int32_t n, std::string_view field) {
  DbfGoTo(*table_, n);
  return DbfFieldText(*table_, field);
}

bool TTableView::MarkedDeleted(int32_t n) {
  DbfGoTo(*table_, n);
  return table_->IsOpen && !table_->RecordBuffer.empty() && table_->RecordBuffer[0] == '*';
}

int32_t TTableView::Locate(std::string_view field, double value) {
  DbfLocate(*table_, field, value);
  return table_->RecNo;
}

double StandardInnerDiameterAt(double outer, double d, double n, double alpha) {
  return en13906::InnerDiameterAt(en13906::MeanDiameter(outer, d), d, n, alpha);
}

double StandardStaticShare() { return en13906::kStaticShare; }
double StandardArborMargin() { return en13906::kArborMargin; }
double StandardRateDivisor() { return en13906::kRateDivisor; }

}  // namespace torsvit

// SPDX-License-Identifier: MIT
// Arbitrary tasks and tables through the context library, against the
// classic frame on a state of its own over the same folder: the context's
// records are the frame's byte for byte, its design writes exactly the
// rows of its count and no more, and a failure writes nothing; the
// engineer's verdict takes any record.
//
// Input layout: one control byte (bits 0-1 the call, bit 3 the fuzzed
// tables, bit 5 the designer's own strength, bit 6 the limit moment given
// to the verdict), the user mode (four bytes),
// the 1480-byte record (zeros where the input ends), then the table bytes.
//
// With bit 7 of the control byte set the rest is a sizing search instead,
// on the valid tables: entries of one byte naming an option (its index in
// the library's list, or 0xFF: the name follows as a text) and the
// option's value, each text ended by a zero byte. The search always
// answers rows or a refusal in the command's words, within a budget of
// combinations this target sets over whatever the input asks.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "boundary/entry.h"
#include "fuzz_support.h"
#include "task/rulebook.h"
#include "torsvit/context.h"

using namespace torsvit;
using namespace torsvit::fuzz;

namespace {

constexpr unsigned char kUntouched = 0xA5;

const std::string& ValidDir() {
  static const std::string dir = [] {
    std::string d = CleanDir("ctx-valid");
    WriteValidTables(d);
    return d;
  }();
  return dir;
}

const std::string& FuzzedDir() {
  static const std::string dir = CleanDir("ctx-fuzzed");
  return dir;
}

// One context per folder for the whole run: a context carries nothing
// from one call into the next that could change a result.
torsvit_context* ContextOn(const std::string& dir) {
  torsvit_context* ctx = nullptr;
  FUZZ_CHECK(torsvit_context_new(dir.c_str(), &ctx) == TORSVIT_OK);
  return ctx;
}

void CheckWarnings(torsvit_context* ctx) {
  const int n = torsvit_warning_count(ctx);
  FUZZ_CHECK(n >= 0);
  for (int i = 0; i < n; ++i)
    FUZZ_CHECK(torsvit_warning_text(ctx, i) && torsvit_warning_english(ctx, i) &&
               torsvit_warning_cp1251(ctx, i));
  FUZZ_CHECK(torsvit_warning_text(ctx, n) == nullptr);
}

// The engineer's verdict takes any record, also one of arbitrary bytes.
void Standard(torsvit_context* ctx, const TSpringRec& spring, bool limit) {
  torsvit_standard_task task{};
  task.Size = sizeof task;
  task.LimitGiven = limit ? 1 : 0;
  // The bands worked at every corner of any record's figures too.
  if (!limit) {
    task.TolWire = 0.01;
    task.TolDe = 0.1;
    task.TolCoils = 0.25;
    task.TolLeg = 1;
    task.TolLegAngle = 2;
  }
  torsvit_standard_result r{};
  r.Size = sizeof r;
  FUZZ_CHECK(torsvit_standard(ctx, &spring, &task, &r) == TORSVIT_OK);
  FUZZ_CHECK(r.Verdict >= TORSVIT_VERDICT_PASS && r.Verdict <= TORSVIT_VERDICT_OUTSIDE_SCOPE);
  torsvit_standard_point p{};
  torsvit_standard_check c{};
  for (int i = 0; i < r.PointCount; ++i) {
    p.Size = sizeof p;
    FUZZ_CHECK(torsvit_standard_point_at(ctx, i, &p) == TORSVIT_OK && p.Name);
  }
  for (int i = 0; i < r.CheckCount; ++i) {
    c.Size = sizeof c;
    FUZZ_CHECK(torsvit_standard_check_at(ctx, i, &c) == TORSVIT_OK && c.Sentence);
  }
  FUZZ_CHECK(torsvit_standard_check_at(ctx, r.CheckCount, &c) == TORSVIT_E_ARGUMENT);
  // A band, when there is one, brackets its point.
  for (int i = 0; i < r.PointCount; ++i) {
    p.Size = sizeof p;
    FUZZ_CHECK(torsvit_standard_point_at(ctx, i, &p) == TORSVIT_OK);
    FUZZ_CHECK(!(p.MomentMin > p.MomentMax) && !(p.AngleMin > p.AngleMax));
  }
}

void Design(torsvit_context* ctx, TLibState& classic, const TInputRec& in) {
  TSpringRec rows[TORSVIT_DESIGN_ROWS], expected[TORSVIT_DESIGN_ROWS];
  std::memset(rows, kUntouched, sizeof rows);
  const int n = torsvit_design(ctx, &in, rows, TORSVIT_DESIGN_ROWS);
  // A record the rule book refuses is refused before anything is
  // computed, and only such a record; the classic state is left alone so
  // that both keep in step.
  const bool refused = task::CheckRecord(in, task::kDesign).has_value();
  FUZZ_CHECK((n == TORSVIT_E_TASK) == refused);
  const uint8_t code =
      refused ? TORSVIT_PROJEKT_NONE : EntryProjekt(classic, sizeof in, in, expected);
  if (refused) {
    // No row written: the loop below sees them all as they were.
  } else if (code == TORSVIT_PROJEKT_OK) {
    FUZZ_CHECK(n == classic.VariantCount && n >= 1 && n <= TORSVIT_DESIGN_ROWS);
    FUZZ_CHECK(std::memcmp(rows, expected, sizeof rows[0] * n) == 0);
  } else {
    FUZZ_CHECK(code == TORSVIT_PROJEKT_NONE        ? n == 0
               : code == TORSVIT_PROJEKT_NO_STRESS ? n == TORSVIT_E_NO_STRESS
                                                   : n == TORSVIT_E_INTERNAL);
  }
  for (int i = n > 0 ? n : 0; i < TORSVIT_DESIGN_ROWS; ++i) {
    TSpringRec untouched;
    std::memset(&untouched, kUntouched, sizeof untouched);
    FUZZ_CHECK(SameBytes(rows[i], untouched));
  }
}

void OneRow(torsvit_context* ctx, TLibState& classic, const TInputRec& in, int mode) {
  TSpringRec row, expected;
  std::memset(&row, kUntouched, sizeof row);
  const TSpringRec before = row;
  const int got = mode < 0 ? torsvit_verify(ctx, &in, &row) : torsvit_user(ctx, &in, mode, &row);
  const uint32_t calc = mode < 0 ? task::kVerify : task::CalcOf(task::TCommand::User, mode);
  if (calc != 0 && task::CheckRecord(in, calc)) {
    FUZZ_CHECK(got == TORSVIT_E_TASK && SameBytes(row, before));
    return;
  }
  FUZZ_CHECK(got != TORSVIT_E_TASK);
  const uint8_t code = mode < 0 ? EntryVerify(classic, sizeof in, in, &expected)
                                : EntryUser(classic, sizeof in, in, mode, &expected);
  const bool ok = mode < 0 ? code == TORSVIT_VERIFY_OK : code == TORSVIT_USER_OK;
  if (mode > 2) FUZZ_CHECK(got == TORSVIT_E_MODE);
  if (ok) {
    FUZZ_CHECK(got == TORSVIT_OK && SameBytes(row, expected));
  } else {
    FUZZ_CHECK(got < 0 && SameBytes(row, before));
  }
  // Every test the calculation made is worded, whatever the figures; all
  // pass but a refusal's last.
  const int tests = torsvit_test_count(ctx);
  FUZZ_CHECK(tests >= 0 && (tests > 0 || got == TORSVIT_E_MODE || got == TORSVIT_E_INTERNAL));
  for (int i = 0; i < tests; ++i) {
    torsvit_test t{};
    t.Size = sizeof t;
    FUZZ_CHECK(torsvit_test_at(ctx, i, &t) == TORSVIT_OK);
    FUZZ_CHECK(t.Name != nullptr && t.Name[0] != '\0' && t.Text != nullptr && t.Text[0] != '\0');
    FUZZ_CHECK(t.Passed == (i + 1 < tests || ok ? 1 : 0));
  }
}

// The combinations a fuzzed search may try: some tens of milliseconds of
// the instrumented search at most.
constexpr int64_t kSizeBudget = 3000000;

// A zero-ended text of the input, or its rest.
std::string TextOf(TBytes& in) {
  std::string text;
  while (!in.AtEnd()) {
    const char c = static_cast<char>(in.U8());
    if (c == '\0') break;
    text += c;
  }
  return text;
}

void Size(torsvit_context* ctx, TBytes& in) {
  static const int optionCount = [] {
    int n = 0;
    torsvit_size_option_info o{};
    for (o.Size = sizeof o; torsvit_size_option_at(n, &o) == TORSVIT_OK; o.Size = sizeof o) ++n;
    return n;
  }();
  FUZZ_CHECK(optionCount > 0);
  // A narrow search the fuzzed options change.
  std::vector<std::string> texts = {"M2", "1000", "AngleN", "90", "D1-min", "15", "D1-max", "17"};
  for (int entries = 0; entries < 24 && !in.AtEnd(); ++entries) {
    const uint8_t which = in.U8();
    if (which == 0xFF) {
      texts.push_back(TextOf(in));
    } else {
      torsvit_size_option_info o{};
      o.Size = sizeof o;
      FUZZ_CHECK(torsvit_size_option_at(which % optionCount, &o) == TORSVIT_OK && o.Name);
      texts.push_back(o.Name);
    }
    texts.push_back(TextOf(in));
  }
  // Last, so that they hold over what the input asks: a small budget and
  // few threads keep each input fast.
  texts.insert(texts.end(), {"max-combinations", std::to_string(kSizeBudget), "jobs", "2"});
  std::vector<const char*> options;
  for (const std::string& t : texts) options.push_back(t.c_str());
  options.push_back(nullptr);

  constexpr int kRows = 4;
  torsvit_size_row rows[kRows];
  std::memset(rows, kUntouched, sizeof rows);
  rows[0].Size = sizeof rows[0];
  torsvit_size_result r{};
  r.Size = sizeof r;
  const int n = torsvit_size(ctx, options.data(), rows, kRows, &r);
  if (n == TORSVIT_E_TASK) {
    torsvit_task_message m{};
    m.Size = sizeof m;
    FUZZ_CHECK(torsvit_context_refusal(ctx, &m) == TORSVIT_E_TASK);
    FUZZ_CHECK(m.Text != nullptr && m.Text[0] != '\0' && m.Field != nullptr);
    return;
  }
  // No other failure: the budget bounds the memory as well as the time.
  FUZZ_CHECK(n >= 0);
  FUZZ_CHECK(r.Count == n && r.Tried >= 0 && r.Tried <= kSizeBudget);
  FUZZ_CHECK(r.Admissible >= 0 && r.Admissible <= r.Tried && r.NoSpring >= 0);
  FUZZ_CHECK(r.Binding != nullptr && r.LeftOut != nullptr);
  for (int i = 0; i < kRows; ++i) {
    const torsvit_size_row& row = rows[i];
    if (i >= n) {
      torsvit_size_row untouched;
      std::memset(&untouched, kUntouched, sizeof untouched);
      if (i > 0) FUZZ_CHECK(SameBytes(row, untouched));
      continue;
    }
    FUZZ_CHECK(row.Size == static_cast<int32_t>(sizeof row) && row.Material != nullptr);
    FUZZ_CHECK(row.Verdict >= TORSVIT_VERDICT_PASS && row.Verdict <= TORSVIT_VERDICT_OUTSIDE_SCOPE);
    FUZZ_CHECK(row.Wire > 0 && row.OuterDiameter > row.Wire && row.Coils > 0);
    FUZZ_CHECK(std::isfinite(row.Mass) && std::isfinite(row.StressM2));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static torsvit_context* const valid = ContextOn(ValidDir());
  static torsvit_context* const fuzzed = ContextOn(FuzzedDir());
  TBytes in(data, size);
  const uint8_t control = in.U8();
  if (control & 0x80) {
    Size(valid, in);
    CheckWarnings(valid);
    return 0;
  }
  const int32_t mode = in.I32();
  TInputRec task;
  in.Take(&task, sizeof task);
  if (control & 0x20) task.UseInpTau = 1;

  TFuzzPlatform platform;
  torsvit_context* ctx = valid;
  platform.Dir = ValidDir();
  if (control & 0x08) {
    const std::string_view table = in.Rest();
    for (const char* name : kTableNames) WriteBytes(FuzzedDir() + name, table);
    ctx = fuzzed;
    platform.Dir = FuzzedDir();
  }
  TLibState classic;
  classic.Platform = &platform;

  switch (control & 0x03) {
    case 0: Design(ctx, classic, task); break;
    case 1: OneRow(ctx, classic, task, -1); break;
    default: OneRow(ctx, classic, task, mode < 0 ? 3 : mode % 4); break;
  }
  CheckWarnings(ctx);
  // The record's bytes as the task's: geometry and loads of any kind.
  TSpringRec spring;
  static_assert(sizeof spring < sizeof task);
  std::memcpy(&spring, &task, sizeof spring);
  Standard(ctx, spring, (control & 0x40) != 0);
  return 0;
}

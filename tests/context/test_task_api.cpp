// SPDX-License-Identifier: MIT
// The rule book at the context library's door: drafts, the check of a
// host's own record before every calculation, and the field descriptions
// a binding builds its rules and documents from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/calc_fixture.h"
#include "torsvit/context.h"

namespace torsvit {
namespace {

using test::DesignTask;
using test::VerifyTask;

// Owns one context for the length of a test. The constructor uses EXPECT because an ASSERT returns
// from its function, which a constructor does not allow, so a failed creation is reported and the
// test body still runs. Copying is deleted since two copies would free the same context twice.
struct TCtx {
  torsvit_context* Ctx = nullptr;
  TCtx() { EXPECT_EQ(torsvit_context_new(nullptr, &Ctx), TORSVIT_OK); }
  ~TCtx() { torsvit_context_free(Ctx); }
  TCtx(const TCtx&) = delete;
  TCtx& operator=(const TCtx&) = delete;
};

// Owns one draft and frees it at the end of the scope, so the table tests below can open a fresh
// draft on each pass of a loop. Copying is deleted for the same reason as in TCtx.
struct TDraftHandle {
  torsvit_task* Task = nullptr;
  // The default mode of -1 means that no mode was given. A "user" draft made this way is created
  // without error, but finishing it is refused with the field "mode".
  explicit TDraftHandle(const char* command, int mode = -1) {
    EXPECT_EQ(torsvit_task_new(command, mode, &Task), TORSVIT_OK);
  }
  ~TDraftHandle() { torsvit_task_free(Task); }
  TDraftHandle(const TDraftHandle&) = delete;
  TDraftHandle& operator=(const TDraftHandle&) = delete;
};

// The library compares Size with the struct it knows before it writes, so every out-struct must
// carry its own size into the call. The other members start at zero, so a stale reason cannot pass
// for a fresh one.
torsvit_task_message Message() {
  torsvit_task_message m{};
  m.Size = sizeof m;
  return m;
}

// The return code is dropped on purpose: when there is a refusal the call answers TORSVIT_E_TASK
// itself, which is no failure to read it. Callers look at Reason instead, where 0 means that
// nothing was refused.
torsvit_task_message Refusal(const torsvit_task* t) {
  torsvit_task_message m = Message();
  torsvit_task_refusal(t, &m);
  return m;
}

// The same for a context, whose refusal belongs to its latest calculation or check: a later call
// that succeeds clears it.
torsvit_task_message Refusal(const torsvit_context* ctx) {
  torsvit_task_message m = Message();
  torsvit_context_refusal(ctx, &m);
  return m;
}

TEST(ContextTask, ADraftSetsFinishesAndWarnsInTheCommandsWords) {
  TDraftHandle d("verify");
  // Only the first entry spells out std::pair. The braced entries after it have no type of their
  // own and take the one deduced from the first, so that entry must keep its explicit type.
  for (const auto& [name, v] : {std::pair{"D1", 20.0},
                                {"Dpr1", 2.0},
                                {"N_Spire", 8.0},
                                {"M0", 500.0},
                                {"rGhd", 1000.0},
                                {"E", 206000.0},
                                {"Ro", 7850.0},
                                {"Klass_Spring", 2.0},
                                {"M1", 100.0}})
    EXPECT_EQ(torsvit_task_set_number(d.Task, name, v), TORSVIT_OK) << name;
  // Typ_Spring and T1 are number fields set through text; the record below must hold 1 and 12.5,
  // the same as if they had come through torsvit_task_set_number.
  EXPECT_EQ(torsvit_task_set_text(d.Task, "Typ_Spring", "1"), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_text(d.Task, "T1", "12.5"), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_text(d.Task, "Winding", "right"), TORSVIT_OK);
  // Rm, like TolLegAngle and Winding, is not read back from TInputRec but through
  // torsvit_task_standard further down.
  EXPECT_EQ(torsvit_task_set_number(d.Task, "Rm", 1760), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_text(d.Task, "TolLegAngle", "3"), TORSVIT_OK);
  // Three answers, not two: 1 for a field that was set, 0 for a known field left alone, -1 for a
  // name that is no field. A plain truth test would take the misspelt name for a given one.
  EXPECT_EQ(torsvit_task_given(d.Task, "T1"), 1);
  EXPECT_EQ(torsvit_task_given(d.Task, "M3"), 0);
  EXPECT_EQ(torsvit_task_given(d.Task, "nonsense"), -1);
  TInputRec in{};
  ASSERT_EQ(torsvit_task_finish(d.Task, &in), TORSVIT_OK) << Refusal(d.Task).Text;
  EXPECT_EQ(in.D1, 20);
  EXPECT_EQ(in.Typ_Spring, 1);
  EXPECT_EQ(in.T1, 12.5);
  EXPECT_EQ(Refusal(d.Task).Reason, 0);
  // T1 is worked out by the verification; M1 is read by its checks.
  ASSERT_EQ(torsvit_task_warning_count(d.Task), 1);
  torsvit_task_message w = Message();
  ASSERT_EQ(torsvit_task_warning_at(d.Task, 0, &w), TORSVIT_OK);
  EXPECT_EQ(w.Reason, TORSVIT_TASK_NOT_READ);
  EXPECT_STREQ(w.Field, "T1");
  EXPECT_STREQ(w.Text, "T1 is ignored by verify: verify works out the angles");
  // With one warning the only valid index is 0, so index 1 is the first one past the end.
  EXPECT_EQ(torsvit_task_warning_at(d.Task, 1, &w), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_task_note_count(d.Task), 0);
  torsvit_standard_task keys{};
  // Size is still 0 here, so the call is refused; the same struct is accepted once Size is filled
  // in.
  EXPECT_EQ(torsvit_task_standard(d.Task, &keys), TORSVIT_E_SIZE);
  keys.Size = sizeof keys;
  ASSERT_EQ(torsvit_task_standard(d.Task, &keys), TORSVIT_OK);
  EXPECT_EQ(keys.Rm, 1760);
  EXPECT_EQ(keys.TolLegAngle, 3);
  // A key that was never set reads as 0.
  EXPECT_EQ(keys.TolDe, 0);
  EXPECT_EQ(keys.Winding, TORSVIT_WINDING_RIGHT);
  EXPECT_EQ(keys.LimitGiven, 0);
}

TEST(ContextTask, ARefusedValueNamesItsFieldAndStopsTheDraft) {
  // Each row is one bad value with the whole message expected for it. A row with a Text goes
  // through the text setter and its Number is unused; a null Text sends Number through the number
  // setter, which is how NAN and -20 get in.
  const struct {
    const char* Field;
    const char* Text;  // set as text when not null, else the number
    double Number;
    int Reason;
    const char* Says;
  } cases[] = {
      {"D1", "3lbf", 0, TORSVIT_TASK_NOT_A_NUMBER,
       "D1: \"3lbf\": D1 takes a length (mm or in), not a force (lbf)"},
      {"D1", nullptr, -20, TORSVIT_TASK_NEGATIVE, "D1: must not be negative"},
      {"TolDe", nullptr, -0.1, TORSVIT_TASK_NEGATIVE, "TolDe: must not be negative"},
      {"D1", nullptr, NAN, TORSVIT_TASK_NOT_FINITE, "D1: not a finite number"},
      {"D1", "1e-999", 0, TORSVIT_TASK_TOO_SMALL,
       "D1: \"1e-999\" is too small for a double (it would read as 0)"},
      {"ScrolBarNs", nullptr, 9, TORSVIT_TASK_NOT_A_CHOICE,
       "ScrolBarNs: must be a whole number from 1 to 4, not 9"},
      {"Klass_Spring", nullptr, 0, TORSVIT_TASK_NOT_A_CHOICE,
       "Klass_Spring: must be a whole number from 1 to 3, not 0"},
      {"Mat_Spring", nullptr, 2, TORSVIT_TASK_NOT_A_TEXT, "Mat_Spring: not a text but 2"},
      {"Klas_Spring", nullptr, 1, TORSVIT_TASK_UNKNOWN_FIELD,
       "Klas_Spring: unknown key; did you mean \"Klass_Spring\"?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    // A fresh draft for each row, because the first refusal stays with a draft and would hide the
    // next one.
    TDraftHandle d("design");
    const int code = c.Text != nullptr ? torsvit_task_set_text(d.Task, c.Field, c.Text)
                                       : torsvit_task_set_number(d.Task, c.Field, c.Number);
    EXPECT_EQ(code, TORSVIT_E_TASK);
    torsvit_task_message r = Message();
    EXPECT_EQ(torsvit_task_refusal(d.Task, &r), TORSVIT_E_TASK);
    EXPECT_EQ(r.Reason, c.Reason);
    // The field is named as the caller wrote it, even when it does not exist: "Klas_Spring" comes
    // back unchanged, and the suggestion stands only in the text.
    EXPECT_STREQ(r.Field, c.Field);
    EXPECT_STREQ(r.Text, c.Says);
    // A later good value does not make the draft whole again.
    EXPECT_EQ(torsvit_task_set_number(d.Task, "D1", 20), TORSVIT_OK);
    TInputRec in{};
    EXPECT_EQ(torsvit_task_finish(d.Task, &in), TORSVIT_E_TASK);
    // Finishing repeats the first refusal word for word, so a host may set all its fields and look
    // for an error once, at the end.
    EXPECT_STREQ(Refusal(d.Task).Text, c.Says);
  }
}

TEST(ContextTask, TheStrengthChoiceIsTheLibrarysOwn) {
  // A type-2 material without a table, which no door may take.
  TDraftHandle d("design");
  TInputRec task = DesignTask();
  for (const auto& [name, v] : {std::pair{"M1", task.M1},
                                {"M2", task.M2},
                                {"AngleN", task.AngleN},
                                {"D1", task.D1},
                                {"rGhd", task.rGhd},
                                {"E", task.E},
                                {"Ro", task.Ro},
                                {"ScrolBarNs", 3.0},
                                {"Klass_Spring", 1.0},
                                {"Typ_Spring", 2.0}})
    ASSERT_EQ(torsvit_task_set_number(d.Task, name, v), TORSVIT_OK) << name;
  // The setter accepts any text here; whether the material has a table is judged only when the
  // draft is finished.
  ASSERT_EQ(torsvit_task_set_text(d.Task, "Mat_Spring", "Stahl"), TORSVIT_OK);
  TInputRec in{};
  EXPECT_EQ(torsvit_task_finish(d.Task, &in), TORSVIT_E_TASK);
  EXPECT_EQ(Refusal(d.Task).Reason, TORSVIT_TASK_NO_MATERIAL);
  EXPECT_STREQ(Refusal(d.Task).Field, "Mat_Spring");
  ASSERT_EQ(torsvit_task_set_text(d.Task, "Mat_Spring", "51ХФА-Ш"), TORSVIT_OK);
  // A refusal by finish does not stick as one by a setter does: replacing the material is enough
  // for the same draft to finish.
  EXPECT_EQ(torsvit_task_finish(d.Task, &in), TORSVIT_OK) << Refusal(d.Task).Text;
}

TEST(ContextTask, DraftsOfUnknownCalculationsAreRefusedAtOnce) {
  // Starts as a non-null pointer that is no draft, so the null seen after the failed call must
  // have been written by the call itself.
  torsvit_task* t = reinterpret_cast<torsvit_task*>(&t);
  EXPECT_EQ(torsvit_task_new("sizing", -1, &t), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(torsvit_task_new("user", 7, &t), TORSVIT_E_MODE);
  EXPECT_EQ(torsvit_task_new(nullptr, -1, &t), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_task_new("user", -1, nullptr), TORSVIT_E_ARGUMENT);
  TDraftHandle user("user");  // the mode is still to come: it cannot finish
  TInputRec in{};
  EXPECT_EQ(torsvit_task_finish(user.Task, &in), TORSVIT_E_TASK);
  EXPECT_STREQ(Refusal(user.Task).Field, "mode");
  // One byte short of the full struct is already too small.
  torsvit_task_message small{};
  small.Size = static_cast<int32_t>(sizeof small) - 1;
  EXPECT_EQ(torsvit_task_refusal(user.Task, &small), TORSVIT_E_SIZE);
  // Freeing null must do nothing, which lets the handle's destructor run after a failed creation.
  torsvit_task_free(nullptr);
}

// What the calculations took for success before: each is now refused
// before anything is computed, with the field and the reason.
TEST(ContextTask, TheCalculationsCheckTheirRecordFirst) {
  TCtx ctx;
  const struct {
    const char* Name;
    // A plain function pointer is enough, as the lambdas capture nothing. Each one spoils a valid
    // design task in a single respect, so the reason found can only come from that change.
    void (*Change)(TInputRec&);
    int Reason;
    const char* Field;
  } cases[] = {
      {"NaN D1", [](TInputRec& r) { r.D1 = NAN; }, TORSVIT_TASK_NOT_FINITE, "D1"},
      {"D1 = -20", [](TInputRec& r) { r.D1 = -20; }, TORSVIT_TASK_NEGATIVE, "D1"},
      {"E = 0", [](TInputRec& r) { r.E = 0; }, TORSVIT_TASK_MISSING, "E"},
      {"ScrolBarNs = 9", [](TInputRec& r) { r.ScrolBarNs = 9; }, TORSVIT_TASK_NOT_A_CHOICE,
       "ScrolBarNs"},
      {"Klass_Spring = 0", [](TInputRec& r) { r.Klass_Spring = 0; }, TORSVIT_TASK_MISSING,
       "Klass_Spring"},
      {"class 3 type 1", [](TInputRec& r) { r.Klass_Spring = 3, r.Typ_Spring = 1; },
       TORSVIT_TASK_NO_STRENGTH_RULE, "Klass_Spring"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputRec in = DesignTask();
    c.Change(in);
    TSpringRec rows[TORSVIT_DESIGN_ROWS];
    // The rows are filled with a known pattern and copied before the call. Comparing every byte
    // afterwards shows that a refused design leaves the caller's array untouched. The copy is
    // built with an explicit length, so zero bytes would not cut it short.
    std::memset(rows, 0xA5, sizeof rows);
    const std::string before(reinterpret_cast<const char*>(rows), sizeof rows);
    EXPECT_EQ(torsvit_design(ctx.Ctx, &in, rows, TORSVIT_DESIGN_ROWS), TORSVIT_E_TASK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rows), sizeof rows), before);
    torsvit_task_message r = Message();
    EXPECT_EQ(torsvit_context_refusal(ctx.Ctx, &r), TORSVIT_E_TASK);
    EXPECT_EQ(r.Reason, c.Reason);
    EXPECT_STREQ(r.Field, c.Field);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the field's name.
    EXPECT_EQ(std::string(r.Text).rfind(c.Field, 0), 0u) << r.Text;
    // The check on its own must reach the same verdict as the calculation, with the same field.
    EXPECT_EQ(torsvit_check_input(ctx.Ctx, &in, "design", 0), TORSVIT_E_TASK);
    EXPECT_STREQ(Refusal(ctx.Ctx).Field, c.Field);
  }
  // The verification and the user calculation alike.
  TInputRec v = VerifyTask();
  v.Dpr1 = -2;
  TSpringRec row{};
  EXPECT_EQ(torsvit_verify(ctx.Ctx, &v, &row), TORSVIT_E_TASK);
  EXPECT_STREQ(Refusal(ctx.Ctx).Field, "Dpr1");
  EXPECT_EQ(torsvit_user(ctx.Ctx, &v, TORSVIT_USER_MODE_WIRE, &row), TORSVIT_E_TASK);
  // A call that succeeds leaves no refusal behind.
  const TInputRec good = DesignTask();
  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  EXPECT_GT(torsvit_design(ctx.Ctx, &good, rows, TORSVIT_DESIGN_ROWS), 0);
  EXPECT_EQ(Refusal(ctx.Ctx).Reason, 0);
  EXPECT_STREQ(Refusal(ctx.Ctx).Text, "");
  // M1 above M2 is the design's own answer, no refusal of the task.
  TInputRec swapped = DesignTask();
  std::swap(swapped.M1, swapped.M2);
  EXPECT_EQ(torsvit_check_input(ctx.Ctx, &swapped, "design", 0), TORSVIT_OK);
  // The result has three meanings: above 0 for a design with rows, 0 for a valid task without any,
  // and an error code otherwise. A host must not treat 0 as a refusal.
  EXPECT_EQ(torsvit_design(ctx.Ctx, &swapped, rows, TORSVIT_DESIGN_ROWS), 0);
  // No allowable stress keeps its own code: no rule of the task takes it.
  TInputRec noStress = DesignTask();
  noStress.rGhd = 0;
  EXPECT_EQ(torsvit_design(ctx.Ctx, &noStress, rows, TORSVIT_DESIGN_ROWS), TORSVIT_E_NO_STRESS);
  // The check passes although the design has just failed on the same record, so TORSVIT_OK from
  // the check does not promise that the calculation will succeed.
  EXPECT_EQ(torsvit_check_input(ctx.Ctx, &noStress, "design", 0), TORSVIT_OK);
  EXPECT_EQ(torsvit_check_input(ctx.Ctx, &good, "user", 5), TORSVIT_E_MODE);
  EXPECT_EQ(torsvit_check_input(ctx.Ctx, &good, "size", 0), TORSVIT_E_ARGUMENT);
  EXPECT_STREQ(torsvit_message(TORSVIT_E_TASK),
               "the task breaks a rule of its fields; the refusal names the field and why");
}

TEST(ContextFields, TheFieldsDescribeThemselves) {
  const int count = torsvit_field_count();
  ASSERT_EQ(count, 57) << "32 fields of TInputRec and 25 engineering keys";
  const int d1 = torsvit_field_find("D1");
  ASSERT_GE(d1, 0);
  torsvit_field_info f{};
  f.Size = sizeof f;
  ASSERT_EQ(torsvit_field_at(d1, &f), TORSVIT_OK);
  EXPECT_STREQ(f.Name, "D1");
  EXPECT_STREQ(f.Unit, "mm");
  EXPECT_STREQ(f.Meaning, "outer diameter of the spring");
  EXPECT_EQ(f.Kind, TORSVIT_FIELD_NUMBER);
  // The offset lets a binding reach the member inside TInputRec without knowing the struct. An
  // engineering key such as Leg1 has no place there and reports -1.
  EXPECT_EQ(f.Offset, static_cast<int32_t>(offsetof(TInputRec, D1)));
  EXPECT_EQ(f.RequiredBy, TORSVIT_CALC_DESIGN | TORSVIT_CALC_VERIFY | TORSVIT_CALC_USER_WIRE |
                              TORSVIT_CALC_USER_PITCH | TORSVIT_CALC_USER_COILS);
  // A field without an upper limit reports infinity, so a range check against High needs no
  // special case.
  EXPECT_TRUE(std::isinf(f.High));
  ASSERT_EQ(torsvit_field_at(torsvit_field_find("Klass_Spring"), &f), TORSVIT_OK);
  EXPECT_EQ(f.Low, 1);
  EXPECT_EQ(f.High, 3);
  EXPECT_EQ(f.Strength, TORSVIT_STRENGTH_RULES);
  EXPECT_NE(std::string(f.Explanation).find("class 1:"), std::string::npos) << f.Explanation;
  const int mat = torsvit_field_find("Mat_Spring");
  ASSERT_EQ(torsvit_field_at(mat, &f), TORSVIT_OK);
  EXPECT_EQ(f.ChoiceCount, 3);
  EXPECT_STREQ(torsvit_field_choice(mat, 0), "Проволока Б-2");
  // Mat_Spring has three choices, numbered 0 to 2; the index after the last gives null, which can
  // end a loop.
  EXPECT_EQ(torsvit_field_choice(mat, 3), nullptr);
  ASSERT_EQ(torsvit_field_at(torsvit_field_find("Leg1"), &f), TORSVIT_OK);
  EXPECT_EQ(f.Offset, -1);
  EXPECT_EQ(f.ReadBy, TORSVIT_CALC_DESIGN | TORSVIT_CALC_VERIFY | TORSVIT_CALC_USER_WIRE |
                          TORSVIT_CALC_USER_PITCH | TORSVIT_CALC_USER_COILS);
  // Unread inputs: verify's checks take M1; it works out T1 itself.
  EXPECT_EQ(torsvit_field_unread(torsvit_field_find("M1"), TORSVIT_CALC_VERIFY), nullptr);
  EXPECT_STREQ(torsvit_field_unread(torsvit_field_find("T1"), TORSVIT_CALC_VERIFY),
               "verify works out the angles");
  EXPECT_EQ(torsvit_field_unread(d1, 3), nullptr) << "one calculation at a time";
  // The required inputs of verify in the order a task is checked.
  std::vector<std::string> names;
  // The loop asks for the i-th required field until the answer is negative. For verify, indices 0
  // to 8 give nine names and index 9 ends it.
  for (int i = 0, at; (at = torsvit_required_input(TORSVIT_CALC_VERIFY, 0, i)) >= 0; ++i) {
    ASSERT_EQ(torsvit_field_at(at, &f), TORSVIT_OK);
    names.emplace_back(f.Name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"D1", "Dpr1", "N_Spire", "M0", "rGhd", "E", "Ro",
                                             "Klass_Spring", "Typ_Spring"}));
  // With the second argument at 1 the list changes: index 7, which was Klass_Spring above, is now
  // InpTau.
  EXPECT_EQ(torsvit_required_input(TORSVIT_CALC_VERIFY, 1, 7), torsvit_field_find("InpTau"));
  EXPECT_EQ(torsvit_field_at(count, &f), TORSVIT_E_ARGUMENT);
  // Names are matched with their case: "D1" is a field, "d1" is not.
  EXPECT_EQ(torsvit_field_find("d1"), -1);
}

// A host converts by the library's table: every field's unit that is a
// quantity is in it, with its exact inch-pound factor; a typed unit is
// converted by the same table.
TEST(ContextUnits, TheTableOfUnitsCoversEveryFieldsUnit) {
  std::map<std::string, torsvit_quantity_info> bySi;
  torsvit_quantity_info q{};
  q.Size = sizeof q;
  int n = 0;
  // Walks the table until an index is refused, which leaves n as the number of rows. The rows are
  // keyed by their SI unit, because that is how a field names its unit.
  for (; torsvit_quantity_at(n, &q) == TORSVIT_OK; ++n) bySi[q.Si] = q;
  ASSERT_GT(n, 0);
  EXPECT_EQ(torsvit_quantity_at(-1, &q), TORSVIT_E_ARGUMENT);
  q.Size = 4;
  EXPECT_EQ(torsvit_quantity_at(0, &q), TORSVIT_E_SIZE) << "a struct too small";
  EXPECT_STREQ(bySi.at("mm").Us, "in");
  EXPECT_EQ(bySi.at("mm").UsInSi, 25.4);
  // The factor for a moment is the product of those for force and length, about 112.98 N·mm to one
  // inch-pound. The comparison is exact, so a rounded factor in the table would fail.
  EXPECT_EQ(bySi.at("N·mm").UsInSi, 4.4482216152605 * 25.4);
  EXPECT_STREQ(bySi.at("N/mm²").Us, "psi");
  torsvit_field_info f{};
  f.Size = sizeof f;
  for (int i = 0; i < torsvit_field_count(); ++i) {
    ASSERT_EQ(torsvit_field_at(i, &f), TORSVIT_OK);
    const std::string unit = f.Unit;
    // Fields without a unit, and counts of coils or cycles, need no conversion and have no row to
    // look for.
    if (unit.empty() || unit == "coils" || unit == "cycles") continue;
    EXPECT_EQ(bySi.count(unit), 1u) << f.Name << " in " << unit;
  }
  torsvit_task* t = nullptr;
  ASSERT_EQ(torsvit_task_new("verify", 0, &t), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_text(t, "D1", "0.75in"), TORSVIT_OK);
  torsvit_task_free(t);
}

TEST(ContextFields, ALargerStructOfALaterHostIsWrittenOnlyAsFarAsTheLibraryKnows) {
  // Stands for a host built against a longer version of the struct, with new members added after
  // the known ones.
  struct TLater {
    torsvit_field_info Info;
    unsigned char More[16];
  } later;
  std::memset(&later, 0xA5, sizeof later);
  later.Info.Size = sizeof later;
  ASSERT_EQ(torsvit_field_at(0, &later.Info), TORSVIT_OK);
  // On success Size is overwritten with the number of bytes filled in, so such a host can tell
  // which members the library did not know.
  EXPECT_EQ(later.Info.Size, static_cast<int32_t>(sizeof(torsvit_field_info)))
      << "the bytes the library wrote";
  EXPECT_STREQ(later.Info.Name, "Tau");
  for (unsigned char b : later.More) EXPECT_EQ(b, 0xA5);
  torsvit_field_info older{};
  // The opposite case: a struct that ends just before Low is refused as a whole instead of being
  // filled in part.
  older.Size = offsetof(torsvit_field_info, Low);
  // Everything after Size gets the pattern. The byte count fits only while Kind directly follows
  // Size; a member put between them would push the fill past the end of the struct.
  std::memset(&older.Kind, 0xA5, sizeof older - sizeof older.Size);
  const torsvit_field_info before = older;
  EXPECT_EQ(torsvit_field_at(0, &older), TORSVIT_E_SIZE);
  EXPECT_EQ(std::memcmp(&older, &before, sizeof older), 0) << "nothing written";
}

}  // namespace
}  // namespace torsvit

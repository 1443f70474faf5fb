// SPDX-License-Identifier: MIT
// The rule book of a task at the context library's door: drafts, the
// check of a host's own record, and the description of the fields. Every
// rule is the task module's (src/task); this file only carries values
// across the C interface.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "api/context_state.h"
#include "api/sized.h"
#include "platform/fpu.h"
#include "task/rulebook.h"

namespace task = torsvit::task;

struct torsvit_task {
  explicit torsvit_task(task::TCommand c, int32_t mode) : Draft(c, mode) {}
  task::TDraft Draft;
  // The refusal of the draft's last refused call; the first refused set
  // also stops the draft from finishing, as the command stops at it.
  task::TRefusal Refusal;
  std::optional<task::TRefusal> FirstRefusal;
  std::optional<task::TTask> Finished;
};

namespace {

using torsvit::TFpuGuard;

using torsvit::api::SizeKnown;
using torsvit::api::WriteSized;

void WriteMessage(const task::TRefusal& r, torsvit_task_message* out) {
  torsvit_task_message m{};
  m.Reason = static_cast<int32_t>(r.Reason);
  m.Field = r.Field.c_str();
  m.Text = r.Text.c_str();
  WriteSized(m, out);
}

template <class Call>
int Guard(Call&& call) {
  TFpuGuard fpu;
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return TORSVIT_E_NO_MEMORY;
  } catch (...) {
    return TORSVIT_E_INTERNAL;
  }
}

int Taken(torsvit_task* t, std::optional<task::TRefusal> refused) {
  t->Finished.reset();
  if (!refused) return TORSVIT_OK;
  t->Refusal = *refused;
  if (!t->FirstRefusal) t->FirstRefusal = std::move(refused);
  return TORSVIT_E_TASK;
}

// The calculation of a TORSVIT_CALC_* bit; 0 for anything else.
uint32_t CalcBit(int calc) {
  switch (calc) {
    case TORSVIT_CALC_DESIGN: return task::kDesign;
    case TORSVIT_CALC_VERIFY: return task::kVerify;
    case TORSVIT_CALC_USER_WIRE: return task::kUserWire;
    case TORSVIT_CALC_USER_PITCH: return task::kUserPitch;
    case TORSVIT_CALC_USER_COILS: return task::kUserCoils;
    default: return 0;
  }
}

const task::TField* FieldAt(int index) {
  const auto all = task::Fields();
  if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return nullptr;
  return &all[static_cast<std::size_t>(index)];
}

static_assert(TORSVIT_CALC_DESIGN == task::kDesign && TORSVIT_CALC_VERIFY == task::kVerify &&
              TORSVIT_CALC_USER_WIRE == task::kUserWire &&
              TORSVIT_CALC_USER_PITCH == task::kUserPitch &&
              TORSVIT_CALC_USER_COILS == task::kUserCoils);
static_assert(TORSVIT_TASK_NOT_READ == static_cast<int>(task::TReason::NotRead) &&
              TORSVIT_TASK_MISSING == static_cast<int>(task::TReason::Missing) &&
              TORSVIT_TASK_UNKNOWN_FIELD == static_cast<int>(task::TReason::UnknownField));

}  // namespace

TORSVIT_CTX_API int torsvit_task_new(const char* command, int mode, torsvit_task** out) {
  if (out == nullptr) return TORSVIT_E_ARGUMENT;
  *out = nullptr;
  if (command == nullptr) return TORSVIT_E_ARGUMENT;
  return Guard([&] {
    const auto c = task::CommandByName(command);
    if (!c) return TORSVIT_E_ARGUMENT;
    if (*c == task::TCommand::User && mode != -1 && task::CalcOf(*c, mode) == 0)
      return TORSVIT_E_MODE;
    *out = new torsvit_task(*c, mode);
    return TORSVIT_OK;
  });
}

TORSVIT_CTX_API void torsvit_task_free(torsvit_task* t) { delete t; }

TORSVIT_CTX_API int torsvit_task_set_number(torsvit_task* t, const char* field, double value) {
  if (t == nullptr || field == nullptr) return TORSVIT_E_ARGUMENT;
  return Guard([&] { return Taken(t, t->Draft.Set(field, task::TValue::OfNumber(value))); });
}

TORSVIT_CTX_API int torsvit_task_set_whole(torsvit_task* t, const char* field, int64_t value) {
  if (t == nullptr || field == nullptr) return TORSVIT_E_ARGUMENT;
  return Guard([&] { return Taken(t, t->Draft.Set(field, task::TValue::OfWhole(value))); });
}

TORSVIT_CTX_API int torsvit_task_set_text(torsvit_task* t, const char* field, const char* utf8) {
  if (t == nullptr || field == nullptr || utf8 == nullptr) return TORSVIT_E_ARGUMENT;
  return Guard([&] { return Taken(t, t->Draft.Set(field, task::TValue::OfTyped(utf8))); });
}

TORSVIT_CTX_API int torsvit_task_given(const torsvit_task* t, const char* field) {
  if (t == nullptr || field == nullptr || task::FindField(field) == nullptr) return -1;
  return t->Draft.Given(field) ? 1 : 0;
}

TORSVIT_CTX_API int torsvit_task_finish(torsvit_task* t, TInputRec* out) {
  if (t == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  return Guard([&] {
    t->Finished.reset();
    if (t->FirstRefusal) {
      t->Refusal = *t->FirstRefusal;
      return TORSVIT_E_TASK;
    }
    auto done = t->Draft.Finish();
    if (!done.ok()) {
      t->Refusal = done.refusal();
      return TORSVIT_E_TASK;
    }
    t->Refusal = {};
    t->Finished = std::move(done.value());
    *out = t->Finished->Input;
    return TORSVIT_OK;
  });
}

TORSVIT_CTX_API int torsvit_task_standard(const torsvit_task* t, torsvit_standard_task* out) {
  if (t == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  if (!t->Finished) return TORSVIT_E_TASK;
  const task::TKeys& k = t->Finished->Keys;
  torsvit_standard_task s{};
  s.Leg1 = k.Leg1.value_or(0);
  s.Leg2 = k.Leg2.value_or(0);
  s.Arbor = k.Arbor.value_or(0);
  s.BodySpace = k.BodySpace.value_or(0);
  s.Rm = k.Rm.value_or(0);
  s.ShotPeened = k.ShotPeened ? 1 : 0;
  s.Winding = k.Winding;
  s.Load = k.Opening ? TORSVIT_LOAD_OPENING : TORSVIT_LOAD_CLOSING;
  s.Bore = k.Bore.value_or(0);
  s.LegRadius1 = k.LegRadius1.value_or(0);
  s.LegRadius2 = k.LegRadius2.value_or(0);
  s.LegAngleGiven = k.LegAngle ? 1 : 0;
  s.LegAngle = k.LegAngle.value_or(0);
  s.LimitGiven =
      t->Finished->Command == task::TCommand::User && t->Finished->Mode == TORSVIT_USER_MODE_COILS;
  s.Temperature = k.Temperature.value_or(0);
  s.TemperatureGiven = k.Temperature ? 1 : 0;
  s.Frequency = k.Frequency.value_or(0);
  s.Method = k.Method;
  s.Material = k.Material.c_str();
  s.TolWire = k.TolWire.value_or(0);
  s.TolDe = k.TolDe.value_or(0);
  s.TolCoils = k.TolCoils.value_or(0);
  s.TolLeg = k.TolLeg.value_or(0);
  s.TolLegAngle = k.TolLegAngle.value_or(0);
  return WriteSized(s, out);
}

TORSVIT_CTX_API int torsvit_task_refusal(const torsvit_task* t, torsvit_task_message* out) {
  if (t == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  if (!SizeKnown(*out)) return TORSVIT_E_SIZE;
  WriteMessage(t->Refusal, out);
  return t->Refusal.Reason == task::TReason::None ? TORSVIT_OK : TORSVIT_E_TASK;
}

TORSVIT_CTX_API int torsvit_task_warning_count(const torsvit_task* t) {
  if (t == nullptr) return -1;
  return t->Finished ? static_cast<int>(t->Finished->Warnings.size()) : 0;
}

TORSVIT_CTX_API int torsvit_task_warning_at(const torsvit_task* t, int index,
                                            torsvit_task_message* out) {
  if (t == nullptr || out == nullptr || index < 0 || index >= torsvit_task_warning_count(t))
    return TORSVIT_E_ARGUMENT;
  if (!SizeKnown(*out)) return TORSVIT_E_SIZE;
  WriteMessage(t->Finished->Warnings[static_cast<std::size_t>(index)], out);
  return TORSVIT_OK;
}

TORSVIT_CTX_API int torsvit_task_note_count(const torsvit_task* t) {
  if (t == nullptr) return -1;
  return t->Finished ? static_cast<int>(t->Finished->Notes.size()) : 0;
}

TORSVIT_CTX_API int torsvit_task_note_at(const torsvit_task* t, int index,
                                         torsvit_task_message* out) {
  if (t == nullptr || out == nullptr || index < 0 || index >= torsvit_task_note_count(t))
    return TORSVIT_E_ARGUMENT;
  torsvit_task_message m{};
  m.Field = "";
  m.Text = t->Finished->Notes[static_cast<std::size_t>(index)].c_str();
  return WriteSized(m, out);
}

TORSVIT_CTX_API int torsvit_check_input(torsvit_context* ctx, const TInputRec* input,
                                        const char* command, int mode) {
  if (ctx == nullptr || input == nullptr || command == nullptr) return TORSVIT_E_ARGUMENT;
  return torsvit::Guarded(ctx, [&] {
    const auto c = task::CommandByName(command);
    if (!c) return TORSVIT_E_ARGUMENT;
    const uint32_t calc = task::CalcOf(*c, mode);
    if (calc == 0) return TORSVIT_E_MODE;
    return torsvit::CheckTask(ctx, *input, calc);
  });
}

TORSVIT_CTX_API int torsvit_context_refusal(const torsvit_context* ctx, torsvit_task_message* out) {
  if (ctx == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  if (!SizeKnown(*out)) return TORSVIT_E_SIZE;
  WriteMessage(ctx->Refusal, out);
  return ctx->Refusal.Reason == task::TReason::None ? TORSVIT_OK : TORSVIT_E_TASK;
}

TORSVIT_CTX_API int torsvit_field_count(void) { return static_cast<int>(task::Fields().size()); }

TORSVIT_CTX_API int torsvit_field_at(int index, torsvit_field_info* out) {
  const task::TField* f = FieldAt(index);
  if (f == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  torsvit_field_info i{};
  switch (f->Kind) {
    case task::TKind::Number: i.Kind = TORSVIT_FIELD_NUMBER; break;
    case task::TKind::Whole: i.Kind = TORSVIT_FIELD_WHOLE; break;
    case task::TKind::Flag: i.Kind = TORSVIT_FIELD_FLAG; break;
    case task::TKind::Text: i.Kind = TORSVIT_FIELD_TEXT; break;
  }
  i.Name = f->Name;
  i.Unit = f->Unit;
  i.Meaning = f->Meaning;
  i.Explanation = task::Explanation(*f);
  i.Low = f->IsChoice() ? f->Low : 0;
  i.High = f->IsChoice() ? f->High : std::numeric_limits<double>::infinity();
  if (f->Kind == task::TKind::Flag) i.High = 1;
  i.Offset = f->Offset;
  i.ReadBy = static_cast<int32_t>(task::ReadBy(*f));
  i.RequiredBy = static_cast<int32_t>(f->RequiredBy);
  i.Strength = f->Strength == task::TStrength::Rules ? TORSVIT_STRENGTH_RULES
               : f->Strength == task::TStrength::Own ? TORSVIT_STRENGTH_OWN
                                                     : TORSVIT_STRENGTH_NONE;
  i.ChoiceCount = static_cast<int32_t>(task::TextChoices(*f).size());
  return WriteSized(i, out);
}

TORSVIT_CTX_API int torsvit_field_find(const char* name) {
  if (name == nullptr) return -1;
  const task::TField* f = task::FindField(name);
  return f == nullptr ? -1 : task::IndexOf(*f);
}

TORSVIT_CTX_API const char* torsvit_field_choice(int index, int choice) {
  const task::TField* f = FieldAt(index);
  if (f == nullptr || choice < 0) return nullptr;
  return task::TextChoice(*f, choice);
}

TORSVIT_CTX_API const char* torsvit_field_unread(int index, int calc) {
  const task::TField* f = FieldAt(index);
  const uint32_t bit = CalcBit(calc);
  if (f == nullptr || bit == 0) return nullptr;
  return task::UnreadReason(*f, bit);
}

TORSVIT_CTX_API int torsvit_quantity_at(int index, torsvit_quantity_info* out) {
  const auto all = task::Quantities();
  if (out == nullptr || index < 0 || static_cast<std::size_t>(index) >= all.size())
    return TORSVIT_E_ARGUMENT;
  const task::TQuantity& q = all[static_cast<std::size_t>(index)];
  torsvit_quantity_info i{};
  i.Kind = q.Kind;
  i.Si = q.Si;
  i.Us = q.Us;
  i.UsInSi = q.UsInSi;
  return WriteSized(i, out);
}

TORSVIT_CTX_API int torsvit_required_input(int calc, int ownStrength, int at) {
  const uint32_t bit = CalcBit(calc);
  if (bit == 0 || at < 0) return -1;
  const auto required = task::RequiredInputs(bit, ownStrength != 0);
  if (static_cast<std::size_t>(at) >= required.size()) return -1;
  return task::IndexOf(*required[static_cast<std::size_t>(at)]);
}

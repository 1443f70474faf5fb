// SPDX-License-Identifier: MIT
#include "messages/codes.h"

#include "torsvit/context.h"
#include "torsvit/torsvit.h"

namespace torsvit {

namespace {

using F = TCodeFunction;

// The command passes records of the right size that always transfer: the
// codes for a record the frame cannot take it never meets.
constexpr TCodeText kCodes[] = {
    {F::Projekt, TORSVIT_PROJEKT_OK, true, "at least one candidate kept"},
    {F::Projekt, TORSVIT_PROJEKT_NONE, true, "the design search kept no candidate"},
    {F::Projekt, TORSVIT_PROJEKT_TRANSFER, false,
     "the input was not processed (also an internal fault)"},
    {F::Projekt, TORSVIT_PROJEKT_SIZE, false, "Size is not 1480"},
    {F::Projekt, TORSVIT_PROJEKT_NO_STRESS, true,
     "no allowable stress (rGhd 0.0001 or less); no trial made"},

    {F::Verify, TORSVIT_VERIFY_OK, true, "the spring is admissible"},
    {F::Verify, TORSVIT_VERIFY_TRANSFER, false,
     "the input was not processed (also an internal fault)"},
    {F::Verify, TORSVIT_VERIFY_SIZE, false, "Size is not 1480"},
    {F::Verify, TORSVIT_VERIFY_INDEX_HIGH, true, "spring index above 10"},
    {F::Verify, TORSVIT_VERIFY_INDEX_LOW, true, "spring index below 3"},
    {F::Verify, TORSVIT_VERIFY_NO_STRESS, true, "no allowable stress (rGhd below 0.0001)"},
    {F::Verify, TORSVIT_VERIFY_NO_FACTOR, true, "no stress correction factor for the index"},
    {F::Verify, TORSVIT_VERIFY_TWIST, true,
     "the twist angle at M3 is too large for the number of coils"},

    {F::User, TORSVIT_USER_OK, true, "the spring is admissible"},
    {F::User, TORSVIT_USER_FAILED, true,
     "the spring is not admissible (one of the tests of the mode failed)"},
    {F::User, TORSVIT_USER_SIZE, false, "Size is not 1480"},

    {F::Save, 1, true, "the whole file was written and closed"},
    {F::Save, 0, true,
     "Size is not 1104, the name is empty, or the file could not be written; an earlier file "
     "of that name is left as it was"},

    {F::Context, TORSVIT_OK, true, "success"},
    {F::Context, TORSVIT_E_ARGUMENT, true, "a required pointer is NULL"},
    {F::Context, TORSVIT_E_NO_MEMORY, true, "out of memory; nothing was computed or written"},
    {F::Context, TORSVIT_E_INTERNAL, true, "internal fault; the input was not processed"},
    {F::Context, TORSVIT_E_TABLES_DIR, true, "the tables folder does not exist or is not a folder"},
    {F::Context, TORSVIT_E_NO_STRESS, true, "no allowable stress: rGhd is 0.0001 N/mm² or less"},
    {F::Context, TORSVIT_E_INDEX_HIGH, true,
     "spring index above 10 (the wire is too thin for the outer diameter)"},
    {F::Context, TORSVIT_E_INDEX_LOW, true,
     "spring index below 3 (the wire is too thick for the outer diameter)"},
    {F::Context, TORSVIT_E_NO_FACTOR, true, "no stress correction factor for the spring index"},
    {F::Context, TORSVIT_E_TWIST, true,
     "the twist-angle test failed: the twist at the limit moment is too large for the coils"},
    {F::Context, TORSVIT_E_INADMISSIBLE, true,
     "the spring is inadmissible (or the input could not be processed)"},
    {F::Context, TORSVIT_E_MODE, true,
     "the user calculation's mode is not 0 (wire), 1 (pitch) or 2 (coils)"},
    {F::Context, TORSVIT_E_PATH, true, "the file path is empty"},
    {F::Context, TORSVIT_E_WRITE, true,
     "the file could not be written; an earlier file is left as it was"},
    {F::Context, TORSVIT_E_TASK, true,
     "the task breaks a rule of its fields; the refusal names the field and why"},
    {F::Context, TORSVIT_E_SIZE, true,
     "a struct's Size is below that of its first version (not set?); nothing was read or "
     "written"},
};

}  // namespace

std::span<const TCodeText> CodeTexts() { return kCodes; }

const char* CodeText(TCodeFunction function, int32_t code) {
  for (const TCodeText& t : kCodes)
    if (t.Function == function && t.Code == code) return t.Text;
  return nullptr;
}

const char* CodeFunctionName(TCodeFunction function) {
  switch (function) {
    case F::Projekt: return "ECTQNPROJEKT";
    case F::Verify: return "ECTQNVERIFY";
    case F::User: return "ECTQNUSER";
    case F::Save: return "ECTQNPSAVETMP, ECTQNPSAVEUSE";
    case F::Context: return "torsvit_*";
  }
  return "";
}

}  // namespace torsvit

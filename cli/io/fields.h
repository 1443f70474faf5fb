/* SPDX-License-Identifier: MIT */
// The fields of both records by their own names, with unit and meaning:
// one list behind the options, the task files, the JSON and the help.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "torsvit/torsvit.h"

namespace torsvit::cli {

enum class TKind { Double, Int, Bool, String };

struct TField {
  const char* Name;
  TKind Kind;
  std::size_t Offset;  // in the record the list belongs to
  const char* Unit;    // "" for none
  const char* Meaning;
  // A choice among the whole numbers Low to High; Low > High: any number.
  int32_t Low = 1, High = 0;
};

// The inputs that say where the strength comes from: the designer's own
// (UseInpTau 1: InpTau) or the library's rules (class and type). Every
// calculation needs one or the other.
std::span<const char* const> StrengthInputs(bool ownStrength);

// The fields of TInputRec that the library reads, in record order.
std::span<const TField> InputFields();
// Every named field of TSpringRec, in record order.
std::span<const TField> SpringFields();

const TField* FindField(std::span<const TField> fields, std::string_view name);
// A field whose name differs only in letter case (for "did you mean").
const TField* FindFieldIgnoringCase(std::span<const TField> fields, std::string_view name);

// Typed access to a field of a record held as bytes.
double GetDouble(const void* rec, const TField& f);
int32_t GetInt(const void* rec, const TField& f);
bool GetBool(const void* rec, const TField& f);
uint8_t GetByte(const void* rec, const TField& f);
const TRecString& GetString(const void* rec, const TField& f);
void SetDouble(void* rec, const TField& f, double v);
void SetInt(void* rec, const TField& f, int32_t v);
void SetByte(void* rec, const TField& f, uint8_t v);
TRecString& StringAt(void* rec, const TField& f);

}  // namespace torsvit::cli

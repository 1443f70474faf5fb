/* SPDX-License-Identifier: MIT */
// Every result code the library answers, each with its one text: the
// classic codes of each of the five functions and the codes of the
// context library. The context library's torsvit_message, the command's
// lines and help, and the README's table all say what this table says.
#pragma once

#include <cstdint>
#include <span>

namespace torsvit {

enum class TCodeFunction : uint8_t {
  Projekt,  // ECTQNPROJEKT
  Verify,   // ECTQNVERIFY
  User,     // ECTQNUSER
  Save,     // ECTQNPSAVETMP and ECTQNPSAVEUSE
  Context,  // every call of the context library
};

struct TCodeText {
  TCodeFunction Function;
  int32_t Code;
  // A classic code a call with a record of the right size, which the
  // frame can take in, can answer: the codes the command may meet.
  bool Answered;
  const char* Text;
};

// The table, by function and then in the order the README gives the codes.
std::span<const TCodeText> CodeTexts();

// The text of a function's code; null for a code the function never answers.
const char* CodeText(TCodeFunction function, int32_t code);

// The function's name as a host calls it ("ECTQNPROJEKT"; "ECTQNPSAVETMP,
// ECTQNPSAVEUSE" for the two saves; "torsvit_*" for the context library).
const char* CodeFunctionName(TCodeFunction function);

}  // namespace torsvit

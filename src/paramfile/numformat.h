/* SPDX-License-Identifier: MIT */
// The number formats of the parameter file. Every digit comes from the
// exact binary value, so the native library and the DLL write the same
// bytes for the same record whatever their C runtime would print.
#pragma once

#include <cstdint>
#include <string>

namespace torsvit {

// The int32 in decimal: "-" when negative, no padding.
std::string FormatInteger(int32_t value);

// The shortest text that keeps up to 15 significant digits. The value is
// first taken to 18 significant digits (the exact binary value, rounded),
// then to 15 with halves away from zero; trailing zeros go. Magnitudes
// from 0.0001 to below 1E15 (judged after the rounding) and 0 are written
// in fixed notation, others as "1E15", "5E-5", "1,5E-7". separator is the
// regional decimal separator. Not finite: "NAN", "INF", "-INF".
std::string FormatGeneral(double value, char separator);

// The value with exactly decimals decimals and always a comma: "0,063"
// for 0.0625, "1,000" for 1.0005 (stored a little below it), "-12,346",
// "1234567,800". Rounding as in FormatGeneral, on the last decimal; past
// the 18th significant digit the decimals are zeros. width is the field
// width of the host's fixed-point conversion; its padding never shows, so
// it does not change the text. A value that rounds to zero is written
// without a sign. Not finite: "NAN", "INF", "-INF".
std::string FormatFixedComma(int32_t width, int32_t decimals, double value);

}  // namespace torsvit

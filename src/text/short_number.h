/* SPDX-License-Identifier: MIT */
// Numbers in the few digits a sentence about a spring needs, the same on
// every locale.
#pragma once

#include <string>
#include <string_view>

namespace torsvit {

// v with `digits` significant digits, trailing zeros dropped ("718.11",
// "0.0001", "3"); a point as the decimal separator whatever the locale;
// scientific from 10^15 on.
std::string ShortNumber(double v, int digits = 5);

// v as printf's "%.<precision>g" writes it in the "C" locale ("2.5",
// "1e+06"), and "%.<decimals>f" likewise: the texts of the library's
// refusals and checks read the same in a host that set a locale with a
// decimal comma.
std::string GeneralNumber(double v, int precision = 6);
std::string FixedNumber(double v, int decimals);

// Whether two texts are the same but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// "nan", "inf" or "-inf".
std::string NonFiniteText(double v);

}  // namespace torsvit

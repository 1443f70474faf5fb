/* SPDX-License-Identifier: MIT */
// The warnings the library shows when a material table cannot be opened,
// and the conversion every message text passes through ("||" is a line
// break).
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"

namespace torsvit {

constexpr int kMsgCaption = 65307;      // "TORSIVA"
constexpr int kMsgNoCatalogue = 65308;  // "База SPCES000.DBF не доступна"
constexpr int kMsgNoTable = 65309;      // "База %s не доступна"
constexpr int kWarningBoxFlags = 48;    // one OK button and the exclamation icon

// Every occurrence of old in text, left to right without overlapping, by
// new; text put in is not searched again. An empty old changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view old, std::string_view with);

// "||" becomes CR LF; a CR LF already there stays one.
std::string ConvertMessageText(std::string_view text);

// The library's own message text by number, in Windows-1251; empty for an
// unknown number.
std::string MessageText(int number);

// Show a warning box or a plain message through the state's platform,
// at most once per call for the same caption and text.
void WarningBox(TLibState& s, const std::string& caption, const std::string& text, int flags);
void PlainMessage(TLibState& s, const std::string& text);

// The strength-table warning with the file name put in ("База %s не
// доступна"); the conversion runs on the format, never on the name.
std::string TableMissingText(std::string_view fileName);

}  // namespace torsvit

// SPDX-License-Identifier: MIT
#include "messages/messages.h"

#include <set>
#include <utility>

namespace torsvit {

std::string ReplaceAll(std::string_view text, std::string_view old, std::string_view with) {
  if (old.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(old, from)) != std::string_view::npos;
       from = at + old.size()) {
    result.append(text, from, at - from);
    result.append(with);
  }
  result.append(text, from);
  return result;
}

std::string ConvertMessageText(std::string_view text) {
  // Line breaks are folded into bars first, so a text that mixes both
  // forms comes out with CR LF throughout.
  return ReplaceAll(ReplaceAll(text, "\r\n", "||"), "||", "\r\n");
}

std::string MessageText(int number) {
  switch (number) {
    case kMsgCaption: return "TORSIVA";
    // "База SPCES000.DBF не доступна" in Windows-1251.
    case kMsgNoCatalogue:
      return "\xC1\xE0\xE7\xE0 SPCES000.DBF \xED\xE5 \xE4\xEE\xF1\xF2\xF3\xEF\xED\xE0";
    // "База %s не доступна" in Windows-1251.
    case kMsgNoTable: return "\xC1\xE0\xE7\xE0 %s \xED\xE5 \xE4\xEE\xF1\xF2\xF3\xEF\xED\xE0";
    default: return {};
  }
}

std::string TableMissingText(std::string_view fileName) {
  return ReplaceAll(ConvertMessageText(MessageText(kMsgNoTable)), "%s", fileName);
}

namespace {
// The warnings a call has shown, so that one missing table gives one box,
// not one per trial.
struct TShownWarnings {
  std::set<std::string> Shown;
  void Forget() { Shown.clear(); }
};

bool FirstTimeInCall(TLibState& s, std::string key) {
  return s.MessageCache.Of<TShownWarnings>().Shown.insert(std::move(key)).second;
}
}  // namespace

void WarningBox(TLibState& s, const std::string& caption, const std::string& text, int flags) {
  if (!FirstTimeInCall(s, "box\n" + caption + "\n" + text)) return;
  s.Platform->WarningBox(caption, text, flags);
}

void PlainMessage(TLibState& s, const std::string& text) {
  if (!FirstTimeInCall(s, "msg\n" + text)) return;
  s.Platform->PlainMessage(text);
}

}  // namespace torsvit

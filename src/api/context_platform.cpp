// SPDX-License-Identifier: MIT
#include "api/context_platform.h"

#include "messages/messages.h"
#include "text/cp1251.h"

namespace torsvit {

std::string EnglishWarning(const std::string& text1251) {
  if (text1251 == ConvertMessageText(MessageText(kMsgNoCatalogue)))
    return "table SPCES000.DBF (the wire catalogue) is not available";
  // The strength table's text is its format with the file name put in:
  // what stands between the format's two halves is the name.
  const std::string format = ConvertMessageText(MessageText(kMsgNoTable));
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) {
    const std::string before = format.substr(0, at), after = format.substr(at + 2);
    if (text1251.size() >= before.size() + after.size() && text1251.starts_with(before) &&
        text1251.ends_with(after)) {
      const std::string name =
          text1251.substr(before.size(), text1251.size() - before.size() - after.size());
      return "table " + Cp1251ToUtf8(name) + " (a strength table) is not available";
    }
  }
  return Cp1251ToUtf8(text1251);
}

void TContextPlatform::Keep(const std::string& text1251) {
  warnings_.push_back({text1251, Cp1251ToUtf8(text1251), EnglishWarning(text1251)});
}

}  // namespace torsvit

// SPDX-License-Identifier: MIT
#include "api/context_platform.h"

#include <new>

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

std::optional<std::vector<unsigned char>> TContextPlatform::ReadWholeFile(const std::string& path) {
  const TFileStamp before = SystemPlatform().StampOf(path);
  auto bytes = SystemPlatform().ReadWholeFile(path);
  Watch(path, before, bytes.has_value());
  return bytes;
}

bool TContextPlatform::ReadWholeFileInto(const std::string& path,
                                         std::vector<unsigned char>& into) {
  const TFileStamp before = SystemPlatform().StampOf(path);
  const bool held = SystemPlatform().ReadWholeFileInto(path, into);
  Watch(path, before, held);
  return held;
}

// The first stamp of a path stands: what the calls kept of that file is
// at least as new as it. A read whose outcome the stamp does not explain
// (a file read that was not there, one there that could not be read, as
// when another program holds it) vouches for nothing.
void TContextPlatform::Watch(const std::string& path, const TFileStamp& before, bool held) {
  TFileStamp stamp = before;
  if (held != (stamp.Error == 0)) stamp.Settled = false;
  try {
    for (TWatched& w : watched_)
      if (w.Path == path) {
        if (!w.Stamp.Same(stamp)) w.Stamp.Settled = false;
        return;
      }
    watched_.push_back({path, stamp});
  } catch (const std::bad_alloc&) {
    unsure_ = true;
    throw;
  }
}

bool TContextPlatform::TablesChanged() {
  if (unsure_) return true;
  for (const TWatched& w : watched_)
    if (!w.Stamp.Settled || !SystemPlatform().StampOf(w.Path).Same(w.Stamp)) return true;
  return false;
}

void TContextPlatform::Keep(const std::string& text1251) {
  warnings_.push_back({text1251, Cp1251ToUtf8(text1251), EnglishWarning(text1251)});
}

}  // namespace torsvit

// SPDX-License-Identifier: MIT
// Arbitrary spring records through both save frames: the file that comes
// out must be the 43 CRLF lines a reader expects, in their places, ending
// in "#", a save either replaces the file whole or leaves nothing, and
// the file reads back into a record that writes the same bytes.
//
// Input layout: one control byte (bit 0 the caller's own name instead of
// "torsvit.tmp", bit 1 a comma as the regional separator, bit 2 a declared
// size from the next four bytes, bit 3 an earlier file at the target), the declared size, the
// 1104-byte record, then the caller's name: its length byte and the bytes behind it.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/entry.h"
#include "fuzz_support.h"
#include "paramfile/paramfile.h"
#include "text/cp1251.h"

using namespace torsvit;
using namespace torsvit::fuzz;

namespace {

// The keys of lines 1 to 40 and 42, in the order of the file.
const char* const kKeys[] = {"typCalc",    "Tau",
                             "RTau",       "InpTau",
                             "Ghd",        "rGhd",
                             "Coef_Z",     "Ro",
                             "G",          "E",
                             "Mu",         "Klass_Spring",
                             "Typ_Spring", "UserMaterial",
                             "Clearance",  "T",
                             "Dpr1",       "D1",
                             "AngleN",     "SpringN",
                             "ResursN",    "Ho",
                             "AngleI",     "M0",
                             "M1",         "M2",
                             "M3",         "T0",
                             "T1",         "T2",
                             "T2p",        "T3",
                             "N_Spire",    "N_SpireA",
                             "N_SpireX",   "Mass_Spring",
                             "Lr_Spring",  "C_Spring",
                             "Mat_Spring", "InpMat_Spring"};

std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    FUZZ_CHECK(end != std::string::npos);  // every line, the last included, ends in CR LF
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

void CheckParamFile(const std::string& text, const TSpringRec& r) {
  const std::vector<std::string> lines = CrlfLines(text);
  FUZZ_CHECK(lines.size() == 43);
  for (const auto& line : lines)
    FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
  for (std::size_t i = 0; i < 40; ++i)
    FUZZ_CHECK(lines[i].rfind(std::string(kKeys[i]) + " ", 0) == 0);
  FUZZ_CHECK(lines[40] == (r.Other_Material != 0 ? "Other_Material 1" : "Other_Material 0"));
  FUZZ_CHECK(lines[41].rfind("ScrolBarNs ", 0) == 0);
  FUZZ_CHECK(lines[42] == "#");
  // The names come out as long as their length bytes say, never longer.
  FUZZ_CHECK(lines[38].size() == std::strlen("Mat_Spring ") + r.Mat_Spring.Length);
  FUZZ_CHECK(lines[39].size() == std::strlen("InpMat_Spring ") + r.InpMat_Spring.Length);
}

// The caller's name: kept inside our folder whatever the bytes say, with a
// NUL or a high byte left in where the fuzzer puts one.
TRecString CallerName(const std::string& dir, TBytes& in, bool& hasNul) {
  TRecString name;
  std::memset(&name, 0, sizeof name);
  const std::string prefix = dir + "p";
  const std::size_t room = sizeof name.Chars - prefix.size();
  const std::size_t tail = in.U8() % (room + 1);
  std::memcpy(name.Chars, prefix.data(), prefix.size());
  hasNul = false;
  for (std::size_t i = 0; i < room; ++i) {
    uint8_t c = in.U8();
    if (c == '/' || c == '\\') c = '_';
    name.Chars[prefix.size() + i] = c;
    if (i < tail && c == 0) hasNul = true;
  }
  name.Length = static_cast<uint8_t>(prefix.size() + tail);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TBytes in(data, size);
  const uint8_t control = in.U8();
  const int32_t declared = in.I32();
  TSpringRec spring;
  in.Take(&spring, sizeof spring);

  static const std::string dir = CleanDir("save");
  TFuzzPlatform platform;
  platform.Dir = dir;
  platform.Separator = (control & 0x02) ? ',' : '.';
  TLibState s;
  s.Platform = &platform;
  const int32_t recSize = (control & 0x04) ? declared : TORSVIT_SPRING_REC_SIZE;

  std::string target;
  TRecString name{};
  bool refused = recSize != TORSVIT_SPRING_REC_SIZE;
  if (control & 0x01) {
    bool hasNul = false;
    name = CallerName(dir, in, hasNul);
    target = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(name.Chars), name.Length));
    refused = refused || hasNul;  // a NUL would cut the path short: no file
  } else {
    target = dir + "torsvit.tmp";
  }
  // Any name without a NUL or a separator, short enough for the file
  // system, is one the save must be able to write.
  const bool creatable =
      target.find('\0') == std::string::npos && target.size() - dir.size() <= 255;
  const bool writable = creatable && !refused;

  // Sometimes an earlier file stands there: a failed save must keep it.
  const std::string earlier = "earlier file\r\n";
  const bool hadEarlier = (control & 0x08) && creatable;
  if (hadEarlier) WriteBytes(target, earlier);

  const uint8_t ok = (control & 0x01) ? EntrySaveUse(s, recSize, spring, 0, &name)
                                      : EntrySaveTmp(s, recSize, spring, 0);

  const std::vector<std::string> left = FilesIn(dir);
  if (refused) FUZZ_CHECK(ok == 0);
  if (writable) FUZZ_CHECK(ok == 1);
  if (ok == 0) {
    // Nothing written, nothing half-written, no temporary file left over,
    // and an earlier file exactly as it was.
    if (hadEarlier) {
      FUZZ_CHECK(left.size() == 1 && dir + left[0] == target);
      std::ifstream file(target, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      FUZZ_CHECK(text == earlier);
    } else {
      FUZZ_CHECK(left.empty());
    }
  } else {
    FUZZ_CHECK(SameBytes(s.WorkSpring, spring));
    FUZZ_CHECK(left.size() == 1 && dir + left[0] == target);
    std::ifstream file(target, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    CheckParamFile(text, spring);
    FUZZ_CHECK(text == ParamFileText(spring, platform.Separator));
    // Whatever the record held, its file reads back into a record that
    // writes the same bytes again.
    TParamFileFault fault;
    const std::optional<TSpringRec> back = ReadParamFile(text, fault);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(ParamFileText(*back, platform.Separator) == text);
  }
  for (const auto& f : left) std::filesystem::remove(dir + f);
  return 0;
}

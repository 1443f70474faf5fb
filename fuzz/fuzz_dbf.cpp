// SPDX-License-Identifier: MIT
// Arbitrary bytes as a dBase table: opened from memory and walked through
// every reader operation, then put beside the library as the catalogue and
// as every strength table and read by the lookups that use them.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "materials/catalogue.h"
#include "materials/dbase.h"
#include "materials/strength.h"

using namespace torsvit;
using namespace torsvit::fuzz;

namespace {

// Names worth asking for besides those the table declares: the ones the
// library uses, their look-alikes, the empty name, a name filling the
// whole name area and one longer than it.
const std::string kOddNames[] = {"DPR",
                                 "RM",
                                 "dpr",
                                 "DPRX",
                                 "",
                                 "ABCDEFGHIJ",
                                 "ABCDEFGHIJK",
                                 "ABCDEFGHIJKL",
                                 "_",
                                 "DP R",
                                 std::string("DPR\0", 4),
                                 std::string(300, 'A')};

// The name a descriptor declares, read the way the table's own writer
// meant it: up to the first zero byte of its 11-byte area.
std::string DeclaredName(const unsigned char* desc) {
  std::size_t n = 0;
  while (n < 11 && desc[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(desc), n);
}

void CheckFailedTable(const TDbfTable& t) {
  FUZZ_CHECK(!t.IsOpen);
  FUZZ_CHECK(t.RecordCount == 0 && t.FieldCount == 0);
  for (const auto& name : kOddNames) {
    FUZZ_CHECK(DbfFieldText(t, name).empty());
    FUZZ_CHECK(DbfFieldNumber(t, name) == 0);
  }
}

void ReadField(const TDbfTable& t, const std::string& name) {
  const std::string text = DbfFieldText(t, name);
  FUZZ_CHECK(text.size() < std::size_t{t.RecordLength});
  const double v = DbfFieldNumber(t, name);
  FUZZ_CHECK(std::isfinite(v));  // at most 255 digits: always a finite number
  if (text.empty()) FUZZ_CHECK(v == 0);
}

void WalkReader(const uint8_t* data, std::size_t size) {
  auto image = std::make_shared<const std::vector<unsigned char>>(data, data + size);
  TDbfTable t;
  if (!DbfOpenImage(t, image)) {
    CheckFailedTable(t);
    DbfGoTo(t, 1);
    DbfLocate(t, "DPR", 1.0);
    CheckFailedTable(t);
    DbfClose(t);
    return;
  }
  FUZZ_CHECK(t.IsOpen && t.FieldCount <= 50);
  FUZZ_CHECK(t.RecordBuffer.size() == t.RecordLength);
  FUZZ_CHECK(t.RecNo == 1);

  std::vector<std::string> names(kOddNames, kOddNames + std::size(kOddNames));
  for (std::size_t i = 0; i < t.FieldCount; ++i) names.push_back(DeclaredName(t.FieldDescs[i]));

  const int32_t count = t.RecordCount;
  const int32_t goTos[] = {1,
                           2,
                           count,
                           count / 2,
                           0,
                           -1,
                           count == std::numeric_limits<int32_t>::max() ? 0 : count + 1,
                           std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()};
  for (int32_t n : goTos) {
    const int32_t before = t.RecNo;
    const std::vector<unsigned char> buffer = t.RecordBuffer;
    DbfGoTo(t, n);
    if (n < 1 || n > count) {
      // Out of range: the current record stays, byte for byte.
      FUZZ_CHECK(t.RecNo == before && t.RecordBuffer == buffer);
    } else {
      FUZZ_CHECK(t.RecNo == n);
    }
    FUZZ_CHECK(t.RecordBuffer.size() == t.RecordLength);
    for (const auto& name : names) ReadField(t, name);
  }

  const double sought[] = {0.0,
                           0.58,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (const auto& name : {std::string("DPR"), std::string("RM"), names.back()}) {
    for (double v : sought) {
      DbfLocate(t, name, v);
      if (count >= 1) FUZZ_CHECK(t.RecNo >= 1 && t.RecNo <= count);
      ReadField(t, name);
    }
  }
  DbfClose(t);
  FUZZ_CHECK(!t.IsOpen && t.RecordBuffer.empty());
  DbfClose(t);  // closing twice is harmless
}

// The columns a call keeps for the design search must read what the
// record walk reads, record for record, and stop on the same records.
void ColumnsAgreeWithTheWalk(const std::string& dir) {
  TFuzzPlatform platform;
  platform.Dir = dir;
  TLibState s;
  s.Platform = &platform;
  s.LibDir = dir;
  const std::string file = "spces001.DBF";
  TDbfTable t;
  const bool opened = DbfOpen(s, t, dir + file);
  std::vector<std::string> names = {"DPR", "RM", "dpr", ""};
  for (std::size_t i = 0; i < t.FieldCount && i < 4; ++i)
    names.push_back(DeclaredName(t.FieldDescs[i]));
  const int32_t count = t.RecordCount;
  const int32_t held = DbfHeldCount(t);
  // Every record the file holds, the first two past it, and the last.
  std::vector<int32_t> records;
  for (int32_t n = 1; n <= count && n <= held + 2; ++n) records.push_back(n);
  if (count > held + 2) records.push_back(count);
  const double sought[] = {0.0, 0.58, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()};
  for (const auto& name : names) {
    TDbfColumn& c = DbfCallColumn(s, file, name);
    FUZZ_CHECK(c.Opened == opened);
    for (int32_t n : records) {
      DbfGoTo(t, n);
      FUZZ_CHECK(DbfColumnNumber(c, n) == DbfFieldNumber(t, name));
    }
    for (double v : sought) {
      DbfLocate(t, name, v);
      FUZZ_CHECK(DbfColumnLocate(c, v) == (count >= 1 ? t.RecNo : 0));
    }
  }
  DbfClose(t);
}

// The bytes as every table beside the library, read by the lookups.
void ThroughLookups(const uint8_t* data, std::size_t size) {
  static const std::string dir = CleanDir("dbf");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : kTableNames) WriteBytes(dir + name, bytes);
  ColumnsAgreeWithTheWalk(dir);

  TDbfTable probe;
  const bool opens =
      DbfOpenImage(probe, std::make_shared<const std::vector<unsigned char>>(data, data + size));
  DbfClose(probe);

  TFuzzPlatform platform;
  platform.Dir = dir;
  TLibState s;
  s.Platform = &platform;
  s.LibDir = dir;

  // Class and type choose the table: general wire, then each named wire.
  const std::string materials[] = {
      "", "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32",
      "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32\xC0\x2D\xCF",
      "\x35\x31\xD5\xD4\xC0\x2D\xD8"};
  const double diameters[] = {0.58, 0.0, 2.5, 1e9, -3, std::numeric_limits<double>::quiet_NaN()};
  for (int32_t klass = 1; klass <= 2; ++klass) {
    for (std::size_t m = 0; m < std::size(materials); ++m) {
      s.WorkInput = TInputRec{};
      s.WorkInput.Klass_Spring = klass;
      s.WorkInput.Typ_Spring = m == 0 ? 1 : 2;
      s.WorkInput.Mat_Spring.Length = static_cast<uint8_t>(materials[m].size());
      std::memcpy(s.WorkInput.Mat_Spring.Chars, materials[m].data(), materials[m].size());
      // One call asks for every diameter: the table is read once and a
      // table that does not open is announced once, and gives nothing.
      BeginCall(s);
      platform.Messages = 0;
      for (double d : diameters) {
        const double strength = MaterialStrength(s, d);
        FUZZ_CHECK(platform.Messages == (opens ? 0 : 1));
        if (!opens) FUZZ_CHECK(strength == 0);
        FUZZ_CHECK(std::isfinite(strength));
      }
    }
  }

  const double d1s[] = {20, 0.3, 1e6, 0};
  const double lasts[] = {0, 0.6, 12};
  for (double d1 : d1s) {
    BeginCall(s);
    platform.Messages = 0;
    for (double last : lasts) {
      s.WorkSpring.D1 = d1;
      s.LastDiameter = last;
      const double wire = StandardWireDiameter(s, 0.58);
      FUZZ_CHECK(platform.Messages == (opens ? 0 : 1));
      if (!opens) FUZZ_CHECK(wire == 0);
      FUZZ_CHECK(std::isfinite(wire));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WalkReader(data, size);
  ThroughLookups(data, size);
  return 0;
}

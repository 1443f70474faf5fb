// SPDX-License-Identifier: MIT
// The dBase III reader. The table file is read whole into memory once per
// call (see DbfOpen) and every record is then copied from that image, so no
// file stays open and nothing is ever written.
#include "materials/dbase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace torsvit {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescSize = 32;
constexpr std::size_t kMaxFields = 50;
constexpr std::size_t kNameArea = 11;
constexpr std::size_t kLengthAt = 16;  // field length in a descriptor

// The powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t I32(const unsigned char* p) {
  const uint32_t u =
      uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  int32_t v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// Back to the state of a table that was never opened: no records, no
// fields, so every later operation has nothing to read.
void Reset(TDbfTable& t) {
  t.Image.reset();
  t.IsOpen = false;
  t.RecordCount = 0;
  t.HeaderLength = 0;
  t.RecordLength = 0;
  // Descriptors past FieldCount are never filled in, so they are still 0:
  // only those an open filled are cleared.
  std::memset(t.FieldDescs, 0, t.FieldCount * sizeof t.FieldDescs[0]);
  t.FieldCount = 0;
  t.RecordBuffer.clear();
  t.RecordBuffer.shrink_to_fit();
  t.RecNo = 0;
}

// The field's name: the leading run of name characters in its name area.
// A name area full of name characters has no end, so it names nothing.
bool FieldNamed(const unsigned char* desc, std::string_view name) {
  std::size_t n = 0;
  while (n < kNameArea && IsNameChar(desc[n])) ++n;
  if (n == kNameArea) return false;
  return name.size() == n && std::memcmp(desc, name.data(), n) == 0;
}

// Where the named field lies in a record, past its deletion flag, among
// count descriptors of kDescSize bytes; false when no field has that name.
// When two fields bear the same name, the first wins.
bool FieldPlace(const unsigned char* descs, std::size_t count, std::string_view name,
                std::size_t& at, std::size_t& length) {
  std::size_t offset = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* desc = descs + i * kDescSize;
    length = desc[kLengthAt];
    if (FieldNamed(desc, name)) {
      at = offset;
      return true;
    }
    offset += length;
  }
  return false;
}

// The named field of the current record as it stands; nothing when no
// field has that name.
std::span<const unsigned char> FieldBytes(const TDbfTable& t, std::string_view name) {
  std::size_t at = 0, length = 0;
  // The open made sure every field lies inside the record buffer.
  if (!FieldPlace(t.FieldDescs[0], t.FieldCount, name, at, length)) return {};
  return std::span(t.RecordBuffer).subspan(at, length);
}

// A field's text as a number the long way: commas read as points, every
// character but signs, points and digits dropped, and the rest read as a
// decimal.
[[gnu::noinline]] double FilteredNumber(std::span<const unsigned char> text) {
  // A field is at most 255 bytes, so what is kept of it fits here.
  char u[256];
  std::size_t kept = 0;
  for (const unsigned char b : text) {
    const char c = b == ',' ? '.' : static_cast<char>(b);
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) u[kept++] = c;
  }
  return DecimalPrefixValue(std::string_view(u, kept));
}

// A field's text as a number. Most fields are a short decimal between
// blanks, as dBase writes them: read at once, with no text built, in a
// few steps that the walks down a column make for every record. Anything
// else in the field goes the long way, FilteredNumber.
inline double NumberOfField(std::span<const unsigned char> text, int8_t* places = nullptr) {
  const unsigned char* p = text.data();
  const unsigned char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  // Up to 15 digits, leading zeros among them, make an integer that a
  // double holds exactly; longer numbers go the long way.
  uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  for (; p != end && unsigned(*p - '0') <= 9; ++p, ++digits)
    mantissa = mantissa * 10 + unsigned(*p - '0');
  if (p != end && (*p == '.' || *p == ',')) {
    for (++p; p != end && unsigned(*p - '0') <= 9; ++p, ++decimals)
      mantissa = mantissa * 10 + unsigned(*p - '0');
    digits += decimals;
  }
  while (p != end && *p == ' ') ++p;
  if (p == end && digits <= 15) {
    if (places != nullptr) *places = static_cast<int8_t>(decimals);
    if (digits == 0) return 0;
    // Below 10^15 the mantissa is a signed integer too, which converts in
    // one step; a whole number needs no division.
    double v = static_cast<double>(static_cast<int64_t>(mantissa));
    if (decimals > 0) v /= kPowersOfTen[decimals];
    return negative ? -v : v;
  }
  if (places != nullptr) *places = -1;
  return FilteredNumber(text);
}

// Where record n would start and whether the image holds all of it.
bool RecordHeld(const TDbfTable& t, int32_t n, std::size_t& at) {
  const uint64_t start =
      uint64_t{t.HeaderLength} + uint64_t(static_cast<uint32_t>(n - 1)) * t.RecordLength;
  at = static_cast<std::size_t>(start);
  return start + t.RecordLength <= t.Image->size();
}

}  // namespace

double DecimalPrefixValue(std::string_view u) {
  std::size_t i = 0;
  bool negative = false;
  if (i < u.size() && (u[i] == '+' || u[i] == '-')) negative = u[i++] == '-';
  const auto digitsFrom = [&](std::size_t from) {
    std::size_t k = from;
    while (k < u.size() && u[k] >= '0' && u[k] <= '9') ++k;
    return k;
  };
  const std::size_t intEnd = digitsFrom(i);
  std::string_view whole = u.substr(i, intEnd - i), fraction;
  if (intEnd < u.size() && u[intEnd] == '.') {
    const std::size_t fracEnd = digitsFrom(intEnd + 1);
    fraction = u.substr(intEnd + 1, fracEnd - intEnd - 1);
  }
  if (whole.empty() && fraction.empty()) return 0;
  // Table numbers are short decimals: up to 15 significant digits make an
  // integer that a double holds exactly, and up to 22 decimals a power of
  // ten that it holds exactly, so one division rounds the decimal exactly
  // as the full conversion below would, in a fraction of its time.
  uint64_t mantissa = 0;
  int significant = 0;
  bool exact = fraction.size() <= 22;
  for (const std::string_view part : {whole, fraction})
    for (const char c : part) {
      if (mantissa == 0 && c == '0') continue;
      if (++significant > 15) exact = false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    }
  if (exact) {
    const double v = static_cast<double>(mantissa) / kPowersOfTen[fraction.size()];
    return negative ? -v : v;
  }
  std::string canonical = whole.empty() ? std::string("0") : std::string(whole);
  if (!fraction.empty()) canonical.append(".").append(fraction);
  double v = 0;
  const auto r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), v,
                                 std::chars_format::fixed);
  if (r.ec != std::errc{}) return 0;
  return negative ? -v : v;
}

bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

namespace {
// What a table's header says of its layout.
struct TLayout {
  int32_t RecordCount = 0;
  uint16_t HeaderLength = 0, RecordLength = 0;
  std::size_t FieldCount = 0;
};

// A header that does not describe a table a handle can hold, or a file
// that ends inside the descriptors or before record 1 is complete, gives
// false.
bool LayoutOf(const std::vector<unsigned char>* image, TLayout& l) {
  if (image == nullptr || image->size() < kHeaderSize) return false;
  const unsigned char* h = image->data();
  l.RecordCount = I32(h + 4);
  l.HeaderLength = U16(h + 8);
  l.RecordLength = U16(h + 10);
  if (l.HeaderLength < kHeaderSize || l.RecordLength == 0 || l.RecordCount < 0) return false;
  l.FieldCount = (l.HeaderLength - kHeaderSize) / kDescSize;
  if (l.FieldCount > kMaxFields) return false;
  if (image->size() < kHeaderSize + l.FieldCount * kDescSize) return false;
  std::size_t fieldBytes = 0;
  for (std::size_t i = 0; i < l.FieldCount; ++i)
    fieldBytes += h[kHeaderSize + i * kDescSize + kLengthAt];
  if (fieldBytes > std::size_t{l.RecordLength} - 1) return false;
  const uint64_t firstEnds = uint64_t{l.HeaderLength} + l.RecordLength;
  return l.RecordCount == 0 || firstEnds <= image->size();
}
}  // namespace

// Such a table is refused like a missing file: the caller then warns and
// reads nothing.
bool DbfOpenImage(TDbfTable& t, std::shared_ptr<const std::vector<unsigned char>> image) {
  Reset(t);
  TLayout l;
  if (!LayoutOf(image.get(), l)) return false;
  std::memcpy(t.FieldDescs, image->data() + kHeaderSize, l.FieldCount * kDescSize);
  t.Image = std::move(image);
  t.RecordCount = l.RecordCount;
  t.HeaderLength = l.HeaderLength;
  t.RecordLength = l.RecordLength;
  t.FieldCount = static_cast<uint16_t>(l.FieldCount);
  t.RecordBuffer.assign(l.RecordLength, ' ');
  t.RecNo = 1;
  t.IsOpen = true;
  DbfGoTo(t, 1);
  return true;
}

namespace {
// One table file as a call has read it. The bytes stay between calls for
// their room only: the next call reads the file again into the same
// buffer, so that a call allocates nothing for the tables it reads once
// the first calls have made room for them.
struct TCallTable {
  std::string Path;
  std::shared_ptr<std::vector<unsigned char>> Bytes;  // as the file was read this call
  bool Held = false;                                  // the file could be read this call
};

// What the reader keeps for one call: the table files it has read (so each
// is read once per call, and an edited table shows in the next call) and
// the columns taken from them. Its containers keep their room from call to
// call, their contents never: the counts say how many this call has used.
struct TDbfCallCache {
  std::vector<TCallTable> Tables;
  std::size_t TableCount = 0;
  // A handful at most: the catalogue's and a strength table's fields.
  std::vector<std::shared_ptr<TDbfColumn>> Columns;
  std::size_t ColumnCount = 0;
  std::string ColumnsDir;  // the library folder the columns were read from
  std::string ColumnPath;  // room for the path of a column's table
  uint64_t Epoch = 1;      // counts the times the columns were let go

  // The columns let go of the images, so that the next call may read its
  // tables into the same buffers.
  void ForgetColumns() {
    for (std::size_t i = 0; i < ColumnCount; ++i) Columns[i]->Image.reset();
    ColumnCount = 0;
    ColumnsDir.clear();
    ++Epoch;
  }
  void Forget() {
    ForgetColumns();
    TableCount = 0;
  }
};

TDbfCallCache& CacheOf(TLibState& s) { return s.DbfCache.Of<TDbfCallCache>(); }

// Each table file is read at most once per call, however often the
// calculation consults it; a file that could not be read stays unread for
// the rest of the call too. The call's tables are few, so they are found
// by a look down the list.
std::shared_ptr<const std::vector<unsigned char>> CallImage(TLibState& s, const std::string& path) {
  TDbfCallCache& cache = CacheOf(s);
  for (std::size_t i = 0; i < cache.TableCount; ++i) {
    const TCallTable& read = cache.Tables[i];
    if (read.Path == path) return read.Held ? read.Bytes : nullptr;
  }
  if (cache.TableCount == cache.Tables.size()) cache.Tables.emplace_back();
  TCallTable& table = cache.Tables[cache.TableCount++];
  table.Path = path;
  // The buffer of an earlier call is read into again, unless a table
  // handle of that call still holds its image.
  if (!table.Bytes || table.Bytes.use_count() > 1)
    table.Bytes = std::make_shared<std::vector<unsigned char>>();
  table.Held = s.Platform->ReadWholeFileInto(path, *table.Bytes);
  if (!table.Held) return nullptr;
  return table.Bytes;
}

// The columns stand for the tables of one library folder: asked for from
// another, the call's columns are let go and read anew.
TDbfCallCache& ColumnsFor(TLibState& s) {
  TDbfCallCache& cache = CacheOf(s);
  if (cache.ColumnsDir != s.LibDir) {
    cache.ForgetColumns();
    cache.ColumnsDir = s.LibDir;
  }
  return cache;
}
}  // namespace

uint64_t DbfColumnsEpoch(TLibState& s) { return ColumnsFor(s).Epoch; }

bool DbfOpen(TLibState& s, TDbfTable& t, const std::string& path) {
  t.TablePath = path;
  return DbfOpenImage(t, CallImage(s, path));
}

// A record the header counts but the file no longer holds in full reads as
// blanks: a cut number would otherwise read as a different, wrong number.
void DbfGoTo(TDbfTable& t, int32_t n) {
  if (!t.IsOpen || n < 1 || n > t.RecordCount) return;
  std::size_t at = 0;
  if (RecordHeld(t, n, at))
    std::copy_n(t.Image->data() + at, t.RecordLength, t.RecordBuffer.begin());
  else
    std::fill(t.RecordBuffer.begin(), t.RecordBuffer.end(), ' ');
  t.RecNo = n;
}

int32_t DbfHeldCount(const TDbfTable& t) {
  if (!t.IsOpen || t.Image->size() < t.HeaderLength) return 0;
  const std::size_t whole = (t.Image->size() - t.HeaderLength) / t.RecordLength;
  return static_cast<int32_t>(
      std::min<std::size_t>(whole, static_cast<std::size_t>(t.RecordCount)));
}

bool DbfHasField(const TDbfTable& t, std::string_view name) {
  std::size_t at = 0, length = 0;
  return FieldPlace(t.FieldDescs[0], t.FieldCount, name, at, length);
}

std::string DbfFieldText(const TDbfTable& t, std::string_view name) {
  const auto bytes = FieldBytes(t, name);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

double DbfFieldNumber(const TDbfTable& t, std::string_view name) {
  return NumberOfField(FieldBytes(t, name));
}

// The walk costs what the file holds, not what its header claims: a header
// may count two thousand million records on a file of a few hundred bytes.
void DbfLocate(TDbfTable& t, std::string_view name, double value) {
  const int32_t held = DbfHeldCount(t);
  for (int32_t n = 1; n <= t.RecordCount; ++n) {
    DbfGoTo(t, n);
    // "Not below" rather than "at least", so that a value that cannot be
    // compared also stops the walk.
    if (!(DbfFieldNumber(t, name) < value)) return;
    if (n > held) {
      // A blank record that did not stop the walk: no later one will, so
      // it ends on the last record, as blank as this one.
      DbfGoTo(t, t.RecordCount);
      return;
    }
  }
}

void DbfClose(TDbfTable& t) { Reset(t); }

TDbfColumn& DbfCallColumn(TLibState& s, std::string_view file, std::string_view field) {
  // The design search asks for its columns in every trial: they are found
  // by their names alone while the library folder stays the one they were
  // read from, as it does throughout a call.
  TDbfCallCache& scratch = ColumnsFor(s);
  for (std::size_t i = 0; i < scratch.ColumnCount; ++i) {
    TDbfColumn& c = *scratch.Columns[i];
    if (c.Field.size() == field.size() && c.File == file && c.Field == field) return c;
  }
  // A column of an earlier call is filled again, keeping its room.
  if (scratch.ColumnCount == scratch.Columns.size())
    scratch.Columns.push_back(std::make_shared<TDbfColumn>());
  TDbfColumn& c = *scratch.Columns[scratch.ColumnCount++];
  c.File = file;
  c.Field = field;
  c.Image.reset();
  c.FieldAt = c.FieldLength = c.RecordLength = 0;
  c.Numbers.clear();
  c.Places.clear();
  c.RisingTo = 0;
  // The column needs no table handle: the header's layout and the field's
  // place in a record are all it takes from the image.
  scratch.ColumnPath.assign(s.LibDir).append(c.File);
  auto image = CallImage(s, scratch.ColumnPath);
  TLayout l;
  c.Opened = LayoutOf(image.get(), l);
  c.Count = c.Held = 0;
  if (!c.Opened) return c;
  c.Count = l.RecordCount;
  // As DbfHeldCount counts them: a header of no records may run past the
  // end of its file.
  const std::size_t whole =
      image->size() < l.HeaderLength ? 0 : (image->size() - l.HeaderLength) / l.RecordLength;
  c.Held =
      static_cast<int32_t>(std::min<std::size_t>(whole, static_cast<std::size_t>(l.RecordCount)));
  // A missing field, or one of no bytes, reads as no text in every record:
  // 0, kept as no numbers at all.
  std::size_t at = 0, length = 0;
  if (FieldPlace(image->data() + kHeaderSize, l.FieldCount, field, at, length) && length > 0) {
    c.Image = std::move(image);
    c.FieldAt = l.HeaderLength + at;
    c.FieldLength = length;
    c.RecordLength = l.RecordLength;
    c.Numbers.assign(static_cast<std::size_t>(c.Held), std::numeric_limits<double>::quiet_NaN());
    c.Places.assign(static_cast<std::size_t>(c.Held), -1);
  }
  return c;
}

double DbfColumnRead(TDbfColumn& c, int32_t n) {
  const auto i = static_cast<std::size_t>(n - 1);
  const std::size_t at = c.FieldAt + i * c.RecordLength;
  return c.Numbers[i] = NumberOfField(std::span(*c.Image).subspan(at, c.FieldLength), &c.Places[i]);
}

int32_t DbfColumnLocate(TDbfColumn& c, double value) {
  // Past the records the file holds, every one reads 0 like the first of
  // them: if that one does not stop the walk, none does.
  const int32_t last = std::min(c.Count, c.Held + 1);
  int32_t n = 1;
  // A design search locates a diameter in every trial. Where the records
  // read so far never fall (as a table by diameter is written), the walk
  // stops among them at the first not below the value, which halving
  // finds; or it passes them all. NaN stops the walk at record 1.
  if (c.RisingTo > 0 && !std::isnan(value)) {
    if (!(DbfColumnNumber(c, c.RisingTo) < value)) {
      int32_t below = 0, from = c.RisingTo;  // below value up to below, not from from on
      while (from - below > 1) {
        const int32_t mid = below + (from - below) / 2;
        (DbfColumnNumber(c, mid) < value ? below : from) = mid;
      }
      return from;
    }
    n = c.RisingTo + 1;
  }
  // The record before is held from one step to the next rather than read
  // back: the step need not wait for its number to be stored.
  double before = n > 1 ? DbfColumnNumber(c, n - 1) : 0;
  for (; n <= last; ++n) {
    const double v = DbfColumnNumber(c, n);
    if (n == c.RisingTo + 1 && (n == 1 || !(v < before))) c.RisingTo = n;
    if (!(v < value)) return n;
    before = v;
  }
  return c.Count;
}

}  // namespace torsvit

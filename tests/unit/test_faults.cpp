// SPDX-License-Identifier: MIT
// Hostile material tables, input records and save targets through the
// calls of the library. Each case gives the code its call documents, never
// crashes (the sanitizer build runs these too) and leaves every file that
// was there before as it was. The reader's own view of damaged headers is
// in test_dbase.cpp; saves onto devices, missing folders and full disks
// are in test_paramfile.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "boundary/entry.h"
#include "support/calc_fixture.h"
#include "support/dbf_builder.h"

namespace torsvit {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr unsigned char kUntouched = 0xEE;  // what the caller left in its buffers

// Every entry under dir, with the bytes of each regular file, so that a
// call that changed, added or removed anything shows.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const fs::file_status st = e.symlink_status();
    std::string content = "<other>";
    if (fs::is_regular_file(st)) {
      content = ReadFileBytes(e.path());
      content += "<mode " + std::to_string(static_cast<int>(st.permissions())) + ">";
    } else if (fs::is_directory(st)) {
      content = "<folder>";
    }
    all[Utf8Path(fs::relative(e.path(), dir))] = content;
  }
  return all;
}

// ---- The calculation calls and what they promise about the buffers ------

enum class TCall { Projekt, Verify, UserWire, UserPitch, UserCoils };
constexpr TCall kCalls[] = {TCall::Projekt, TCall::Verify, TCall::UserWire, TCall::UserPitch,
                            TCall::UserCoils};

const char* CallName(TCall c) {
  switch (c) {
    case TCall::Projekt: return "design";
    case TCall::Verify: return "verify";
    case TCall::UserWire: return "user 0";
    case TCall::UserPitch: return "user 1";
    case TCall::UserCoils: return "user 2";
  }
  return "?";
}

TInputRec TaskFor(TCall c) {
  switch (c) {
    case TCall::Projekt: return DesignTask();
    case TCall::Verify: return VerifyTask();
    case TCall::UserWire: return UserWireTask();
    case TCall::UserPitch: return UserPitchTask();
    case TCall::UserCoils: return UserCoilsTask();
  }
  return {};
}

struct TResult {
  int Code = -1;
  std::string Output;  // every byte of the caller's buffers after the call
};

// One call with a given task, size and mode, held to what its frame
// promises: a code of its own list; on a refused size the buffers as the
// caller left them; on success the working record (all 20 rows for the
// design); otherwise the caller's record cleared (only the first row for
// the design).
TResult Call(TLibState& s, TCall c, const TInputRec& in, int32_t size = TORSVIT_INPUT_REC_SIZE,
             std::optional<int32_t> userMode = std::nullopt) {
  TResult r;
  if (c == TCall::Projekt) {
    TSpringRec rows[TORSVIT_DESIGN_ROWS];
    std::memset(rows, kUntouched, sizeof rows);
    const std::string before = Bytes(rows);
    r.Code = EntryProjekt(s, size, in, rows);
    r.Output = Bytes(rows);
    EXPECT_LE(r.Code, TORSVIT_PROJEKT_NO_STRESS);
    if (size != TORSVIT_INPUT_REC_SIZE) {
      EXPECT_EQ(r.Code, TORSVIT_PROJEKT_SIZE);
      EXPECT_TRUE(r.Output == before);
    } else if (r.Code == TORSVIT_PROJEKT_OK) {
      EXPECT_TRUE(r.Output == Bytes(s.SpringVariants));
    } else {
      EXPECT_TRUE(AllZero(rows[0]));
      EXPECT_TRUE(r.Output.substr(sizeof rows[0]) == before.substr(sizeof rows[0]));
    }
    return r;
  }
  TSpringRec row;
  std::memset(&row, kUntouched, sizeof row);
  const std::string before = Bytes(row);
  if (c == TCall::Verify) {
    r.Code = EntryVerify(s, size, in, &row);
    EXPECT_TRUE(r.Code <= TORSVIT_VERIFY_TWIST && r.Code != 1) << r.Code;
  } else {
    const int32_t mode =
        userMode.value_or(static_cast<int32_t>(c) - static_cast<int32_t>(TCall::UserWire));
    r.Code = EntryUser(s, size, in, mode, &row);
    EXPECT_LE(r.Code, TORSVIT_USER_SIZE);
    if (mode < 0 || mode > 2) {
      EXPECT_EQ(r.Code, TORSVIT_USER_FAILED);
    }
  }
  r.Output = Bytes(row);
  const int sizeCode = c == TCall::Verify ? TORSVIT_VERIFY_SIZE : TORSVIT_USER_SIZE;
  if (size != TORSVIT_INPUT_REC_SIZE) {
    EXPECT_EQ(r.Code, sizeCode);
    EXPECT_TRUE(r.Output == before);
  } else if (r.Code == 0) {
    EXPECT_TRUE(r.Output == Bytes(s.WorkSpring));
  } else {
    EXPECT_NE(r.Code, sizeCode);
    EXPECT_TRUE(AllZero(row));
  }
  return r;
}

// All five calculations on their usual tasks, each from a fresh library
// state over the folder dir.
struct TOutcome {
  std::vector<int> Codes;
  std::string Output;
  std::vector<TShown> Shown;
};

TOutcome RunAll(const fs::path& dir) {
  TTestLib lib(Utf8Path(dir) + static_cast<char>(fs::path::preferred_separator));
  TOutcome o;
  for (TCall c : kCalls) {
    lib.State = TLibState{};
    lib.State.Platform = &lib.Platform;
    const TResult r = Call(lib.State, c, TaskFor(c));
    o.Codes.push_back(r.Code);
    o.Output += r.Output;
  }
  o.Shown = lib.Platform.Shown;
  return o;
}

bool SameOutcome(const TOutcome& a, const TOutcome& b) {
  return a.Codes == b.Codes && a.Output == b.Output && a.Shown == b.Shown;
}

::testing::AssertionResult Same(const TOutcome& got, const TOutcome& want) {
  if (SameOutcome(got, want)) return ::testing::AssertionSuccess();
  auto f = ::testing::AssertionFailure();
  f << "codes";
  for (int c : got.Codes) f << " " << c;
  f << " (expected";
  for (int c : want.Codes) f << " " << c;
  f << "), " << got.Shown.size() << " messages (expected " << want.Shown.size() << ")";
  if (got.Output != want.Output) f << ", other output bytes";
  return f;
}

// ---- Damaged tables -------------------------------------------------------

struct TTable {
  const char* File;
  std::string Good;
  const char* ValueField;  // the field the lookup answers with
};

TTable Catalogue() { return {"spces000.DBF", CatalogueTable(kFixtureCatalogue), "DPR"}; }
TTable Strength() { return {"spces001.DBF", DprRmTable(kFixtureStrength), "RM"}; }

// A folder with both standard tables, one of them replaced by bytes (or
// left out).
void InstallTables(const TTempDir& dir, const TTable& t, const std::optional<std::string>& bytes) {
  WriteCatalogue(dir, kFixtureCatalogue);
  WriteGeneralStrength(dir, kFixtureStrength);
  fs::remove(dir / t.File);
  if (bytes) WriteTable(dir.Path(), t.File, *bytes);
}

TOutcome OutcomeWith(const TTable& t, const std::optional<std::string>& bytes) {
  TTempDir dir;
  InstallTables(dir, t, bytes);
  return RunAll(dir.Path());
}

uint16_t U16At(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::string Patched16(std::string b, std::size_t at, uint16_t v) {
  PutU16(b, at, v);
  return b;
}

std::string Patched32(std::string b, std::size_t at, uint32_t v) {
  PutU32(b, at, v);
  return b;
}

// The first `held` records of good, then one blank record, counted so:
// what a table whose file ends after `held` records must read like.
std::string BlankAfter(const std::string& good, std::size_t held) {
  const std::size_t header = U16At(good, kDbfHeaderLengthAt);
  const std::size_t record = U16At(good, kDbfRecordLengthAt);
  std::string b = good.substr(0, header + held * record) + std::string(record, ' ');
  PutU32(b, kDbfRecordCountAt, static_cast<uint32_t>(held + 1));
  return b;
}

// The strength rows again, with as many one-byte fields after DPR and RM
// as make `fields` descriptors in all.
std::string WithFields(std::size_t fields) {
  std::vector<TDbfField> f = {{"DPR", 'N', 6, 3}, {"RM", 'N', 6, 1}};
  while (f.size() < fields) f.push_back({"F" + std::to_string(f.size()), 'C', 1, 0});
  std::vector<std::vector<std::string>> rows;
  for (const auto& [d, rm] : kFixtureStrength) {
    std::vector<std::string> row = {FixedText(d, 3), FixedText(rm, 1)};
    row.resize(fields, "x");
    rows.push_back(row);
  }
  return DbfBytes(f, rows);
}

// The descriptor of the field a lookup answers with, its name area
// rewritten to the 11 bytes given.
std::string Renamed(const TTable& t, const char (&area)[12]) {
  std::string b = t.Good;
  const std::size_t at = std::string_view(t.ValueField) == "DPR" ? 32 : 64;  // its descriptor
  b.replace(at, 11, area, 11);
  return b;
}

enum class TReads { AsMissing, AsMissingSilently, AsTable };

struct TDamage {
  std::string What;
  std::string Bytes;
  TReads Reads;
  std::string Table;  // for AsTable: an intact table that must read the same
};

std::vector<TDamage> Damages(const TTable& t) {
  const std::string& good = t.Good;
  const std::size_t header = U16At(good, kDbfHeaderLengthAt);
  const std::size_t record = U16At(good, kDbfRecordLengthAt);
  const std::size_t count = static_cast<unsigned char>(good[kDbfRecordCountAt]);
  const auto missing = TReads::AsMissing;
  const bool isDpr = std::string_view(t.ValueField) == "DPR";
  return {
      {"empty file", "", missing, ""},
      {"cut inside the header", good.substr(0, 20), missing, ""},
      {"cut inside the descriptors", good.substr(0, 32 + 20), missing, ""},
      {"cut inside record 1", good.substr(0, header + record - 2), missing, ""},
      {"cut inside record 2", good.substr(0, header + record + 3), TReads::AsTable,
       BlankAfter(good, 1)},
      {"HeaderLength past the file", Patched16(good, kDbfHeaderLengthAt, 32 + 50 * 32 + 1), missing,
       ""},
      {"RecordLength past the file", Patched16(good, kDbfRecordLengthAt, 60000), missing, ""},
      {"no descriptors", Patched16(good, kDbfHeaderLengthAt, 32), TReads::AsMissingSilently, ""},
      {"50 descriptors", WithFields(50), TReads::AsTable, DprRmTable(kFixtureStrength)},
      {"51 descriptors", WithFields(51), missing, ""},
      {"RecordLength 0", Patched16(good, kDbfRecordLengthAt, 0), missing, ""},
      {"RecordLength smaller than its fields",
       Patched16(good, kDbfRecordLengthAt, static_cast<uint16_t>(record - 1)), missing, ""},
      {"RecordCount 2^31-1, one record in the file",
       Patched32(good.substr(0, header + record), kDbfRecordCountAt, INT32_MAX), TReads::AsTable,
       BlankAfter(good, 1)},
      {"RecordCount 2^31-1 over the whole file", Patched32(good, kDbfRecordCountAt, INT32_MAX),
       TReads::AsTable, BlankAfter(good, count)},
      {"negative RecordCount", Patched32(good, kDbfRecordCountAt, 0x80000000u), missing, ""},
      {"value field named with 11 name characters", Renamed(t, "RMDPRABCDEF"),
       TReads::AsMissingSilently, ""},
      {"value field name ending in a zero byte, garbage behind",
       isDpr ? Renamed(t, "DPR\0\xFF*Q 9zz") : Renamed(t, "RM\0\xFF*Q 9zzz"), TReads::AsTable,
       good},
  };
}

// A damaged table reads as the table it still is: refused like a missing
// one (with its warning), or, once it opens, with blanks for the records
// the file lacks, so that the spring is rejected as without a table.
TEST(FaultTables, DamagedTablesReadAsMissingOrAsWhatTheFileHolds) {
  for (const TTable& t : {Catalogue(), Strength()}) {
    SCOPED_TRACE(t.File);
    const TOutcome intact = OutcomeWith(t, t.Good);
    const TOutcome missing = OutcomeWith(t, std::nullopt);
    ASSERT_TRUE(intact.Shown.empty());
    ASSERT_FALSE(missing.Shown.empty());
    TOutcome silent = missing;
    silent.Shown.clear();
    for (const TDamage& d : Damages(t)) {
      SCOPED_TRACE(d.What);
      TTempDir dir;
      InstallTables(dir, t, d.Bytes);
      const auto before = Snapshot(dir.Path());
      const TOutcome got = RunAll(dir.Path());
      EXPECT_EQ(Snapshot(dir.Path()), before);
      switch (d.Reads) {
        case TReads::AsMissing: EXPECT_TRUE(Same(got, missing)); break;
        case TReads::AsMissingSilently: EXPECT_TRUE(Same(got, silent)); break;
        case TReads::AsTable: EXPECT_TRUE(Same(got, OutcomeWith(t, d.Table))); break;
      }
    }
  }
}

// What a missing table costs each call: the documented refusals.
TEST(FaultTables, MissingTablesGiveTheDocumentedCodes) {
  const struct {
    TTable table;
    std::vector<int> codes;  // design, verify, user 0, 1, 2
  } cases[] = {
      {Catalogue(), {TORSVIT_PROJEKT_NONE, 0, 0, 0, 0}},
      {Strength(),
       {TORSVIT_PROJEKT_NONE, TORSVIT_VERIFY_TWIST, TORSVIT_USER_FAILED, TORSVIT_USER_FAILED,
        TORSVIT_USER_FAILED}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeWith(c.table, c.table.Good).Codes, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(OutcomeWith(c.table, std::nullopt).Codes, c.codes) << c.table.File;
  }
}

// Things in a table's place that are no table file at all.
TEST(FaultTables, FolderOrSpecialFileInTheTablesPlace) {
  struct TCase {
    const char* what;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
  };
  std::vector<TCase> cases = {
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
      {"a folder holding a table",
       [](const fs::path& p) {
         fs::create_directory(p);
         WriteTable(p, "spces001.DBF", DprRmTable(kFixtureStrength));
         return true;
       }},
#ifndef _WIN32
      {"a pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
      {"a link to /dev/zero",
       [](const fs::path& p) {
         std::error_code ec;
         fs::create_symlink("/dev/zero", p, ec);
         return !ec;
       }},
#endif
  };
  for (const TTable& t : {Catalogue(), Strength()}) {
    const TOutcome missing = OutcomeWith(t, std::nullopt);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(t.File) + ", " + c.what);
      TTempDir dir;
      InstallTables(dir, t, std::nullopt);
      if (!c.make(dir / t.File)) {
        ADD_FAILURE() << "could not make it";
        continue;
      }
      const auto before = Snapshot(dir.Path());
      EXPECT_TRUE(Same(RunAll(dir.Path()), missing));
      EXPECT_EQ(Snapshot(dir.Path()), before);
    }
  }
}

#ifndef _WIN32
// Runs body in a child process without root's privileges, since root
// reads any file and writes into any folder. Returns the child's answer,
// or nullopt (with the reason) where no such process can be had.
std::optional<bool> AsUnprivileged(const std::function<bool()>& body, std::string& why) {
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    why = "fork failed";
    return std::nullopt;
  }
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(77);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    why = "the child did not end normally";
    return false;
  }
  if (WEXITSTATUS(status) == 77) {
    why = "cannot change to the user nobody here";
    return std::nullopt;
  }
  return WEXITSTATUS(status) == 0;
}

TEST(FaultTables, UnreadableTableReadsAsMissing) {
  for (const TTable& t : {Catalogue(), Strength()}) {
    SCOPED_TRACE(t.File);
    const TOutcome missing = OutcomeWith(t, std::nullopt);
    TTempDir dir;
    InstallTables(dir, t, t.Good);
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const auto before = Snapshot(dir.Path());
    const fs::perms mode = fs::status(dir / t.File).permissions();
    fs::permissions(dir / t.File, fs::perms::none);
    std::string why;
    const auto ok = AsUnprivileged([&] { return SameOutcome(RunAll(dir.Path()), missing); }, why);
    fs::permissions(dir / t.File, mode);
    if (!ok) GTEST_SKIP() << why;
    EXPECT_TRUE(*ok);
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

// A folder its user may read but not write in: both saves answer false,
// and the files already there stay as they were.
TEST(FaultSaves, ReadOnlyFolderKeepsItsFiles) {
  TTempDir dir;
  WriteFileBytes(dir / "torsvit.tmp", "earlier\r\n#\r\n");
  WriteFileBytes(dir / "keep.txt", "kept");
  const auto before = Snapshot(dir.Path());
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  std::string why;
  const auto ok = AsUnprivileged(
      [&] {
        TTestLib lib(dir.DirString());
        TSpringRec spring{};
        spring.D1 = 20;
        bool refused = EntrySaveTmp(lib.State, TORSVIT_SPRING_REC_SIZE, spring, 0) == 0;
        for (const char* name : {"torsvit.tmp", "keep.txt", "new.txt"}) {
          TRecString path{};
          SetName(path, Utf8Path(dir / name));
          refused =
              EntrySaveUse(lib.State, TORSVIT_SPRING_REC_SIZE, spring, 0, &path) == 0 && refused;
        }
        return refused;
      },
      why);
  fs::permissions(dir.Path(), fs::perms::owner_all);
  if (!ok) GTEST_SKIP() << why;
  EXPECT_TRUE(*ok);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}
#else
// Another program holds the table open and shares it with nobody.
TEST(FaultTables, TableHeldExclusivelyReadsAsMissing) {
  for (const TTable& t : {Catalogue(), Strength()}) {
    SCOPED_TRACE(t.File);
    const TOutcome missing = OutcomeWith(t, std::nullopt);
    TTempDir dir;
    InstallTables(dir, t, t.Good);
    const auto before = Snapshot(dir.Path());
    const HANDLE h = ::CreateFileW((dir / t.File).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const TOutcome got = RunAll(dir.Path());
    ::CloseHandle(h);
    EXPECT_TRUE(Same(got, missing));
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}
#endif

// ---- Hostile input records ------------------------------------------------

struct TDoubleField {
  const char* Name;
  double TInputRec::*Field;
};

#define TORSVIT_FIELD(f) \
  { #f, &TInputRec::f }
const TDoubleField kDoubles[] = {
    TORSVIT_FIELD(Tau),       TORSVIT_FIELD(RTau),    TORSVIT_FIELD(InpTau),
    TORSVIT_FIELD(G),         TORSVIT_FIELD(Ro),      TORSVIT_FIELD(E),
    TORSVIT_FIELD(Mu),        TORSVIT_FIELD(rGhd),    TORSVIT_FIELD(Ghd),
    TORSVIT_FIELD(Clearance), TORSVIT_FIELD(Dpr1),    TORSVIT_FIELD(D1),
    TORSVIT_FIELD(AngleN),    TORSVIT_FIELD(N_Spire), TORSVIT_FIELD(T),
    TORSVIT_FIELD(ResursN),   TORSVIT_FIELD(M0),      TORSVIT_FIELD(M1),
    TORSVIT_FIELD(M2),        TORSVIT_FIELD(M3),      TORSVIT_FIELD(T0),
    TORSVIT_FIELD(T1),        TORSVIT_FIELD(T3),      TORSVIT_FIELD(N_SpireX),
    TORSVIT_FIELD(N_SpireA),
};
#undef TORSVIT_FIELD

TResult Fresh(TCalcLib& lib, TCall c, const TInputRec& in) {
  lib.State() = TLibState{};
  lib.State().Platform = &lib.Lib.Platform;
  return Call(lib.State(), c, in);
}

// A double that is not a clear positive number (not a number, an
// infinity below zero, a negative, a denormal, a value up to 0.0001) is
// absent: every call answers exactly as with 0 in its place, to the byte.
TEST(FaultInput, EveryDoubleThatIsNotClearlyPositiveCountsAsZero) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
  const double absent[] = {kNaN, -kNaN,     -kInf,    -kMax, -1,    -kDenormal,
                           -0.0, kDenormal, 2.2e-308, 1e-5,  0.0001};
  TCalcLib lib;
  for (TCall c : kCalls) {
    for (const auto& f : kDoubles) {
      TInputRec zero = TaskFor(c);
      zero.*f.Field = 0;
      const TResult want = Fresh(lib, c, zero);
      for (double v : absent) {
        TInputRec in = zero;
        in.*f.Field = v;
        const TResult got = Fresh(lib, c, in);
        EXPECT_EQ(got.Code, want.Code) << CallName(c) << " " << f.Name << " = " << v;
        EXPECT_TRUE(got.Output == want.Output) << CallName(c) << " " << f.Name << " = " << v;
      }
    }
  }
}

// Huge and infinite values are numbers the calculations must survive: a
// code of the call's own list, the buffers as its frame promises, and no
// undefined behaviour (the sanitizer build). The designer's own strength
// is read unfiltered, so it gets every hostile value.
TEST(FaultInput, HugeAndInfiniteValuesInEveryDouble) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kMax = std::numeric_limits<double>::max();
  const double huge[] = {kInf, kMax, 1e300, 1e15};
  TCalcLib lib;
  for (TCall c : kCalls) {
    for (const auto& f : kDoubles) {
      for (double v : huge) {
        SCOPED_TRACE(std::string(CallName(c)) + " " + f.Name + " = " + std::to_string(v));
        TInputRec in = TaskFor(c);
        in.*f.Field = v;
        const TResult r = Fresh(lib, c, in);
        if (r.Code == 0 && c != TCall::Projekt) {
          // An admissible spring never carries a NaN: a NaN fails every
          // test it should have passed.
          TSpringRec row;
          std::memcpy(&row, r.Output.data(), sizeof row);
          for (double x : {row.Dpr1, row.D1, row.N_Spire, row.M3, row.T3, row.Tau})
            EXPECT_FALSE(std::isnan(x));
        }
      }
    }
    const double own[] = {std::numeric_limits<double>::quiet_NaN(),  -kInf, kInf, -kMax, kMax, -1,
                          std::numeric_limits<double>::denorm_min(), 0};
    for (double v : own) {
      SCOPED_TRACE(std::string(CallName(c)) + " own strength " + std::to_string(v));
      TInputRec in = TaskFor(c);
      in.UseInpTau = 1;
      in.InpTau = v;
      const TResult r = Fresh(lib, c, in);
      // No strength above 0: nothing is admissible.
      if (!(v > 0)) {
        EXPECT_NE(r.Code, 0);
      }
    }
  }
  EXPECT_TRUE(lib.Shown().empty());  // the own strength reads no table
}

// The whole numbers of the record arrive as sent: their extremes answer as
// any other value outside the choices does.
TEST(FaultInput, Int32ExtremesInEveryIntField) {
  const struct {
    const char* name;
    int32_t TInputRec::*field;
    int32_t TSpringRec::*out;
    int32_t outside;  // an ordinary value that is no choice of this field
  } fields[] = {{"Klass_Spring", &TInputRec::Klass_Spring, &TSpringRec::Klass_Spring, 0},
                {"Typ_Spring", &TInputRec::Typ_Spring, &TSpringRec::Typ_Spring, 0},
                {"ScrolBarNs", &TInputRec::ScrolBarNs, &TSpringRec::ScrolBarNs, 0},
                {"typCalc", &TInputRec::typCalc, &TSpringRec::typCalc, 5}};
  TCalcLib lib;
  for (TCall c : kCalls) {
    for (const auto& f : fields) {
      TInputRec in = TaskFor(c);
      in.*f.field = f.outside;
      const int want = Fresh(lib, c, in).Code;
      for (int32_t v : {INT32_MIN, INT32_MAX}) {
        in.*f.field = v;
        const TResult r = Fresh(lib, c, in);
        EXPECT_EQ(r.Code, want) << CallName(c) << " " << f.name << " = " << v;
        if (r.Code == 0 && c != TCall::Projekt) {
          TSpringRec row;
          std::memcpy(&row, r.Output.data(), sizeof row);
          EXPECT_EQ(row.*f.out, v) << CallName(c) << " " << f.name;
        }
      }
    }
  }
  // The size and the mode of the call itself.
  for (TCall c : kCalls) {
    for (int32_t size : {INT32_MIN, INT32_MAX, 0, -1480}) {
      TLibState& s = lib.State();
      s = TLibState{};
      s.Platform = &lib.Lib.Platform;
      EXPECT_NE(Call(s, c, TaskFor(c), size).Code, 0) << CallName(c) << " size " << size;
    }
  }
  for (int32_t mode : {INT32_MIN, INT32_MAX, 3, -1}) {
    TLibState& s = lib.State();
    s = TLibState{};
    s.Platform = &lib.Lib.Platform;
    EXPECT_EQ(Call(s, TCall::UserWire, UserWireTask(), TORSVIT_INPUT_REC_SIZE, mode).Code,
              TORSVIT_USER_FAILED);
    EXPECT_EQ(s.UserMode, mode);
  }
}

// The two names of the record: only the characters their length bytes
// count are read, and 255 of them are read whole.
TEST(FaultInput, NameLengthsZeroAndFullWithGarbageBehind) {
  TCalcLib lib;
  for (TCall c : kCalls) {
    for (TRecString TInputRec::*name : {&TInputRec::Mat_Spring, &TInputRec::InpMat_Spring}) {
      TInputRec clean = TaskFor(c);
      clean.*name = TRecString{};
      const TResult want = Fresh(lib, c, clean);
      TInputRec in = clean;
      std::memset((in.*name).Chars, 0xFF, sizeof(in.*name).Chars);
      const TResult got = Fresh(lib, c, in);
      EXPECT_EQ(got.Code, want.Code) << CallName(c);
      EXPECT_TRUE(got.Output == want.Output) << CallName(c);

      // 255 bytes of garbage: the same answer; an accepted spring carries
      // the name whole.
      (in.*name).Length = 255;
      for (int i = 0; i < 255; ++i) (in.*name).Chars[i] = static_cast<uint8_t>(i * 37 + 1);
      const TResult full = Fresh(lib, c, in);
      EXPECT_EQ(full.Code, want.Code) << CallName(c);
      if (full.Code == 0 && c != TCall::Projekt) {
        TSpringRec row;
        std::memcpy(&row, full.Output.data(), sizeof row);
        const TRecString& out = name == &TInputRec::Mat_Spring ? row.Mat_Spring : row.InpMat_Spring;
        EXPECT_EQ(std::memcmp(&out, &(in.*name), sizeof out), 0) << CallName(c);
      }
    }
  }
}

}  // namespace
}  // namespace torsvit

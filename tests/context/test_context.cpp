// SPDX-License-Identifier: MIT
// The context library against the classic one: the same tasks give the
// same records; a design says how many rows it wrote and writes no more;
// warnings come back as data; contexts with their own folders run side by
// side on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "boundary/entry.h"
#include "materials/strength.h"
#include "messages/codes.h"
#include "support/calc_fixture.h"
#include "support/dbf_builder.h"
#include "torsvit/context.h"
#include "torsvit/torsvit.h"
#include "types/trace.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <cfenv>
#endif

namespace torsvit::test {
namespace {

constexpr unsigned char kUntouched = 0xA5;

struct TContext {
  torsvit_context* Ctx = nullptr;
  explicit TContext(const char* tables = nullptr) {
    EXPECT_EQ(torsvit_context_new(tables, &Ctx), TORSVIT_OK) << (tables ? tables : "(library)");
  }
  explicit TContext(const TTempDir& dir) : TContext(dir.DirString().c_str()) {}
  ~TContext() { torsvit_context_free(Ctx); }
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;
  operator torsvit_context*() const { return Ctx; }
  std::vector<std::string> English() const {
    std::vector<std::string> all;
    for (int i = 0; i < torsvit_warning_count(Ctx); ++i)
      all.push_back(torsvit_warning_english(Ctx, i));
    return all;
  }
};

// A struct that grows, its Size set as a host sets it.
template <class T>
T Sized() {
  T s{};
  s.Size = sizeof s;
  return s;
}

torsvit_standard_point PointAt(torsvit_context* ctx, int index) {
  torsvit_standard_point p = Sized<torsvit_standard_point>();
  EXPECT_EQ(torsvit_standard_point_at(ctx, index, &p), TORSVIT_OK) << index;
  return p;
}

torsvit_standard_check CheckAt(torsvit_context* ctx, int index) {
  torsvit_standard_check c = Sized<torsvit_standard_check>();
  EXPECT_EQ(torsvit_standard_check_at(ctx, index, &c), TORSVIT_OK) << index;
  return c;
}

struct TRows {
  TSpringRec Row[TORSVIT_DESIGN_ROWS];
  TRows() { std::memset(Row, kUntouched, sizeof Row); }
};

bool Untouched(const TSpringRec& r) {
  return Bytes(r) == std::string(sizeof r, static_cast<char>(kUntouched));
}

TInputRec OwnStrength(TInputRec in, double strength) {
  in.UseInpTau = 1;
  in.InpTau = strength;
  return in;
}

// Design tasks on the shipped tables: strength from the tables and given,
// several rows, none kept, and no allowable stress.
std::vector<std::pair<const char*, TInputRec>> DesignTasks() {
  std::vector<std::pair<const char*, TInputRec>> tasks;
  tasks.emplace_back("tables", DesignTask());
  tasks.emplace_back("own strength", OwnStrength(DesignTask(), 1800));
  TInputRec thick = OwnStrength(DesignTask(), 1800);
  thick.D1 = 40;
  tasks.emplace_back("thicker wires", thick);
  TInputRec none = DesignTask();
  none.AngleN = 2000;
  tasks.emplace_back("angle too large", none);
  TInputRec noStress = DesignTask();
  noStress.rGhd = 0;
  tasks.emplace_back("no allowable stress", noStress);
  return tasks;
}

int ExpectedCode(uint8_t classic) {
  switch (classic) {
    case TORSVIT_PROJEKT_NO_STRESS: return TORSVIT_E_NO_STRESS;
    case TORSVIT_PROJEKT_TRANSFER: return TORSVIT_E_INTERNAL;
    default: return 0;
  }
}

TEST(ContextDesign, GivesTheClassicRowsAndOnlyThoseTheSearchWrote) {
  TContext ctx;
  bool sawNone = false;
  for (const auto& [name, task] : DesignTasks()) {
    SCOPED_TRACE(name);
    TSpringRec classic[TORSVIT_DESIGN_ROWS]{};
    const uint8_t code = ECTQNPROJEKT(sizeof task, task, classic, 0);
    TRows rows;
    const int n = torsvit_design(ctx, &task, rows.Row, TORSVIT_DESIGN_ROWS);
    if (code != TORSVIT_PROJEKT_OK) {
      EXPECT_EQ(n, ExpectedCode(code));
      sawNone = sawNone || n == 0;
      for (const TSpringRec& r : rows.Row) EXPECT_TRUE(Untouched(r));
      continue;
    }
    ASSERT_GT(n, 0);
    ASSERT_LE(n, TORSVIT_DESIGN_ROWS);
    for (int i = 0; i < n; ++i) EXPECT_EQ(Bytes(rows.Row[i]), Bytes(classic[i])) << "row " << i;
    for (int i = n; i < TORSVIT_DESIGN_ROWS; ++i) EXPECT_TRUE(Untouched(rows.Row[i])) << i;
  }
  EXPECT_TRUE(sawNone) << "no task kept no candidate";
}

// The classic frame on a state of its own over a short catalogue: the last
// wire repeats to the end of the search and fills all 20 rows, which the
// shipped catalogue never does for a task of this size.
TEST(ContextDesign, ACatalogueThatRunsOutFillsAllRowsAsTheClassicFrameDoes) {
  TTempDir dir;
  WriteCatalogue(dir, {2.5, 2.8});
  const TInputRec task = OwnStrength(DesignTask(), 1800);
  TTestLib classic(dir.DirString());
  TSpringRec expected[TORSVIT_DESIGN_ROWS]{};
  ASSERT_EQ(EntryProjekt(classic.State, sizeof task, task, expected), TORSVIT_PROJEKT_OK);
  TContext ctx(dir);
  TRows rows;
  ASSERT_EQ(torsvit_design(ctx, &task, rows.Row, TORSVIT_DESIGN_ROWS), TORSVIT_DESIGN_ROWS);
  EXPECT_EQ(Bytes(rows.Row), Bytes(expected));
}

// The rows' capacity: fewer than the search found keeps the best and
// says how many there were; none with no rows only counts them.
TEST(ContextDesign, TheRowsCapacityIsNeverPassed) {
  TContext ctx;
  const TInputRec task = OwnStrength(DesignTask(), 1800);
  TRows all;
  const int n = torsvit_design(ctx, &task, all.Row, TORSVIT_DESIGN_ROWS);
  ASSERT_GE(n, 2);
  TRows one;
  EXPECT_EQ(torsvit_design(ctx, &task, one.Row, 1), n);
  EXPECT_EQ(Bytes(one.Row[0]), Bytes(all.Row[0]));
  for (int i = 1; i < TORSVIT_DESIGN_ROWS; ++i) EXPECT_TRUE(Untouched(one.Row[i])) << i;
  EXPECT_EQ(torsvit_design(ctx, &task, nullptr, 0), n);
  EXPECT_EQ(torsvit_design(ctx, &task, one.Row, -1), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_design(ctx, &task, nullptr, 1), TORSVIT_E_ARGUMENT);
}

// Found with the first Python module: a second search with fewer
// candidates showed rows of the first as its own.
TEST(ContextDesign, ASecondSearchWithFewerCandidatesCountsOnlyItsOwn) {
  TContext ctx;
  const TInputRec first = DesignTask(), second = OwnStrength(DesignTask(), 1800);
  TRows a, b;
  const int many = torsvit_design(ctx, &first, a.Row, TORSVIT_DESIGN_ROWS);
  const int few = torsvit_design(ctx, &second, b.Row, TORSVIT_DESIGN_ROWS);
  ASSERT_GT(many, few);
  ASSERT_GT(few, 0);
  TSpringRec classic[TORSVIT_DESIGN_ROWS]{};
  ASSERT_EQ(ECTQNPROJEKT(sizeof first, first, classic, 0), TORSVIT_PROJEKT_OK);
  ASSERT_EQ(ECTQNPROJEKT(sizeof second, second, classic, 0), TORSVIT_PROJEKT_OK);
  // The classic rows behind the second search's are the first search's.
  EXPECT_EQ(Bytes(classic[few]), Bytes(a.Row[few]));
  EXPECT_TRUE(Untouched(b.Row[few]));
}

struct TOneRowCase {
  const char* Name;
  TInputRec Input;
  int Mode;  // -1: verification
};

std::vector<TOneRowCase> OneRowCases() {
  std::vector<TOneRowCase> cases;
  cases.push_back({"verify", VerifyTask(), -1});
  cases.push_back({"verify, own strength", OwnStrength(VerifyTask(), 1600), -1});
  TInputRec thin = VerifyTask();
  thin.Dpr1 = 1;
  cases.push_back({"verify, index above 10", thin, -1});
  TInputRec thick = VerifyTask();
  thick.Dpr1 = 6;
  cases.push_back({"verify, index below 3", thick, -1});
  TInputRec twist = VerifyTask();
  twist.N_Spire = 200;
  cases.push_back({"verify, many coils", twist, -1});
  TInputRec noStress = VerifyTask();
  noStress.rGhd = 0;
  cases.push_back({"verify, no stress", noStress, -1});
  cases.push_back({"user wire", UserWireTask(), TORSVIT_USER_MODE_WIRE});
  cases.push_back({"user pitch", UserPitchTask(), TORSVIT_USER_MODE_PITCH});
  cases.push_back({"user coils", UserCoilsTask(), TORSVIT_USER_MODE_COILS});
  TInputRec weak = UserWireTask();
  weak.M2 = 5000;
  cases.push_back({"user wire, inadmissible", weak, TORSVIT_USER_MODE_WIRE});
  return cases;
}

int VerifyCode(uint8_t classic) {
  switch (classic) {
    case TORSVIT_VERIFY_OK: return TORSVIT_OK;
    case TORSVIT_VERIFY_INDEX_HIGH: return TORSVIT_E_INDEX_HIGH;
    case TORSVIT_VERIFY_INDEX_LOW: return TORSVIT_E_INDEX_LOW;
    case TORSVIT_VERIFY_NO_STRESS: return TORSVIT_E_NO_STRESS;
    case TORSVIT_VERIFY_NO_FACTOR: return TORSVIT_E_NO_FACTOR;
    case TORSVIT_VERIFY_TWIST: return TORSVIT_E_TWIST;
    default: return TORSVIT_E_INTERNAL;
  }
}

TEST(ContextOneRow, VerifyAndUserGiveTheClassicRecordAndCodes) {
  TContext ctx;
  std::vector<int> seen;
  for (const TOneRowCase& c : OneRowCases()) {
    SCOPED_TRACE(c.Name);
    TSpringRec classic{};
    TRows mine;
    int expected = 0, got = 0;
    if (c.Mode < 0) {
      expected = VerifyCode(ECTQNVERIFY(sizeof c.Input, c.Input, &classic));
      got = torsvit_verify(ctx, &c.Input, mine.Row);
    } else {
      expected = ECTQNUSER(sizeof c.Input, c.Input, c.Mode, &classic) == TORSVIT_USER_OK
                     ? TORSVIT_OK
                     : TORSVIT_E_INADMISSIBLE;
      got = torsvit_user(ctx, &c.Input, c.Mode, mine.Row);
    }
    EXPECT_EQ(got, expected);
    seen.push_back(got);
    if (got == TORSVIT_OK)
      EXPECT_EQ(Bytes(mine.Row[0]), Bytes(classic));
    else
      EXPECT_TRUE(Untouched(mine.Row[0]));
    EXPECT_TRUE(Untouched(mine.Row[1]));
  }
  // The table reaches every outcome it names.
  for (int code : {TORSVIT_OK, TORSVIT_E_INDEX_HIGH, TORSVIT_E_INDEX_LOW, TORSVIT_E_TWIST,
                   TORSVIT_E_NO_STRESS, TORSVIT_E_INADMISSIBLE})
    EXPECT_NE(std::find(seen.begin(), seen.end(), code), seen.end()) << code;
}

TEST(ContextOneRow, AnUnknownModeIsRefusedBeforeAnythingIsComputed) {
  TContext ctx;
  const TInputRec in = UserWireTask();
  TRows rows;
  for (int mode : {-1, 3, 1000}) {
    EXPECT_EQ(torsvit_user(ctx, &in, mode, rows.Row), TORSVIT_E_MODE) << mode;
    EXPECT_TRUE(Untouched(rows.Row[0]));
  }
}

TEST(ContextCalls, NullPointersAreRefused) {
  TContext ctx;
  const TInputRec in = DesignTask();
  TRows rows;
  torsvit_context* none = nullptr;
  EXPECT_EQ(torsvit_design(none, &in, rows.Row, TORSVIT_DESIGN_ROWS), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_design(ctx, nullptr, rows.Row, TORSVIT_DESIGN_ROWS), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_design(ctx, &in, nullptr, TORSVIT_DESIGN_ROWS), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_verify(ctx, &in, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_user(ctx, nullptr, 0, rows.Row), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_save(ctx, &rows.Row[0], nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_context_new(nullptr, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_warning_count(nullptr), -1);
  EXPECT_EQ(torsvit_context_tables(nullptr), nullptr);
  torsvit_context_free(nullptr);
}

TEST(ContextFolder, NoFolderIsTheLibrarysOwnAndAMissingOneIsRefused) {
  TContext own;
  const std::string dir = torsvit_context_tables(own);
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\');
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "spces000.DBF")) << dir;
  TContext empty("");
  EXPECT_EQ(std::string(torsvit_context_tables(empty)), dir);

  TTempDir tmp;
  torsvit_context* ctx = reinterpret_cast<torsvit_context*>(&tmp);
  EXPECT_EQ(torsvit_context_new((tmp.DirString() + "missing").c_str(), &ctx), TORSVIT_E_TABLES_DIR);
  EXPECT_EQ(ctx, nullptr);
  WriteTable(tmp.Path(), "file", "x");
  EXPECT_EQ(torsvit_context_new((tmp.DirString() + "file").c_str(), &ctx), TORSVIT_E_TABLES_DIR);
}

TEST(ContextFolder, AFolderWithoutItsSeparatorIsUsedAsIfItHadOne) {
  TTempDir tmp;
  WriteCatalogue(tmp, {2.0, 2.2, 2.5});
  const std::string given = tmp.Path().string();
  TContext ctx(given.c_str());
  const std::string used = torsvit_context_tables(ctx);
  EXPECT_EQ(used.substr(0, given.size()), given);
  EXPECT_EQ(used.size(), given.size() + 1);
  const TInputRec in = OwnStrength(DesignTask(), 1800);
  TRows rows;
  EXPECT_GT(torsvit_design(ctx, &in, rows.Row, TORSVIT_DESIGN_ROWS), 0);
  EXPECT_EQ(torsvit_warning_count(ctx), 0);
}

// "База SPCES000.DBF не доступна" and "База SPCES001.DBF не доступна".
const std::string kNoCatalogue1251 =
    "\xC1\xE0\xE7\xE0 SPCES000.DBF \xED\xE5 \xE4\xEE\xF1\xF2\xF3\xEF\xED\xE0";
const std::string kNoStrength1251 =
    "\xC1\xE0\xE7\xE0 SPCES001.DBF \xED\xE5 \xE4\xEE\xF1\xF2\xF3\xEF\xED\xE0";

TEST(ContextWarnings, MissingTablesComeBackAsDataInThreeFormsForTheLastCallOnly) {
  TTempDir empty;
  TContext ctx(empty);
  const TInputRec in = DesignTask();
  TRows rows;
  EXPECT_EQ(torsvit_design(ctx, &in, rows.Row, TORSVIT_DESIGN_ROWS), 0);
  ASSERT_EQ(torsvit_warning_count(ctx), 2);
  EXPECT_EQ(std::string(torsvit_warning_cp1251(ctx, 0)), kNoCatalogue1251);
  EXPECT_EQ(std::string(torsvit_warning_text(ctx, 0)),
            "\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0 SPCES000.DBF \xD0\xBD\xD0\xB5 "
            "\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xBD\xD0\xB0");
  EXPECT_EQ(std::string(torsvit_warning_cp1251(ctx, 1)), kNoStrength1251);
  EXPECT_EQ(ctx.English(),
            (std::vector<std::string>{"table SPCES000.DBF (the wire catalogue) is not available",
                                      "table SPCES001.DBF (a strength table) is not available"}));
  EXPECT_EQ(torsvit_warning_text(ctx, 2), nullptr);
  EXPECT_EQ(torsvit_warning_english(ctx, -1), nullptr);

  // The strength given, no strength table is asked for: one warning, the
  // catalogue's, and the next call forgets those of the one before.
  const TInputRec own = OwnStrength(DesignTask(), 1800);
  torsvit_design(ctx, &own, rows.Row, TORSVIT_DESIGN_ROWS);
  EXPECT_EQ(ctx.English().size(), 1u);
  TSpringRec spring{};
  TTempDir out;
  EXPECT_EQ(torsvit_save(ctx, &spring, (out.DirString() + "a.txt").c_str()), TORSVIT_OK);
  EXPECT_EQ(torsvit_warning_count(ctx), 0);
}

#if !defined(_WIN32)
// The classic library prints its warnings on stderr off Windows; the
// context library keeps them to itself.
TEST(ContextWarnings, NothingIsWrittenToStandardError) {
  TTempDir empty, log;
  const std::string logPath = log.DirString() + "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 2);
  ::close(fd);
  int warnings = 0;
  {
    TContext ctx(empty);
    const TInputRec in = DesignTask();
    TRows rows;
    torsvit_design(ctx, &in, rows.Row, TORSVIT_DESIGN_ROWS);
    warnings = torsvit_warning_count(ctx);
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(std::filesystem::file_size(logPath), 0u);
}
#endif

#if defined(__GLIBC__)
// A host that runs with floating-point traps enabled: tasks whose
// arithmetic divides by zero or overflows must come back with a code, and
// the host's traps must be as it set them.
TEST(ContextFloatingPoint, TrapsOfTheHostNeitherFireNorChange) {
  // The strength given, so that no table decides how far a task gets.
  TInputRec hugeCoils = OwnStrength(UserWireTask(), 1600);
  hugeCoils.N_Spire = 1e308;
  hugeCoils.E = 1e308;
  TInputRec hugeMoment = OwnStrength(VerifyTask(), 1600);
  hugeMoment.N_Spire = 1e308;
  hugeMoment.E = 1e308;
  hugeMoment.M0 = 1e308;
  // Each task raises a floating-point exception inside the calculation,
  // seen here on the bare frames with the traps masked.
  for (const TInputRec* in : {&hugeCoils, &hugeMoment}) {
    TTestLib bare;
    TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
    std::feclearexcept(FE_ALL_EXCEPT);
    EntryVerify(bare.State, sizeof *in, *in, rows);
    EntryUser(bare.State, sizeof *in, *in, TORSVIT_USER_MODE_WIRE, rows);
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID), 0);
  }
  TContext ctx;
  constexpr int kTraps = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
  feenableexcept(kTraps);
  TRows rows;
  for (const TInputRec* in : {&hugeCoils, &hugeMoment}) {
    torsvit_verify(ctx, in, rows.Row);
    torsvit_design(ctx, in, rows.Row, TORSVIT_DESIGN_ROWS);
    torsvit_user(ctx, in, TORSVIT_USER_MODE_WIRE, rows.Row);
  }
  const int after = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(after, kTraps);
}
#endif

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(ContextSave, WritesTheClassicFileToTheCallersPathWholeOrNotAtAll) {
  TContext ctx;
  TSpringRec spring{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &spring), TORSVIT_OK);
  TTempDir dir;
  const std::string classicPath = dir.DirString() + "classic.txt";
  TRecString name{};
  SetName(name, classicPath);
  ASSERT_EQ(ECTQNPSAVEUSE(sizeof spring, spring, 0, &name), 1);
  // "Größe" has a character Windows-1251 lacks: the record string of the
  // classic save could not name it; a UTF-8 path can.
  const std::filesystem::path mine = dir.Path() / std::filesystem::path(u8"Größe.txt");
  const std::u8string minePath = mine.u8string();
  ASSERT_EQ(torsvit_save(ctx, &spring, reinterpret_cast<const char*>(minePath.c_str())),
            TORSVIT_OK);
  EXPECT_EQ(FileBytes(mine), FileBytes(classicPath));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

  // A failed save leaves the earlier file as it was and nothing beside it.
  EXPECT_EQ(torsvit_save(ctx, &spring, ""), TORSVIT_E_PATH);
  EXPECT_EQ(torsvit_save(ctx, &spring, (dir.DirString() + "no/such/folder.txt").c_str()),
            TORSVIT_E_WRITE);
  std::filesystem::create_directory(dir.Path() / "taken");
  EXPECT_EQ(torsvit_save(ctx, &spring, (dir.DirString() + "taken").c_str()), TORSVIT_E_WRITE);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

// A failed save says why in the system's terms, until the next call.
TEST(ContextSave, AFailedSaveGivesTheSystemsReason) {
  TContext ctx;
  TSpringRec spring{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &spring), TORSVIT_OK);
  EXPECT_EQ(torsvit_os_error(ctx), 0);
  EXPECT_STREQ(torsvit_os_error_text(ctx), "");
  TTempDir dir;
  std::filesystem::create_directory(dir.Path() / "taken");
  // Windows's own codes and sentences: there only that there is one.
  const struct {
    const char* Leaf;
    int Error;
    const char* Text;
  } cases[] = {
      {"no/such/folder.txt", ENOENT, "No such file or directory"},
      {"taken", EISDIR, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Leaf);
    ASSERT_EQ(torsvit_save(ctx, &spring, (dir.DirString() + c.Leaf).c_str()), TORSVIT_E_WRITE);
#if defined(_WIN32)
    EXPECT_NE(torsvit_os_error(ctx), 0);
    EXPECT_STRNE(torsvit_os_error_text(ctx), "");
#else
    EXPECT_EQ(torsvit_os_error(ctx), c.Error);
    EXPECT_STREQ(torsvit_os_error_text(ctx), c.Text);
#endif
  }
  ASSERT_EQ(torsvit_save(ctx, &spring, (dir.DirString() + "fine.txt").c_str()), TORSVIT_OK);
  EXPECT_EQ(torsvit_os_error(ctx), 0);
  EXPECT_STREQ(torsvit_os_error_text(ctx), "");
  EXPECT_EQ(torsvit_os_error(nullptr), -1);
  EXPECT_EQ(torsvit_os_error_text(nullptr), nullptr);
}

TEST(ContextSave, TwoContextsSavingToOnePathLeaveOneWholeFile) {
  TTempDir dir;
  const std::string path = dir.DirString() + "shared.txt";
  TSpringRec springs[2]{};
  springs[0].Dpr1 = 2;
  springs[1].Dpr1 = 3;
  SetName(springs[1].Mat_Spring, std::string(200, 'x'));  // the files differ in length
  std::string expected[2];
  for (int i = 0; i < 2; ++i) {
    TContext ctx;
    ASSERT_EQ(torsvit_save(ctx, &springs[i], path.c_str()), TORSVIT_OK);
    expected[i] = FileBytes(path);
  }
  ASSERT_NE(expected[0], expected[1]);
  std::vector<int> failed(2, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      torsvit_context* ctx = nullptr;
      if (torsvit_context_new(nullptr, &ctx) != TORSVIT_OK) return void(failed[i] = -1);
      for (int round = 0; round < 50; ++round)
        if (torsvit_save(ctx, &springs[i], path.c_str()) != TORSVIT_OK) ++failed[i];
      torsvit_context_free(ctx);
    });
  for (std::thread& t : threads) t.join();
#if !defined(_WIN32)
  EXPECT_EQ(failed, (std::vector<int>{0, 0}));
#else
  // Windows may refuse to replace a file another thread is replacing at
  // that moment: such a save fails as a whole, which is all it promises.
  EXPECT_GE(failed[0], 0);
  EXPECT_GE(failed[1], 0);
#endif
  const std::string left = FileBytes(path);
  EXPECT_TRUE(left == expected[0] || left == expected[1]);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The verdict's plumbing: which working points a record gives, where the
// tensile strength comes from, and how long its texts live. (The figures
// themselves are the standard module's, tested with it.)
TEST(ContextStandard, ARecordsPointsStrengthAndTextsReachTheHost) {
  TContext ctx;
  TSpringRec verified{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &verified), TORSVIT_OK);
  ASSERT_EQ(verified.M1, verified.M0);  // the verification's own working point
  torsvit_standard_result r = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &verified, nullptr, &r), TORSVIT_OK);
  ASSERT_EQ(r.PointCount, 1);
  EXPECT_STREQ(PointAt(ctx, 0).Name, "M0");
  torsvit_standard_point past = Sized<torsvit_standard_point>();
  EXPECT_EQ(torsvit_standard_point_at(ctx, 1, &past), TORSVIT_E_ARGUMENT);
  // Class 2, type 1: the general strength table's RM for a 2 mm wire.
  EXPECT_GT(r.Allowable, 0);
  ASSERT_GT(r.CheckCount, 0);
  EXPECT_NE(std::string(CheckAt(ctx, 0).Sentence), "");
  EXPECT_EQ(r.Verdict, TORSVIT_VERDICT_PASS);

  torsvit_standard_task given = Sized<torsvit_standard_task>();
  given.Rm = 2000;
  ASSERT_EQ(torsvit_standard(ctx, &verified, &given, &r), TORSVIT_OK);
  EXPECT_DOUBLE_EQ(r.Allowable, 0.7 * 2000);

  // No table to read and no Rm: the stress checks say why they did not run.
  TTempDir empty;
  TContext bare(empty);
  ASSERT_EQ(torsvit_standard(bare, &verified, nullptr, &r), TORSVIT_OK);
  EXPECT_TRUE(std::isnan(r.Allowable));
  EXPECT_EQ(r.Verdict, TORSVIT_VERDICT_NOT_CHECKED);
  bool said = false;
  for (int i = 0; i < r.CheckCount; ++i) {
    const torsvit_standard_check c = CheckAt(bare, i);
    said = said || (c.Status == TORSVIT_CHECK_NOT_CHECKED &&
                    std::string(c.Reason).find("spces001.DBF cannot be read") != std::string::npos);
  }
  EXPECT_TRUE(said);
  // The next call forgets the points and checks.
  TRows rows;
  torsvit_design(bare, &in, rows.Row, TORSVIT_DESIGN_ROWS);
  torsvit_standard_check gone = Sized<torsvit_standard_check>();
  EXPECT_EQ(torsvit_standard_check_at(bare, 0, &gone), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_standard(ctx, nullptr, nullptr, &r), TORSVIT_E_ARGUMENT);
}

// The context library takes Rm by the command's one rule: a 5 mm wire of
// "Проволока Б-2", whose table ends at 3.6 mm, has none; the designer's
// own Rm keeps the material's wire kind for the fatigue check.
// The structs of the verdict grow at their end: a later host's larger
// struct gets the part this library knows and its Size says how much; a
// Size never set is refused with nothing written; what a later host puts
// past this library's task is not read.
TEST(ContextStandard, ItsStructsAreReadAndWrittenNoFurtherThanTheirSize) {
  TContext ctx;
  TSpringRec spring{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &spring), TORSVIT_OK);
  torsvit_standard_result plain = Sized<torsvit_standard_result>();
  torsvit_standard_task keys = Sized<torsvit_standard_task>();
  keys.Rm = 2000;
  ASSERT_EQ(torsvit_standard(ctx, &spring, &keys, &plain), TORSVIT_OK);
  const std::string plainSource = plain.FatigueSource;  // the context's until its next call

  struct TLaterTask {
    torsvit_standard_task Known;
    double Newer[4];
  } laterTask;
  std::memset(&laterTask, 0x7F, sizeof laterTask);  // the unknown part: huge numbers
  laterTask.Known = keys;
  laterTask.Known.Size = sizeof laterTask;
  struct TLaterResult {
    torsvit_standard_result Known;
    unsigned char Newer[24];
  } later;
  std::memset(&later, kUntouched, sizeof later);
  later.Known.Size = sizeof later;
  ASSERT_EQ(torsvit_standard(ctx, &spring, &laterTask.Known, &later.Known), TORSVIT_OK);
  EXPECT_EQ(later.Known.Size, static_cast<int32_t>(sizeof(torsvit_standard_result)));
  // The same verdict: every figure alike, the text the same text.
  EXPECT_EQ(std::memcmp(&later.Known, &plain, offsetof(torsvit_standard_result, FatigueSource)), 0);
  EXPECT_EQ(later.Known.FatigueSource, plainSource);
  for (unsigned char b : later.Newer) EXPECT_EQ(b, kUntouched);

  struct TLaterPoint {
    torsvit_standard_point Known;
    unsigned char Newer[8];
  } point;
  std::memset(&point, kUntouched, sizeof point);
  point.Known.Size = sizeof point;
  ASSERT_EQ(torsvit_standard_point_at(ctx, 0, &point.Known), TORSVIT_OK);
  EXPECT_EQ(point.Known.Size, static_cast<int32_t>(sizeof(torsvit_standard_point)));
  EXPECT_STREQ(point.Known.Name, "M0");
  for (unsigned char b : point.Newer) EXPECT_EQ(b, kUntouched);

  // A Size not set (0), or one that stops short of the last field of the
  // struct's first version: refused, nothing written.
  for (const bool unset : {true, false}) {
    SCOPED_TRACE(unset ? "unset" : "short");
    torsvit_standard_result r;
    std::memset(&r, kUntouched, sizeof r);
    r.Size = unset ? 0 : static_cast<int32_t>(offsetof(torsvit_standard_result, CheckCount));
    const torsvit_standard_result before = r;
    EXPECT_EQ(torsvit_standard(ctx, &spring, nullptr, &r), TORSVIT_E_SIZE);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    torsvit_standard_task shortTask = keys;
    shortTask.Size = unset ? 0 : static_cast<int32_t>(offsetof(torsvit_standard_task, LimitGiven));
    EXPECT_EQ(torsvit_standard(ctx, &spring, &shortTask, &plain), TORSVIT_E_SIZE);
    ASSERT_EQ(torsvit_standard(ctx, &spring, nullptr, &plain), TORSVIT_OK);
    torsvit_standard_check c;
    std::memset(&c, kUntouched, sizeof c);
    c.Size = unset ? 0 : static_cast<int32_t>(offsetof(torsvit_standard_check, Asked));
    const torsvit_standard_check beforeCheck = c;
    EXPECT_EQ(torsvit_standard_check_at(ctx, 0, &c), TORSVIT_E_SIZE);
    EXPECT_EQ(std::memcmp(&c, &beforeCheck, sizeof c), 0);
  }
  // A refused call forgets the verdict before it, as every call does.
  torsvit_standard_result unsetResult{};
  EXPECT_EQ(torsvit_standard(ctx, &spring, nullptr, &unsetResult), TORSVIT_E_SIZE);
  torsvit_standard_check c = Sized<torsvit_standard_check>();
  EXPECT_EQ(torsvit_standard_check_at(ctx, 0, &c), TORSVIT_E_ARGUMENT);
}

// The tolerances reach the verdict at the end of the task, and its bands
// come back at the end of the result and of each point: a task of the
// size before them, or one with all of them 0, has no band; a negative or
// not finite tolerance is refused.
TEST(ContextStandard, TolerancesGiveEachPointItsBand) {
  TContext ctx;
  TSpringRec spring{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &spring), TORSVIT_OK);
  torsvit_standard_task keys = Sized<torsvit_standard_task>();
  keys.TolDe = 0.2;
  keys.TolLegAngle = 5;
  torsvit_standard_result r = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &spring, &keys, &r), TORSVIT_OK);
  // A larger outer diameter is softer, a smaller one stiffer.
  EXPECT_LT(r.RateMin, r.Rate);
  EXPECT_GT(r.RateMax, r.Rate);
  const torsvit_standard_point p = PointAt(ctx, 0);
  EXPECT_LT(p.MomentMin, p.Moment);
  EXPECT_GT(p.MomentMax, p.Moment);
  // The leg angle's tolerance alone moves the angle by 5° each way.
  EXPECT_LT(p.AngleMin, p.Angle - 5);
  EXPECT_GT(p.AngleMax, p.Angle + 5);

  torsvit_standard_task older = keys;
  older.Size = static_cast<int32_t>(offsetof(torsvit_standard_task, TolWire));
  for (torsvit_standard_task* t : {&older, static_cast<torsvit_standard_task*>(nullptr)}) {
    ASSERT_EQ(torsvit_standard(ctx, &spring, t, &r), TORSVIT_OK);
    EXPECT_TRUE(std::isnan(r.RateMin) && std::isnan(r.RateMax));
    const torsvit_standard_point bare = PointAt(ctx, 0);
    EXPECT_TRUE(std::isnan(bare.MomentMin) && std::isnan(bare.AngleMax));
  }

  for (const double bad : {-0.1, std::nan(""), HUGE_VAL}) {
    torsvit_standard_task refused = keys;
    refused.TolCoils = bad;
    EXPECT_EQ(torsvit_standard(ctx, &spring, &refused, &r), TORSVIT_E_ARGUMENT) << bad;
  }
}

TEST(ContextStandard, StrengthByTheOneRuleOfTheTables) {
  TContext ctx;
  TSpringRec spring{};
  spring.Klass_Spring = 2;
  spring.Typ_Spring = 2;
  // "Проволока Б-2" in Windows-1251.
  const char name[] = "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32";
  spring.Mat_Spring.Length = sizeof name - 1;
  std::memcpy(spring.Mat_Spring.Chars, name, sizeof name - 1);
  spring.Dpr1 = 5;
  spring.D1 = 60;
  spring.N_Spire = 8;
  spring.E = 206000;
  spring.Ro = 7850;
  spring.M0 = 5000;
  torsvit_standard_result r = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &spring, nullptr, &r), TORSVIT_OK);
  EXPECT_TRUE(std::isnan(r.Allowable));
  EXPECT_EQ(r.Verdict, TORSVIT_VERDICT_NOT_CHECKED);
  EXPECT_STREQ(CheckAt(ctx, 0).Sentence,
               "stress at M0: not checked: 5 mm is thicker than the table's last row, 3.6 mm");

  spring.Dpr1 = 3.6;  // the last row itself
  spring.D1 = 40;
  spring.ResursN = 3e5;
  ASSERT_EQ(torsvit_standard(ctx, &spring, nullptr, &r), TORSVIT_OK);
  EXPECT_DOUBLE_EQ(r.Allowable, 0.7 * 1520);
  const double fromTable = r.FatiguePermissible;
  EXPECT_TRUE(std::isfinite(fromTable));
  torsvit_standard_task own = Sized<torsvit_standard_task>();
  own.Rm = 1520;
  ASSERT_EQ(torsvit_standard(ctx, &spring, &own, &r), TORSVIT_OK);
  EXPECT_DOUBLE_EQ(r.FatiguePermissible, fromTable);
}

// The method, the temperature and the fatigue figures reach the host at
// the end of the structs: a zeroed task is the first method at no
// temperature, as before.
TEST(ContextStandard, MethodTemperatureAndFatigueFiguresReachTheHost) {
  TContext ctx;
  TSpringRec verified{};
  TInputRec in = VerifyTask();
  in.ResursN = 3e5;
  ASSERT_EQ(torsvit_verify(ctx, &in, &verified), TORSVIT_OK);
  torsvit_standard_result en = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &verified, nullptr, &en), TORSVIT_OK);
  EXPECT_EQ(en.Method, TORSVIT_METHOD_EN13906);
  EXPECT_DOUBLE_EQ(en.StaticShare, 0.7);
  ASSERT_TRUE(std::isfinite(en.FatigueStroke));
  EXPECT_DOUBLE_EQ(en.FatigueSafety, en.FatiguePermissible / en.FatigueStroke);
  EXPECT_NE(std::string(en.FatigueSource).find("Shigley's torsion-spring table"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(en.Modulus, verified.E);

  torsvit_standard_task keys = Sized<torsvit_standard_task>();
  keys.Method = TORSVIT_METHOD_SHIGLEY;
  keys.TemperatureGiven = 1;  // 0 °C: a temperature, 0.02·20/55 above room's E
  torsvit_standard_result smi = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &verified, &keys, &smi), TORSVIT_OK);
  EXPECT_EQ(smi.Method, TORSVIT_METHOD_SHIGLEY);
  EXPECT_DOUBLE_EQ(smi.StaticShare, 0.78);
  EXPECT_DOUBLE_EQ(smi.Modulus, verified.E * (1 + 0.02 * 20 / 55));
  EXPECT_EQ(smi.Verdict, TORSVIT_VERDICT_NOT_CHECKED);  // no highest temperature to check

  // The task's keys come out of a finished draft as the host passes them on.
  torsvit_task* t = nullptr;
  ASSERT_EQ(torsvit_task_new("verify", 0, &t), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_text(t, "Method", "shigley"), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_number(t, "Temperature", -40), TORSVIT_OK);
  EXPECT_EQ(torsvit_task_set_number(t, "Frequency", 25), TORSVIT_OK);
  for (const char* f : {"D1", "Dpr1", "N_Spire", "M0", "E", "rGhd", "Ro"})
    torsvit_task_set_number(t, f, 2);
  torsvit_task_set_number(t, "D1", 20);
  torsvit_task_set_whole(t, "Klass_Spring", 2);
  torsvit_task_set_whole(t, "Typ_Spring", 1);
  TInputRec record{};
  ASSERT_EQ(torsvit_task_finish(t, &record), TORSVIT_OK);
  torsvit_standard_task out = Sized<torsvit_standard_task>();
  ASSERT_EQ(torsvit_task_standard(t, &out), TORSVIT_OK);
  EXPECT_EQ(out.Method, TORSVIT_METHOD_SHIGLEY);
  EXPECT_EQ(out.TemperatureGiven, 1);
  EXPECT_EQ(out.Temperature, -40);
  EXPECT_EQ(out.Frequency, 25);
  torsvit_task_free(t);
}

TEST(ContextStandard, TheDesignersLimitMomentIsAPointOnlyWhenSaidSo) {
  TContext ctx;
  const TInputRec in = OwnStrength(UserCoilsTask(), 1600);
  TSpringRec spring{};
  ASSERT_EQ(torsvit_user(ctx, &in, TORSVIT_USER_MODE_COILS, &spring), TORSVIT_OK);
  torsvit_standard_result r = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &spring, nullptr, &r), TORSVIT_OK);
  EXPECT_EQ(r.PointCount, 2);  // M1 and M2
  torsvit_standard_task limit = Sized<torsvit_standard_task>();
  limit.LimitGiven = 1;
  limit.Winding = TORSVIT_WINDING_LEFT;
  ASSERT_EQ(torsvit_standard(ctx, &spring, &limit, &r), TORSVIT_OK);
  ASSERT_EQ(r.PointCount, 3);
  EXPECT_STREQ(PointAt(ctx, 2).Name, "M3");
  EXPECT_DOUBLE_EQ(PointAt(ctx, 2).Moment, spring.M3);
  EXPECT_EQ(r.Winding, TORSVIT_WINDING_LEFT);
}

// The load's direction, the bore, the legs and the scope reach the host:
// the keys of the task, the figures appended to the result and points.
TEST(ContextStandard, AnOpeningLoadTheLegsAndTheScopeReachTheHost) {
  TContext ctx;
  TSpringRec spring{};
  spring.Dpr1 = 1;
  spring.D1 = 10;
  spring.N_Spire = 6.25;
  spring.E = 206000;
  spring.Ro = 7850;
  spring.M0 = 40;
  torsvit_standard_task t = Sized<torsvit_standard_task>();
  t.Rm = 2000;
  t.Load = TORSVIT_LOAD_OPENING;
  t.Bore = 10.5;
  t.LegRadius2 = 1;
  t.LegAngleGiven = 1;
  t.LegAngle = 90;
  torsvit_standard_result r = Sized<torsvit_standard_result>();
  ASSERT_EQ(torsvit_standard(ctx, &spring, &t, &r), TORSVIT_OK);
  EXPECT_EQ(r.Load, TORSVIT_LOAD_OPENING);
  EXPECT_EQ(r.OuterFree, 10);
  EXPECT_TRUE(std::isnan(r.LegFactor1));
  EXPECT_NEAR(r.LegFactor2, 3.07 / 2.25, 1e-15);
  EXPECT_EQ(r.LegAngleOfCoils, 90);
  const torsvit_standard_point p = PointAt(ctx, 0);
  EXPECT_GT(p.OuterDiameter, 10);
  EXPECT_NEAR(p.Stress / p.PlainStress, r.StressFactor, 1e-12);
  EXPECT_NEAR(p.LegStress / p.PlainStress, r.LegFactor2, 1e-12);
  // Within 0.7·Rm an opening load's stress is not checked.
  EXPECT_EQ(r.Verdict, TORSVIT_VERDICT_NOT_CHECKED);
  bool bore = false;
  for (int i = 0; i < r.CheckCount; ++i)
    bore = bore || std::string(CheckAt(ctx, i).Name) == "outer diameter at M0";
  EXPECT_TRUE(bore);

  // 1.75 coils: outside the standard's scope, its own verdict code.
  spring.N_Spire = 1.75;
  t = Sized<torsvit_standard_task>();
  t.Rm = 2000;
  ASSERT_EQ(torsvit_standard(ctx, &spring, &t, &r), TORSVIT_OK);
  EXPECT_EQ(r.Verdict, TORSVIT_VERDICT_OUTSIDE_SCOPE);
}

TEST(ContextVersion, TheLoadedLibraryNamesTheHeadersVersion) {
  EXPECT_STREQ(torsvit_version(), TORSVIT_VERSION);
  const std::string parts = std::to_string(TORSVIT_VERSION_MAJOR) + "." +
                            std::to_string(TORSVIT_VERSION_MINOR) + "." +
                            std::to_string(TORSVIT_VERSION_PATCH);
  EXPECT_EQ(parts, TORSVIT_VERSION);
  EXPECT_EQ(torsvit_version_number(), TORSVIT_VERSION_NUMBER);
  EXPECT_EQ(torsvit_version_number(),
            TORSVIT_VERSION_MAJOR * 10000 + TORSVIT_VERSION_MINOR * 100 + TORSVIT_VERSION_PATCH);
}

TEST(ContextMessages, EveryCodeHasItsOwnText) {
  std::vector<std::string> texts;
  int lowest = 0;
  for (int code = TORSVIT_E_SIZE; code <= TORSVIT_E_ARGUMENT; ++code) {
    const std::string text = torsvit_message(code);
    EXPECT_NE(text, "unknown result code") << code;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    texts.push_back(text);
  }
  // Each is the one text the code table gives it.
  for (const TCodeText& t : CodeTexts())
    if (t.Function == TCodeFunction::Context) {
      EXPECT_STREQ(torsvit_message(t.Code), t.Text) << t.Code;
      lowest = std::min(lowest, t.Code);
    }
  EXPECT_LE(lowest, TORSVIT_E_SIZE);
  EXPECT_STREQ(torsvit_message(lowest - 1), "unknown result code");
  EXPECT_STREQ(torsvit_message(TORSVIT_OK), "success");
  EXPECT_STREQ(torsvit_message(7), "success");
}

// Several contexts, each on its own thread with its own folder, at the
// same time: each keeps giving what it gives alone. The folders differ in
// what they hold, so a context that read another's tables or state would
// show it. Run under TSan as well.
TEST(ContextThreads, ContextsOnThreadsWithTheirOwnFoldersDoNotMeet) {
  TTempDir shortCatalogue, thickCatalogue, empty;
  WriteCatalogue(shortCatalogue, {2.5, 2.8});
  WriteCatalogue(thickCatalogue, {3.0, 3.5, 4.0, 4.5, 5.0});
  const std::vector<std::string> folders = {"", shortCatalogue.DirString(),
                                            thickCatalogue.DirString(), empty.DirString()};
  const TInputRec task = OwnStrength(DesignTask(), 1800);

  struct TAnswer {
    int Count = 0;
    std::string Rows;
    int Warnings = 0;
    std::string Verdict;
    bool operator==(const TAnswer&) const = default;
  };
  const auto run = [&task](torsvit_context* ctx) {
    TRows rows;
    TAnswer a;
    a.Count = torsvit_design(ctx, &task, rows.Row, TORSVIT_DESIGN_ROWS);
    for (int i = 0; i < a.Count; ++i) a.Rows += Bytes(rows.Row[i]);
    a.Warnings = torsvit_warning_count(ctx);
    // The verdict on the first candidate reads the context's strength table.
    torsvit_standard_result r = Sized<torsvit_standard_result>();
    if (a.Count > 0 && torsvit_standard(ctx, &rows.Row[0], nullptr, &r) == TORSVIT_OK)
      a.Verdict = std::string(CheckAt(ctx, 0).Sentence);
    return a;
  };
  std::vector<TAnswer> alone;
  for (const std::string& f : folders) {
    TContext ctx(f.c_str());
    alone.push_back(run(ctx));
  }
  for (std::size_t i = 1; i < alone.size(); ++i) EXPECT_NE(alone[i], alone[0]) << i;

  constexpr int kRounds = 40;
  std::vector<int> mismatches(folders.size() * 2, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      const std::size_t f = t % folders.size();
      torsvit_context* ctx = nullptr;
      if (torsvit_context_new(folders[f].c_str(), &ctx) != TORSVIT_OK) {
        mismatches[t] = -1;
        return;
      }
      for (int round = 0; round < kRounds; ++round)
        if (!(run(ctx) == alone[f])) ++mismatches[t];
      torsvit_context_free(ctx);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// ---- The tests of verify and user ------------------------------------------

namespace testsof {

torsvit_test TestAt(const TContext& ctx, int index) {
  torsvit_test t{};
  t.Size = sizeof t;
  EXPECT_EQ(torsvit_test_at(ctx, index, &t), TORSVIT_OK) << index;
  return t;
}

// What the calculation reported on a state of the test's own, watched.
std::vector<TCalcTestResult> Reported(TCalcLib& lib, const TInputRec& in, int mode) {
  struct TLog final : TCalcTrace {
    std::vector<TCalcTestResult> All;
    void OnTest(const TCalcTestResult& t) override { All.push_back(t); }
  } log;
  lib.State().Tests = &log;
  TSpringRec row{};
  if (mode < 0)
    EntryVerify(lib.State(), TORSVIT_INPUT_REC_SIZE, in, &row);
  else
    EntryUser(lib.State(), TORSVIT_INPUT_REC_SIZE, in, mode, &row);
  lib.State().Tests = nullptr;
  return log.All;
}

}  // namespace testsof

// Each test the calculation made reaches the host with its identifier,
// value, limit and verdict, the deciding one last, in words.
TEST(ContextTests, VerifyAndUserGiveEachTestTheCalculationMade) {
  TCalcLib lib;
  TContext ctx(lib.Dir);
  for (const TOneRowCase& c : OneRowCases()) {
    SCOPED_TRACE(c.Name);
    TRows rows;
    const int code = c.Mode < 0 ? torsvit_verify(ctx, &c.Input, rows.Row)
                                : torsvit_user(ctx, &c.Input, c.Mode, rows.Row);
    const std::vector<TCalcTestResult> reported = testsof::Reported(lib, c.Input, c.Mode);
    ASSERT_EQ(torsvit_test_count(ctx), static_cast<int>(reported.size()));
    ASSERT_FALSE(reported.empty());
    for (int i = 0; i < torsvit_test_count(ctx); ++i) {
      const torsvit_test t = testsof::TestAt(ctx, i);
      const TCalcTestResult& r = reported[static_cast<std::size_t>(i)];
      EXPECT_EQ(t.Size, static_cast<int32_t>(sizeof t));
      EXPECT_EQ(t.Id, static_cast<int32_t>(r.Id));
      EXPECT_EQ(t.Passed, r.Passed ? 1 : 0);
      EXPECT_EQ(Bytes(t.Value), Bytes(r.Value));
      EXPECT_EQ(Bytes(t.Limit), Bytes(r.Limit));
      ASSERT_NE(t.Name, nullptr);
      ASSERT_NE(t.Text, nullptr);
      EXPECT_NE(std::string(t.Text), "");
    }
    EXPECT_EQ(testsof::TestAt(ctx, torsvit_test_count(ctx) - 1).Passed, code == TORSVIT_OK ? 1 : 0);
  }
}

TEST(ContextTests, ARefusalSaysWhichTestAndWhy) {
  TCalcLib lib;
  TContext ctx(lib.Dir);
  TRows rows;
  TInputRec thin = VerifyTask();
  thin.Dpr1 = 1;
  ASSERT_EQ(torsvit_verify(ctx, &thin, rows.Row), TORSVIT_E_INDEX_HIGH);
  ASSERT_EQ(torsvit_test_count(ctx), 2);
  const torsvit_test index = testsof::TestAt(ctx, 1);
  EXPECT_EQ(index.Id, TORSVIT_TEST_INDEX_CLOSED);
  EXPECT_EQ(index.Passed, 0);
  EXPECT_EQ(index.Value, 19);
  EXPECT_EQ(index.Limit, 10);
  EXPECT_STREQ(index.Name, "index");
  EXPECT_STREQ(index.Text,
               "index D1/Dpr1 - 1 = 19 is above the library's 10 (a thicker wire or a smaller D1 "
               "helps)");

  // A strength table the folder lacks: the reason names it.
  TInputRec missing = VerifyTask();
  missing.Typ_Spring = 2;
  SetName(missing.Mat_Spring, std::string(Type2Materials()[0].Name1251));
  ASSERT_EQ(torsvit_verify(ctx, &missing, rows.Row), TORSVIT_E_TWIST);
  const torsvit_test twist = testsof::TestAt(ctx, torsvit_test_count(ctx) - 1);
  EXPECT_EQ(twist.Id, TORSVIT_TEST_TWIST);
  EXPECT_STREQ(twist.Text,
               "T3 is 0 at M3 0: the strength is 0 because the table spces002.DBF cannot be "
               "opened, so no limit moment");

  TInputRec weak = UserWireTask();
  weak.M2 = 2000;
  ASSERT_EQ(torsvit_user(ctx, &weak, TORSVIT_USER_MODE_WIRE, rows.Row), TORSVIT_E_INADMISSIBLE);
  const torsvit_test carries = testsof::TestAt(ctx, torsvit_test_count(ctx) - 1);
  EXPECT_EQ(carries.Id, TORSVIT_TEST_CARRIES_M2);
  EXPECT_STREQ(carries.Name, "M3 > M2");
  EXPECT_STREQ(carries.Text, "limit moment M3 718.11 N·mm is not above M2 2000 N·mm");
}

// The tests are those of the last call only; a record too small, an
// index out of range and no context are refused.
TEST(ContextTests, OnlyTheLastCallsTestsAndBadAsksRefused) {
  TCalcLib lib;
  TContext ctx(lib.Dir);
  EXPECT_EQ(torsvit_test_count(ctx), 0);
  EXPECT_EQ(torsvit_test_count(nullptr), -1);
  TRows rows;
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, rows.Row), TORSVIT_OK);
  const int count = torsvit_test_count(ctx);
  ASSERT_EQ(count, 4);
  torsvit_test t{};
  t.Size = sizeof t - 1;
  EXPECT_EQ(torsvit_test_at(ctx, 0, &t), TORSVIT_E_SIZE);
  t.Size = sizeof t;
  EXPECT_EQ(torsvit_test_at(ctx, count, &t), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_test_at(ctx, -1, &t), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_test_at(ctx, 0, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_test_at(nullptr, 0, &t), TORSVIT_E_ARGUMENT);

  const TInputRec user = UserWireTask();
  EXPECT_EQ(torsvit_user(ctx, &user, 7, rows.Row), TORSVIT_E_MODE);
  EXPECT_EQ(torsvit_test_count(ctx), 0);
  ASSERT_EQ(torsvit_verify(ctx, &in, rows.Row), TORSVIT_OK);
  TRows design;
  const TInputRec task = DesignTask();
  EXPECT_GE(torsvit_design(ctx, &task, design.Row, TORSVIT_DESIGN_ROWS), 0);
  EXPECT_EQ(torsvit_test_count(ctx), 0);
}

}  // namespace
}  // namespace torsvit::test

namespace torsvit::test {
namespace {

// A named grade through the context library, and a host built against
// the structs before Material: its Size keeps the library from reading
// Material or writing the grade's figures.
TEST(ContextStandard, ANamedGradeAndTheOlderStructsBothHold) {
  TContext ctx;
  TSpringRec verified{};
  const TInputRec in = VerifyTask();
  ASSERT_EQ(torsvit_verify(ctx, &in, &verified), TORSVIT_OK);
  torsvit_standard_task task{};
  task.Size = sizeof task;
  task.Material = "en10270-1 sm";
  torsvit_standard_result r{};
  r.Size = sizeof r;
  ASSERT_EQ(torsvit_standard(ctx, &verified, &task, &r), TORSVIT_OK);
  ASSERT_NE(r.Grade, nullptr);
  EXPECT_STREQ(r.Grade, "EN 10270-1 SM");
  // SM's row for a 2 mm wire: 1760–1970 N/mm²; up to 100 °C.
  ASSERT_EQ(verified.Dpr1, 2);
  EXPECT_EQ(r.GradeRm, 1760);
  EXPECT_EQ(r.RmMax, 1970);
  EXPECT_EQ(r.Rm, 1760);
  EXPECT_DOUBLE_EQ(r.Allowable, 0.7 * 1760);
  EXPECT_EQ(r.MaxServiceTemperature, 100);
  EXPECT_EQ(r.E, verified.E);  // the record's own E stands

  task.Material = "unobtainium";
  EXPECT_EQ(torsvit_standard(ctx, &verified, &task, &r), TORSVIT_E_ARGUMENT);

  // The older structs end before Material and before Grade.
  torsvit_standard_task old{};
  old.Size = static_cast<int32_t>(offsetof(torsvit_standard_task, Material));
  old.Material = "no grade at all";  // stands for memory the host does not own
  torsvit_standard_result tail{};
  tail.Size = static_cast<int32_t>(offsetof(torsvit_standard_result, Grade));
  tail.Rm = -1;  // marks the fields past the caller's Size
  ASSERT_EQ(torsvit_standard(ctx, &verified, &old, &tail), TORSVIT_OK);
  EXPECT_EQ(tail.Rm, -1);
  EXPECT_EQ(tail.Grade, nullptr);
  EXPECT_GT(tail.Allowable, 0);  // the strength table's, as before
}

// The task API hands the grade on to the verdict's task.
TEST(ContextStandard, TheTaskApiCarriesTheGrade) {
  torsvit_task* t = nullptr;
  ASSERT_EQ(torsvit_task_new("verify", -1, &t), TORSVIT_OK);
  for (const auto& [k, v] :
       std::vector<std::pair<const char*, const char*>>{{"D1", "20"},
                                                        {"Dpr1", "2"},
                                                        {"N_Spire", "8"},
                                                        {"M0", "500"},
                                                        {"rGhd", "1000"},
                                                        {"Klass_Spring", "2"},
                                                        {"Typ_Spring", "1"},
                                                        {"Material", "stainless 302"}})
    ASSERT_EQ(torsvit_task_set_text(t, k, v), TORSVIT_OK) << k;
  TInputRec in{};
  ASSERT_EQ(torsvit_task_finish(t, &in), TORSVIT_OK);
  EXPECT_EQ(in.E, 185000);  // the grade's, for the library too
  EXPECT_EQ(in.Ro, 8000);
  torsvit_standard_task s{};
  s.Size = sizeof s;
  ASSERT_EQ(torsvit_task_standard(t, &s), TORSVIT_OK);
  EXPECT_STREQ(s.Material, "EN 10270-3 1.4310");
  torsvit_standard_task old{};
  old.Size = static_cast<int32_t>(offsetof(torsvit_standard_task, Material));
  old.Material = "untouched";
  ASSERT_EQ(torsvit_task_standard(t, &old), TORSVIT_OK);
  EXPECT_STREQ(old.Material, "untouched");
  torsvit_task_free(t);
}

}  // namespace
}  // namespace torsvit::test

// SPDX-License-Identifier: MIT
// The field table: every input of a task once, with what it means, what
// it takes, which calculations need it and which leave it unread.
#include <array>
#include <cctype>
#include <cstring>

#include <string>

#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "rulebook.h"
#include "text/cp1251.h"
#include "text/short_number.h"

namespace torsvit::task {

namespace {

using K = TKind;
constexpr uint32_t kUser = kUserWire | kUserPitch | kUserCoils;
constexpr uint32_t kNone = 0;

// Size's words for inputs it has no option of the same name for.
constexpr const char* kSizeCarries = "size does not carry the record's unread fields";
// The strength tables and the type-2 materials as the strength tables'
// list names them ("spces001 to spces004").
const char* SizeStrength() {
  static const std::string words = [] {
    const auto stem = [](std::string file) {
      file = file.substr(0, file.find('.'));
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return file;
    };
    return "size takes its strength from the tables named with --materials (" +
           stem(StrengthTables().front().File) + " to " + stem(StrengthTables().back().File) +
           "), or an own tensile strength with --Rm";
  }();
  return words.c_str();
}

#define IN(name, kind, unit, meaning, required, size) \
  { #name, kind, offsetof(TInputRec, name), unit, meaning, 1, 0, required, TStrength::None, size }
#define CHOICE(name, low, high, meaning, required, strength, size) \
  { #name, K::Whole, offsetof(TInputRec, name), "", meaning, low, high, required, strength, size }
#define KEY(name, kind, unit, meaning) \
  { #name, kind, -1, unit, meaning, 1, 0, kNone, TStrength::None, nullptr }

const char* MaterialMeaning() {
  static const std::string meaning =
      "material name; for spring type 2 one of " + Type2MaterialNames();
  return meaning.c_str();
}
constexpr const char* kFractionMeaning =
    "fraction of a coil the design adds: 1 = 0, 2 = 1/4, 3 = 1/2, 4 = 3/4";

// The calculations that cannot do without a field, besides the strength
// inputs (RequiredInputs below gives their order).
constexpr uint32_t kMoments = kDesign | kUser;
constexpr uint32_t kMaterial = kEveryCalc;

constexpr std::size_t kInputCount = 32;
// The keys: ten of the first edition, then Temperature, Frequency, Method,
// then Material.
constexpr std::size_t kServiceKeys = 3;
// Then Load, Bore, LegRadius1, LegRadius2, LegAngle; then Material; then
// the tolerances: a grade and the designer's own five.
constexpr std::size_t kGeometryKeys = 5;
constexpr std::size_t kGradeKeys = 1;
constexpr std::size_t kToleranceKeys = 6;
constexpr std::size_t kFieldCount =
    kInputCount + 10 + kServiceKeys + kGeometryKeys + kGradeKeys + kToleranceKeys;

// The table is made on first use, not at the library's start: two of its
// texts are worked from the strength tables' list, and a caller in
// another file's start-up must not find it still empty.
const std::array<TField, kFieldCount>& Table() {
  static const std::array<TField, kFieldCount> all = {{
      IN(Tau, K::Number, "N/mm²", "stress value of the task, carried into the record", kNone,
         kSizeCarries),
      IN(RTau, K::Number, "N/mm²", "stress value of the task, carried into the record", kNone,
         kSizeCarries),
      {"InpTau", K::Number, offsetof(TInputRec, InpTau), "N/mm²",
       "own material strength, used instead of the tables when UseInpTau is 1", 1, 0, kNone,
       TStrength::Own, nullptr},
      IN(G, K::Number, "N/mm²", "shear modulus, carried into the record", kNone, kSizeCarries),
      IN(Ro, K::Number, "kg/m³", "density of the wire, for the mass figure", kMaterial, nullptr),
      IN(E, K::Number, "N/mm²", "elastic modulus of the wire", kMaterial, nullptr),
      IN(Mu, K::Number, "", "material constant, carried into the record", kNone, kSizeCarries),
      IN(rGhd, K::Number, "N/mm²", "allowable stress", kEveryCalc, nullptr),
      IN(Ghd, K::Number, "N/mm²", "stress carried in; the calculations report their own", kNone,
         kSizeCarries),
      IN(Mat_Spring, K::Text, "", MaterialMeaning(), kNone, SizeStrength()),
      IN(typCalc, K::Whole, "", "host's kind of calculation, carried into the record", kNone,
         kSizeCarries),
      CHOICE(Klass_Spring, 1, 3, "spring class 1..3; with the type it picks the strength rule",
             kNone, TStrength::Rules, nullptr),
      CHOICE(Typ_Spring, 1, 4, "spring type 1..4", kNone, TStrength::Rules, SizeStrength()),
      IN(UseInpTau, K::Flag, "", "1: the strength is InpTau and no strength table is read", kNone,
         "size takes the designer's own strength with --InpTau (for --verify-with-library) or "
         "--Rm"),
      IN(Clearance, K::Number, "mm", "gap between neighbouring coils", kUserPitch, nullptr),
      IN(Dpr1, K::Number, "mm", "wire diameter", kVerify | kUserWire | kUserCoils,
         "size tries every wire of the catalogue, or those from --d-min to --d-max"),
      IN(D1, K::Number, "mm", "outer diameter of the spring", kEveryCalc, nullptr),
      IN(AngleN, K::Number, "°", "working angle through which the spring turns from M1 to M2",
         kDesign, nullptr),
      IN(N_Spire, K::Number, "coils", "number of coils", kVerify | kUserWire | kUserPitch,
         "size tries the coil counts itself (--coils-min, --coils-max, --coil-step)"),
      IN(T, K::Number, "mm", "pitch, wire diameter plus clearance", kUserPitch,
         "size takes --Clearance, the pitch follows from the wire"),
      IN(ResursN, K::Number, "cycles",
         "required number of load cycles (service figure of types 1 and 3)", kNone, nullptr),
      IN(M0, K::Number, "N·mm", "working moment the verification starts from", kVerify,
         "size takes the working moments --M1 and --M2"),
      IN(M1, K::Number, "N·mm", "first working moment", kMoments, nullptr),
      IN(M2, K::Number, "N·mm", "second working moment", kMoments, nullptr),
      IN(M3, K::Number, "N·mm", "limit moment", kUserCoils,
         "size works out the limit moment of each spring"),
      IN(T0, K::Number, "°", "twist angle at M0, carried into the record", kNone, kSizeCarries),
      IN(T1, K::Number, "°", "twist angle at M1, carried into the record", kNone, kSizeCarries),
      IN(T3, K::Number, "°", "twist angle at the limit moment M3", kUserCoils,
         "size works out the angles of each spring"),
      IN(InpMat_Spring, K::Text, "",
         "material name as the designer typed it, carried into the record", kNone, kSizeCarries),
      IN(N_SpireX, K::Number, "coils", "additional coils (design, verification)", kNone,
         "size counts every coil in --coils-min and --coils-max"),
      IN(N_SpireA, K::Number, "coils", "additional coils (verification)", kNone,
         "size counts every coil in --coils-min and --coils-max"),
      CHOICE(ScrolBarNs, 1, 4, kFractionMeaning, kDesign, TStrength::None,
             "size steps the coil counts with --coil-step"),
      // The engineering keys: the EN 13906-3 check reads them besides the
      // record; the library never sees them.
      KEY(Leg1, K::Number, "mm", "first leg, from the body to its load point (EN 13906-3 check)"),
      KEY(Leg2, K::Number, "mm", "second leg, from the body to its load point (EN 13906-3 check)"),
      KEY(F1, K::Number, "N", "force at the arm instead of M1 (M1 = F1·Arm)"),
      KEY(F2, K::Number, "N", "force at the arm instead of M2 (M2 = F2·Arm)"),
      KEY(Arm, K::Number, "mm", "lever arm of F1 and F2"),
      KEY(Arbor, K::Number, "mm",
          "arbor (mandrel) diameter; the wound-up spring must leave 1.1 × of it"),
      KEY(BodySpace, K::Number, "mm", "body length available at the largest working angle"),
      KEY(Rm, K::Number, "N/mm²",
          "tensile strength of the wire (default: \"RM\" of the strength table the library "
          "reads)"),
      KEY(ShotPeened, K::Flag, "", "1: the spring is shot peened (fatigue check)"),
      KEY(Winding, K::Text, "", "winding sense, left or right (shown; no figure depends on it)"),
      KEY(Temperature, K::Number, "°C",
          "working temperature; the modulus is taken at it and checked against the grade's "
          "highest"),
      KEY(Frequency, K::Number, "Hz", "working frequency of the load cycle"),
      KEY(Method, K::Text, "",
          "whose formulas speak: en13906 (default) or shigley (Shigley/SMI inch practice)"),
      KEY(Load, K::Text, "",
          "load direction, closing (winds the coils on, the default) or opening (unwinds them)"),
      KEY(Bore, K::Number, "mm", "bore (housing) diameter; the outer diameter under load must fit"),
      KEY(LegRadius1, K::Number, "mm", "inner bend radius of the first leg; its stress is checked"),
      KEY(LegRadius2, K::Number, "mm",
          "inner bend radius of the second leg; its stress is checked"),
      KEY(LegAngle, K::Number, "°",
          "angle between the legs, free; the coils' fraction of a turn must give it"),
      KEY(Material, K::Text, "",
          "named wire grade (\"EN 10270-1 SH\", \"music wire\"; torsvit materials lists "
          "them): its minimum Rm, E and density for the EN 13906-3 check"),
      KEY(Grade, K::Number, "",
          "tolerance grade 1, 2 or 3 of torsion springs (none is offered: give the tolerances "
          "below)"),
      KEY(TolWire, K::Number, "mm", "tolerance ± of the wire diameter (bands of moment and angle)"),
      KEY(TolDe, K::Number, "mm", "tolerance ± of the outer diameter"),
      KEY(TolCoils, K::Number, "coils", "tolerance ± of the body coils"),
      KEY(TolLeg, K::Number, "mm", "tolerance ± of each leg length"),
      KEY(TolLegAngle, K::Number, "°", "tolerance ± of the free angle between the legs"),
  }};
  return all;
}

#undef IN
#undef CHOICE
#undef KEY

// The inputs each calculation leaves unread, with why. The library's
// calculation and the EN 13906-3 check of its result both count as
// readers: the check takes the working moments M0 to M3 (and T3 with M3
// outside the design) as its working points, whatever the calculation
// made of them, so none of those is ever unread.
constexpr const char* kCarried =
    "the calculation does not read it, it is only carried into the record";
struct TUnread {
  const char* Name;
  uint32_t Calcs;
  const char* Why;
};
constexpr uint32_t kNotPitch = kDesign | kVerify | kUserWire | kUserCoils;
constexpr TUnread kUnread[] = {
    {"Tau", kEveryCalc, kCarried},
    {"RTau", kEveryCalc, kCarried},
    {"G", kEveryCalc, kCarried},
    {"Mu", kEveryCalc, kCarried},
    {"typCalc", kEveryCalc, kCarried},
    {"InpMat_Spring", kEveryCalc, kCarried},
    {"Dpr1", kDesign, "design picks the wire from the catalogue"},
    {"Dpr1", kUserPitch, "mode pitch takes the wire as T - Clearance"},
    {"N_Spire", kDesign, "design works out the coils (add coils with N_SpireX)"},
    {"N_Spire", kUserCoils, "mode coils works out the coils"},
    {"T", kNotPitch, "the pitch is Dpr1 + Clearance"},
    {"T1", kDesign, "design works out the angles"},
    {"T3", kDesign, "design works out the angles"},
    {"T0", kVerify, "verify works out the angles"},
    {"T1", kVerify, "verify works out the angles"},
    {"T1", kUser, "the calculation works out the angles"},
    {"Ghd", kDesign, "design works out the allowable stress"},
    {"Ghd", kUser, "the calculation works out the stress"},
    {"N_SpireA", kDesign | kUser, "only the verification adds these coils"},
    {"N_SpireX", kUser, "only the design and the verification add them"},
    {"T0", kDesign | kUser, kCarried},
    {"AngleN", kVerify | kUser, kCarried},
    {"ScrolBarNs", kVerify | kUser, kCarried},
};

// The required inputs of each calculation in the order a task is checked.
struct TRequired {
  uint32_t Calc;
  const char* Names[9];
};
constexpr TRequired kRequired[] = {
    {kDesign, {"M1", "M2", "AngleN", "D1", "rGhd", "E", "Ro", "ScrolBarNs"}},
    {kVerify, {"D1", "Dpr1", "N_Spire", "M0", "rGhd", "E", "Ro"}},
    {kUserWire, {"D1", "Dpr1", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"}},
    {kUserPitch, {"D1", "T", "Clearance", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"}},
    {kUserCoils, {"D1", "Dpr1", "M3", "T3", "M1", "M2", "rGhd", "E", "Ro"}},
};

#define SP(name, kind, unit, meaning) \
  { #name, kind, offsetof(TSpringRec, name), unit, meaning, 1, 0, kNone, TStrength::None, nullptr }
const TField kSpring[] = {
    SP(Tau, K::Number, "N/mm²", "stress value of the task"),
    SP(RTau, K::Number, "N/mm²", "stress value of the task"),
    SP(InpTau, K::Number, "N/mm²", "material strength the designer entered"),
    SP(G, K::Number, "N/mm²", "shear modulus"),
    SP(Ro, K::Number, "kg/m³", "density of the wire"),
    SP(E, K::Number, "N/mm²", "elastic modulus"),
    SP(Mu, K::Number, "", "material constant"),
    SP(rGhd, K::Number, "N/mm²", "allowable stress the designer gave"),
    SP(Ghd, K::Number, "N/mm²", "allowable stress used, or the stress at M3 (user mode coils)"),
    SP(Coef_Z, K::Number, "N·mm/°", "stiffness of the whole spring"),
    SP(Klass_Spring, K::Whole, "", "spring class"),
    SP(Typ_Spring, K::Whole, "", "spring type"),
    SP(UserMaterial, K::Whole, "", "host's field, written to the parameter file only"),
    SP(typCalc, K::Whole, "", "host's kind of calculation"),
    SP(Clearance, K::Number, "mm", "gap between neighbouring coils"),
    SP(T, K::Number, "mm", "pitch"),
    SP(Dpr1, K::Number, "mm", "wire diameter"),
    SP(D1, K::Number, "mm", "outer diameter"),
    SP(AngleN, K::Number, "°", "working angle as given"),
    SP(SpringN, K::Number, "", "service figure, round(ResursN/100000 - 1)"),
    SP(ResursN, K::Number, "cycles", "required number of load cycles"),
    SP(Ho, K::Number, "mm", "length of the spring body in the free state"),
    SP(AngleI, K::Whole, "", "host's field, written to the parameter file only"),
    SP(M0, K::Number, "N·mm", "working moment of the verification"),
    SP(M1, K::Number, "N·mm", "first working moment"),
    SP(M2, K::Number, "N·mm", "second working moment"),
    SP(M3, K::Number, "N·mm", "limit moment"),
    SP(T0, K::Number, "°", "twist angle at M0"),
    SP(T1, K::Number, "°", "twist angle at M1"),
    SP(T2, K::Number, "°", "twist angle at M2"),
    SP(T3, K::Number, "°", "twist angle at M3"),
    SP(T2p, K::Number, "°", "working angle between M1 and M2"),
    SP(N_Spire, K::Number, "coils", "number of coils"),
    SP(N_SpireA, K::Number, "coils", "additional coils"),
    SP(N_SpireX, K::Number, "coils", "additional coils"),
    SP(Mass_Spring, K::Number, "",
       "the library's mass figure Lr_Spring·Dpr1·Ro/10⁹; no mass (the true mass is the "
       "EN 13906-3 figure \"mass\", kg)"),
    SP(Lr_Spring, K::Number, "mm",
       "the library's wire length figure (D1-Dpr1)·3.2·N_Spire; not the developed length "
       "(the EN 13906-3 figure \"wire_length\")"),
    SP(C_Spring, K::Number, "N·mm/°", "stiffness of one coil"),
    SP(Mat_Spring, K::Text, "", "material name"),
    SP(InpMat_Spring, K::Text, "", "material name the designer entered"),
    SP(Other_Material, K::Flag, "", "host's flag, written to the parameter file only"),
    SP(ScrolBarNs, K::Whole, "", "fraction of a coil of the design, 1..4"),
};
#undef SP

}  // namespace

std::span<const TField> Fields() { return Table(); }
std::span<const TField> InputFields() { return Fields().first(kInputCount); }
std::span<const TField> KeyFields() { return Fields().subspan(kInputCount); }

const TField* FindField(std::string_view name) {
  // The first letter first: the readers look names up often.
  if (name.empty()) return nullptr;
  for (const TField& f : Table())
    if (f.Name[0] == name.front() && name == f.Name) return &f;
  return nullptr;
}

const TField* FindFieldIgnoringCase(std::string_view name) {
  for (const TField& f : Table())
    if (SameIgnoringCase(f.Name, name)) return &f;
  return nullptr;
}

int IndexOf(const TField& f) { return static_cast<int>(&f - Table().data()); }

const char* UnreadReason(const TField& f, uint32_t calc) {
  for (const TUnread& u : kUnread)
    if ((u.Calcs & calc) != 0 && std::strcmp(u.Name, f.Name) == 0) return u.Why;
  return nullptr;
}

uint32_t ReadBy(const TField& f) {
  uint32_t read = 0;
  for (uint32_t bit = 1; bit <= kUserCoils; bit <<= 1)
    if (UnreadReason(f, bit) == nullptr) read |= bit;
  return read;
}

std::string NotAnOptionOf(const TField& f, std::string_view command) {
  const uint32_t read = ReadBy(f);
  std::vector<std::string> calcs;
  if ((read & kDesign) != 0) calcs.emplace_back("design");
  if ((read & kVerify) != 0) calcs.emplace_back("verify");
  if ((read & kUser) != 0) calcs.emplace_back("user");
  std::string list;
  for (std::size_t i = 0; i < calcs.size(); ++i)
    list += (i == 0 ? "" : i + 1 == calcs.size() ? " and " : ", ") + calcs[i];
  std::string text = calcs.empty() ? std::string("a field of the record no calculation reads")
                                   : "an input of " + list;
  text += ", not of " + std::string(command);
  if (command == "size" && f.SizeTakes != nullptr) return text + "; " + f.SizeTakes;
  return text + " (torsvit " + std::string(command) + " --help lists its options)";
}

std::vector<std::string> TextChoices(const TField& f) {
  std::vector<std::string> out;
  if (std::strcmp(f.Name, "Winding") == 0) return {"left", "right"};
  if (std::strcmp(f.Name, "Method") == 0) return {"en13906", "shigley"};
  if (std::strcmp(f.Name, "Load") == 0) return {"closing", "opening"};
  if (std::strcmp(f.Name, "Mat_Spring") == 0)
    for (const TType2Material& m : Type2Materials()) out.push_back(Cp1251ToUtf8(m.Name1251));
  return out;
}

std::vector<const TField*> CalcInputs(uint32_t calc) {
  std::vector<const TField*> out;
  for (const TRequired& r : kRequired)
    if (r.Calc == calc)
      for (const char* name : r.Names)
        if (name != nullptr) out.push_back(FindField(name));
  return out;
}

std::vector<const TField*> StrengthInputs(bool ownStrength) {
  if (ownStrength) return {FindField("InpTau")};
  return {FindField("Klass_Spring"), FindField("Typ_Spring")};
}

namespace {

std::vector<const TField*> WorkRequiredInputs(uint32_t calc, bool ownStrength) {
  std::vector<const TField*> out = CalcInputs(calc);
  if (out.empty()) return out;
  for (const TField* f : StrengthInputs(ownStrength)) out.push_back(f);
  return out;
}

// The calculation's bit as an index 0 to 4, or -1 for none or several.
int CalcIndex(uint32_t calc) {
  for (int i = 0; i < 5; ++i)
    if (calc == (uint32_t{1} << i)) return i;
  return -1;
}

}  // namespace

const std::vector<const TField*>& RequiredInputs(uint32_t calc, bool ownStrength) {
  // Every record a batch checks asks for these: worked out once for each
  // calculation and strength rule, not looked up by name each time.
  static const auto lists = [] {
    std::array<std::vector<const TField*>, 2 * 6> all;
    for (int i = 0; i < 6; ++i)
      for (int own = 0; own < 2; ++own)
        all[static_cast<std::size_t>(i * 2 + own)] =
            WorkRequiredInputs(i < 5 ? uint32_t{1} << i : 0, own == 1);
    return all;
  }();
  const int i = CalcIndex(calc);
  return lists[static_cast<std::size_t>((i < 0 ? 5 : i) * 2 + (ownStrength ? 1 : 0))];
}

std::span<const TUnreadField> UnreadFields(uint32_t calc) {
  // The typed inputs a task finishing is asked about: the few its
  // calculation leaves unread, in the table's order, each name made once.
  static const auto lists = [] {
    std::array<std::vector<TUnreadField>, 5> all;
    for (int i = 0; i < 5; ++i)
      for (std::size_t at = 0; at < Fields().size(); ++at)
        if (const char* why = UnreadReason(Fields()[at], uint32_t{1} << i))
          all[static_cast<std::size_t>(i)].push_back({&Fields()[at], at, Fields()[at].Name, why});
    return all;
  }();
  const int i = CalcIndex(calc);
  if (i < 0) return {};
  return lists[static_cast<std::size_t>(i)];
}

std::span<const TField> SpringFields() { return kSpring; }

const TField* FindSpringField(std::string_view name) {
  for (const TField& f : kSpring)
    if (name == f.Name) return &f;
  return nullptr;
}

const TField* FindSpringFieldIgnoringCase(std::string_view name) {
  for (const TField& f : kSpring)
    if (SameIgnoringCase(f.Name, name)) return &f;
  return nullptr;
}

// The records hold their numbers unaligned as far as the compiler knows
// (a field is reached by offset), so every access copies bytes.
namespace {
const unsigned char* At(const void* rec, const TField& f) {
  return static_cast<const unsigned char*>(rec) + f.Offset;
}
unsigned char* At(void* rec, const TField& f) {
  return static_cast<unsigned char*>(rec) + f.Offset;
}
}  // namespace

double GetDouble(const void* rec, const TField& f) {
  double v;
  std::memcpy(&v, At(rec, f), sizeof v);
  return v;
}
int32_t GetInt(const void* rec, const TField& f) {
  int32_t v;
  std::memcpy(&v, At(rec, f), sizeof v);
  return v;
}
bool GetBool(const void* rec, const TField& f) { return *At(rec, f) != 0; }
uint8_t GetByte(const void* rec, const TField& f) { return *At(rec, f); }
const TRecString& GetString(const void* rec, const TField& f) {
  return *reinterpret_cast<const TRecString*>(At(rec, f));
}
void SetDouble(void* rec, const TField& f, double v) { std::memcpy(At(rec, f), &v, sizeof v); }
void SetInt(void* rec, const TField& f, int32_t v) { std::memcpy(At(rec, f), &v, sizeof v); }
void SetByte(void* rec, const TField& f, uint8_t v) { *At(rec, f) = v; }
TRecString& StringAt(void* rec, const TField& f) {
  return *reinterpret_cast<TRecString*>(At(rec, f));
}

const char* CommandName(TCommand c) {
  switch (c) {
    case TCommand::Design: return "design";
    case TCommand::Verify: return "verify";
    case TCommand::User: return "user";
  }
  return "?";
}

std::optional<TCommand> CommandByName(std::string_view name) {
  if (name == "design") return TCommand::Design;
  if (name == "verify") return TCommand::Verify;
  if (name == "user") return TCommand::User;
  return std::nullopt;
}

std::optional<int32_t> ModeByName(std::string_view name) {
  if (name == "wire") return TORSVIT_USER_MODE_WIRE;
  if (name == "pitch") return TORSVIT_USER_MODE_PITCH;
  if (name == "coils") return TORSVIT_USER_MODE_COILS;
  return std::nullopt;
}

const char* ModeName(int32_t mode) {
  switch (mode) {
    case TORSVIT_USER_MODE_WIRE: return "wire";
    case TORSVIT_USER_MODE_PITCH: return "pitch";
    case TORSVIT_USER_MODE_COILS: return "coils";
    default: return "?";
  }
}

uint32_t CalcOf(TCommand c, int32_t mode) {
  switch (c) {
    case TCommand::Design: return kDesign;
    case TCommand::Verify: return kVerify;
    case TCommand::User:
      switch (mode) {
        case TORSVIT_USER_MODE_WIRE: return kUserWire;
        case TORSVIT_USER_MODE_PITCH: return kUserPitch;
        case TORSVIT_USER_MODE_COILS: return kUserCoils;
        default: return 0;
      }
  }
  return 0;
}

}  // namespace torsvit::task

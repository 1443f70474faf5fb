// SPDX-License-Identifier: MIT
#include "io/fields.h"

#include <cctype>
#include <cstring>

namespace torsvit::cli {

namespace {

using K = TKind;

#define IN(name, kind, unit, meaning) \
  { #name, kind, offsetof(TInputRec, name), unit, meaning }
#define CHOICE(name, low, high, meaning) \
  { #name, TKind::Int, offsetof(TInputRec, name), "", meaning, low, high }
#define SP(name, kind, unit, meaning) \
  { #name, kind, offsetof(TSpringRec, name), unit, meaning }

constexpr const char* kMaterialMeaning =
    "material name; for spring type 2 one of \"Проволока Б-2\", \"Проволока Б-2А-П\", "
    "\"51ХФА-Ш\"";
constexpr const char* kFractionMeaning =
    "fraction of a coil the design adds: 1 = 0, 2 = 1/4, 3 = 1/2, 4 = 3/4";

const TField kInput[] = {
    IN(Tau, K::Double, "N/mm²", "stress value of the task, carried into the record"),
    IN(RTau, K::Double, "N/mm²", "stress value of the task, carried into the record"),
    IN(InpTau, K::Double, "N/mm²",
       "own material strength, used instead of the tables when UseInpTau is 1"),
    IN(G, K::Double, "N/mm²", "shear modulus, carried into the record"),
    IN(Ro, K::Double, "kg/m³", "density of the wire, for the mass figure"),
    IN(E, K::Double, "N/mm²", "elastic modulus of the wire"),
    IN(Mu, K::Double, "", "material constant, carried into the record"),
    IN(rGhd, K::Double, "N/mm²", "allowable stress"),
    IN(Ghd, K::Double, "N/mm²", "stress carried in; the calculations report their own"),
    IN(Mat_Spring, K::String, "", kMaterialMeaning),
    IN(typCalc, K::Int, "", "host's kind of calculation, carried into the record"),
    CHOICE(Klass_Spring, 1, 3, "spring class 1..3; with the type it picks the strength rule"),
    CHOICE(Typ_Spring, 1, 4, "spring type 1..4"),
    IN(UseInpTau, K::Bool, "", "1: the strength is InpTau and no strength table is read"),
    IN(Clearance, K::Double, "mm", "gap between neighbouring coils"),
    IN(Dpr1, K::Double, "mm", "wire diameter"),
    IN(D1, K::Double, "mm", "outer diameter of the spring"),
    IN(AngleN, K::Double, "°", "working angle through which the spring turns from M1 to M2"),
    IN(N_Spire, K::Double, "coils", "number of coils"),
    IN(T, K::Double, "mm", "pitch, wire diameter plus clearance"),
    IN(ResursN, K::Double, "cycles",
       "required number of load cycles (service figure of types 1 and 3)"),
    IN(M0, K::Double, "N·mm", "working moment the verification starts from"),
    IN(M1, K::Double, "N·mm", "first working moment"),
    IN(M2, K::Double, "N·mm", "second working moment"),
    IN(M3, K::Double, "N·mm", "limit moment"),
    IN(T0, K::Double, "°", "twist angle at M0, carried into the record"),
    IN(T1, K::Double, "°", "twist angle at M1, carried into the record"),
    IN(T3, K::Double, "°", "twist angle at the limit moment M3"),
    IN(InpMat_Spring, K::String, "",
       "material name as the designer typed it, carried into the record"),
    IN(N_SpireX, K::Double, "coils", "additional coils (design, verification)"),
    IN(N_SpireA, K::Double, "coils", "additional coils (verification)"),
    CHOICE(ScrolBarNs, 1, 4, kFractionMeaning),
};

const TField kSpring[] = {
    SP(Tau, K::Double, "N/mm²", "stress value of the task"),
    SP(RTau, K::Double, "N/mm²", "stress value of the task"),
    SP(InpTau, K::Double, "N/mm²", "material strength the designer entered"),
    SP(G, K::Double, "N/mm²", "shear modulus"),
    SP(Ro, K::Double, "kg/m³", "density of the wire"),
    SP(E, K::Double, "N/mm²", "elastic modulus"),
    SP(Mu, K::Double, "", "material constant"),
    SP(rGhd, K::Double, "N/mm²", "allowable stress the designer gave"),
    SP(Ghd, K::Double, "N/mm²", "allowable stress used, or the stress at M3 (user mode coils)"),
    SP(Coef_Z, K::Double, "N·mm/°", "stiffness of the whole spring"),
    SP(Klass_Spring, K::Int, "", "spring class"),
    SP(Typ_Spring, K::Int, "", "spring type"),
    SP(UserMaterial, K::Int, "", "host's field, written to the parameter file only"),
    SP(typCalc, K::Int, "", "host's kind of calculation"),
    SP(Clearance, K::Double, "mm", "gap between neighbouring coils"),
    SP(T, K::Double, "mm", "pitch"),
    SP(Dpr1, K::Double, "mm", "wire diameter"),
    SP(D1, K::Double, "mm", "outer diameter"),
    SP(AngleN, K::Double, "°", "working angle as given"),
    SP(SpringN, K::Double, "", "service figure, round(ResursN/100000 - 1)"),
    SP(ResursN, K::Double, "cycles", "required number of load cycles"),
    SP(Ho, K::Double, "mm", "length of the spring body in the free state"),
    SP(AngleI, K::Int, "", "host's field, written to the parameter file only"),
    SP(M0, K::Double, "N·mm", "working moment of the verification"),
    SP(M1, K::Double, "N·mm", "first working moment"),
    SP(M2, K::Double, "N·mm", "second working moment"),
    SP(M3, K::Double, "N·mm", "limit moment"),
    SP(T0, K::Double, "°", "twist angle at M0"),
    SP(T1, K::Double, "°", "twist angle at M1"),
    SP(T2, K::Double, "°", "twist angle at M2"),
    SP(T3, K::Double, "°", "twist angle at M3"),
    SP(T2p, K::Double, "°", "working angle between M1 and M2"),
    SP(N_Spire, K::Double, "coils", "number of coils"),
    SP(N_SpireA, K::Double, "coils", "additional coils"),
    SP(N_SpireX, K::Double, "coils", "additional coils"),
    SP(Mass_Spring, K::Double, "",
       "the library's mass figure Lr_Spring·Dpr1·Ro/10⁹; no mass (the true mass is the "
       "EN 13906-3 figure \"mass\", kg)"),
    SP(Lr_Spring, K::Double, "mm",
       "the library's wire length figure (D1-Dpr1)·3.2·N_Spire; not the developed length "
       "(the EN 13906-3 figure \"wire_length\")"),
    SP(C_Spring, K::Double, "N·mm/°", "stiffness of one coil"),
    SP(Mat_Spring, K::String, "", "material name"),
    SP(InpMat_Spring, K::String, "", "material name the designer entered"),
    SP(Other_Material, K::Bool, "", "host's flag, written to the parameter file only"),
    SP(ScrolBarNs, K::Int, "", "fraction of a coil of the design, 1..4"),
};

#undef IN
#undef SP

const unsigned char* At(const void* rec, const TField& f) {
  return static_cast<const unsigned char*>(rec) + f.Offset;
}
unsigned char* At(void* rec, const TField& f) {
  return static_cast<unsigned char*>(rec) + f.Offset;
}

}  // namespace

std::span<const TField> InputFields() { return kInput; }
std::span<const TField> SpringFields() { return kSpring; }

std::span<const char* const> StrengthInputs(bool ownStrength) {
  static constexpr const char* kOwn[] = {"InpTau"};
  static constexpr const char* kRules[] = {"Klass_Spring", "Typ_Spring"};
  if (ownStrength) return kOwn;
  return kRules;
}

const TField* FindField(std::span<const TField> fields, std::string_view name) {
  // The first letter first: the calculations' checks look names up often.
  if (name.empty()) return nullptr;
  for (const TField& f : fields)
    if (f.Name[0] == name.front() && name == f.Name) return &f;
  return nullptr;
}

const TField* FindFieldIgnoringCase(std::span<const TField> fields, std::string_view name) {
  for (const TField& f : fields) {
    const std::string_view n = f.Name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(n[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return &f;
  }
  return nullptr;
}

// The records hold their numbers unaligned as far as the compiler knows
// (a field is reached by offset), so every access copies bytes.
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

}  // namespace torsvit::cli

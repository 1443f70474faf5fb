// SPDX-License-Identifier: MIT
// The rule book of a task: each rule by the refusal it gives, the reason,
// the field and the words, as every door shows them.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "task/rulebook.h"

namespace torsvit::task {
namespace {

// A design task with every required input, to which a case adds or
// takes one thing.
TDraft Design() {
  TDraft d(TCommand::Design);
  for (const auto& [name, value] : {std::pair{"M1", 500.0},
                                    {"M2", 1000.0},
                                    {"AngleN", 90.0},
                                    {"D1", 20.0},
                                    {"rGhd", 1000.0},
                                    {"E", 200000.0},
                                    {"Ro", 7850.0},
                                    {"ScrolBarNs", 3.0},
                                    {"Klass_Spring", 1.0},
                                    {"Typ_Spring", 1.0}})
    EXPECT_FALSE(d.Set(name, TValue::OfNumber(value)));
  return d;
}

TValue FileText(const std::string& t) {
  TValue v;
  v.Form = TValue::TForm::Text;
  v.Text = t;
  v.Shown = "\"" + t + "\"";
  return v;
}

struct TValueCase {
  const char* Field;
  TValue Value;
  const char* Label;
  TReason Reason;
  const char* Text;
};

TEST(TaskValues, EachRuleRefusesWithItsReasonFieldAndWords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TValueCase cases[] = {
      {"D1", TValue::OfTyped("abc"), "--D1", TReason::NotANumber, "--D1: \"abc\" is not a number"},
      {"D1", TValue::OfTyped("3lbf"), "--D1", TReason::NotANumber,
       "--D1: \"3lbf\": D1 takes a length (mm or in), not a force (lbf)"},
      {"M1", TValue::OfTyped("500 N"), "--M1", TReason::NotANumber,
       "--M1: \"500 N\": M1 takes a moment (N·mm or lbf·in), not a force (N)"},
      {"D1", TValue::OfTyped("3xyz"), "--D1", TReason::NotANumber,
       "--D1: \"3xyz\" is not a number: \"xyz\" is no unit torsvit reads; D1 takes a length: "
       "mm, cm, m or in"},
      {"N_Spire", TValue::OfTyped("8mm"), "--N_Spire", TReason::NotANumber,
       "--N_Spire: \"8mm\": N_Spire is a number of coils and takes no unit, not a length (mm); "
       "give the number alone (8)"},
      {"Mu", TValue::OfTyped("2 x"), "--Mu", TReason::NotANumber,
       "--Mu: \"2 x\" is not a number: the value takes no unit; give the number alone (2)"},
      {"D1", TValue::OfTyped("2,5"), "--D1", TReason::NotANumber,
       "--D1: \"2,5\" is not a number (the decimal separator is a point)"},
      {"D1", TValue::OfTyped("1e-400"), "--D1", TReason::TooSmall,
       "--D1: \"1e-400\" is too small for a double (it would read as 0)"},
      {"Rm", TValue::OfTyped("1e400"), "--Rm", TReason::TooLarge,
       "--Rm: \"1e400\" is too large for a double"},
      {"D1", TValue::OfNumber(nan), "", TReason::NotFinite, "D1: not a finite number"},
      {"D1", TValue::OfNumber(-20), "", TReason::Negative, "D1: must not be negative"},
      {"Leg1", TValue::OfTyped("-3"), "--Leg1", TReason::Negative, "--Leg1: must not be negative"},
      {"M1", TValue::OfNumber(-0.5), "", TReason::Negative, "M1: must not be negative"},
      {"D1", FileText("20mm"), "t.json: D1", TReason::NotANumber,
       "t.json: D1: not a number but a text (\"20mm\"): a task file gives the number alone, in "
       "the units its \"units\" key names (mm or in)"},
      {"D1", FileText("20N"), "t.json: D1", TReason::NotANumber,
       "t.json: D1: not a number but a text (\"20N\"): D1 takes a length (mm or in), not a force "
       "(N)"},
      {"Klass_Spring", TValue::OfWhole(4), "", TReason::NotAChoice,
       "Klass_Spring: must be a whole number from 1 to 3, not 4"},
      {"ScrolBarNs", TValue::OfTyped("9"), "--ScrolBarNs", TReason::NotAChoice,
       "--ScrolBarNs: must be a whole number from 1 to 4, not 9"},
      {"Klass_Spring", TValue::OfTyped("1.5"), "--Klass_Spring", TReason::NotWhole,
       "--Klass_Spring: \"1.5\" is not a whole number"},
      {"Typ_Spring", TValue::OfNumber(2.5), "", TReason::NotWhole,
       "Typ_Spring: not a whole number but 2.5"},
      {"typCalc", TValue::OfWhole(int64_t{1} << 40), "", TReason::OutOf32Bits,
       "typCalc: out of range for a 32-bit whole number"},
      {"typCalc", TValue::OfTyped("3e9"), "--typCalc", TReason::OutOf32Bits,
       "--typCalc: out of range for a 32-bit whole number"},
      {"typCalc", TValue::OfTyped("1e400"), "--typCalc", TReason::OutOf32Bits,
       "--typCalc: \"1e400\" is out of range for a 32-bit whole number"},
      {"UseInpTau", TValue::OfWhole(2), "", TReason::NotZeroOrOne,
       "UseInpTau: must be 0 or 1 (or false or true), not 2"},
      {"ShotPeened", TValue::OfTyped("maybe"), "--ShotPeened", TReason::NotZeroOrOne,
       "--ShotPeened: must be 0 or 1, not \"maybe\""},
      {"Mat_Spring", TValue::OfNumber(3), "", TReason::NotAText, "Mat_Spring: not a text but 3"},
      {"Mat_Spring", TValue::OfTyped("\xE6\x97\xA5"), "--Mat_Spring", TReason::TextForm,
       "--Mat_Spring: the character \"\xE6\x97\xA5\" (U+65E5) has no Windows-1251 form"},
      {"InpMat_Spring", TValue::OfTyped(std::string(255, 'a') + "\xD0\xB6"), "--InpMat_Spring",
       TReason::TextTooLong,
       "--InpMat_Spring: 256 bytes in Windows-1251; the record holds at most 255"},
      {"Mat_Spring", TValue::OfTyped(std::string(256, 'a')), "--Mat_Spring", TReason::TextTooLong,
       "--Mat_Spring: 256 bytes in Windows-1251; the record holds at most 255"},
      {"Winding", TValue::OfTyped("up"), "--Winding", TReason::NotAChoice,
       "--Winding: must be \"left\" or \"right\", not \"up\""},
      {"Method", TValue::OfTyped("smi"), "--method", TReason::NotAChoice,
       "--method: must be \"en13906\" or \"shigley\", not \"smi\""},
      {"Method", TValue::OfNumber(1), "", TReason::NotAText,
       "Method: must be \"en13906\" or \"shigley\", not 1"},
      {"Temperature", TValue::OfTyped("-273.16"), "--Temperature", TReason::TooSmall,
       "--Temperature: lies below absolute zero (-273.15 °C)"},
      {"Frequency", TValue::OfTyped("-5"), "--Frequency", TReason::Negative,
       "--Frequency: must not be negative"},
      {"d1", TValue::OfNumber(20), "", TReason::UnknownField,
       "d1: unknown key; did you mean \"D1\"?"},
      {"Dpr", TValue::OfNumber(2), "", TReason::UnknownField,
       "Dpr: unknown key; did you mean \"Dpr1\"?"},
      {"Colour", TValue::OfNumber(2), "", TReason::UnknownField,
       "Colour: unknown key (not a field of the task this command reads)"},
      {"D1", FileText("1e400"), "t.json: D1", TReason::NotANumber,
       "t.json: D1: not a number but a text (\"1e400\")"},
      {"D1", FileText("1e5"), "t.json: D1", TReason::NotANumber,
       "t.json: D1: not a number but a text (\"1e5\")"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDraft d(TCommand::Verify);
    const auto r = d.Set(c.Field, c.Value, c.Label);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Reason, c.Reason);
    EXPECT_EQ(r->Field, c.Field);
    EXPECT_EQ(r->Text, c.Text);
    EXPECT_FALSE(d.Given(c.Field)) << "a refused value is not given";
  }
}

TEST(TaskValues, WhatTheRulesTakeIsStored) {
  TDraft d(TCommand::Verify);
  EXPECT_FALSE(d.Set("D1", TValue::OfTyped("+2e1")));
  EXPECT_FALSE(d.Set("Klass_Spring", TValue::OfTyped("2e0")));
  EXPECT_FALSE(d.Set("UseInpTau", TValue::OfTyped("yes")));
  EXPECT_FALSE(d.Set("Mat_Spring", TValue::OfTyped("Проволока Б-2")));
  EXPECT_FALSE(d.Set("Winding", TValue::OfTyped("left")));
  EXPECT_FALSE(d.Set("Rm", TValue::OfNumber(1760)));
  // 255 letters fill the record string, one byte each in Windows-1251.
  EXPECT_FALSE(d.Set("InpMat_Spring", TValue::OfTyped(std::string(255, 'x'))));
  EXPECT_EQ(d.Record().InpMat_Spring.Length, 255);
  EXPECT_EQ(d.Record().D1, 20);
  EXPECT_EQ(d.Record().Klass_Spring, 2);
  EXPECT_EQ(d.Record().UseInpTau, 1);
  EXPECT_EQ(RecStringUtf8(d.Record().Mat_Spring), "Проволока Б-2");
  EXPECT_EQ(d.Record().Mat_Spring.Length, 13) << "one byte a letter in Windows-1251";
  EXPECT_EQ(d.Keys().Winding, 1);
  EXPECT_EQ(d.Keys().Rm, 1760);
  // A temperature below freezing and absolute zero itself are temperatures.
  EXPECT_FALSE(d.Set("Temperature", TValue::OfTyped("-40")));
  EXPECT_EQ(d.Keys().Temperature, -40);
  EXPECT_FALSE(d.Set("Temperature", TValue::OfNumber(-273.15)));
  EXPECT_FALSE(d.Set("Method", TValue::OfTyped("shigley")));
  EXPECT_EQ(d.Keys().Method, 1);
  EXPECT_TRUE(d.Given("Rm"));
  // The record's text holds 255 bytes, every one of them.
  EXPECT_FALSE(d.Set("Mat_Spring", TValue::OfTyped(std::string(255, 'a'))));
  EXPECT_EQ(d.Record().Mat_Spring.Length, 255);
}

// A number typed with its unit is in that unit whatever the task's units;
// one typed alone, or a file's number, is in the task's units. The inch
// and the pound-force are exact by definition, so the figures are too.
TEST(TaskUnits, NumbersAreReadInTheirUnitOrTheTasks) {
  constexpr double kLbfIn = 4.4482216152605 * 25.4;
  const struct {
    const char* Field;
    TValue Value;
    TUnits Units;
    double Record;
  } cases[] = {
      {"D1", TValue::OfTyped("0.75in"), TUnits::Si, 19.05},
      {"D1", TValue::OfTyped("20mm"), TUnits::Us, 20},
      {"D1", TValue::OfTyped("2 cm"), TUnits::Si, 20},
      {"D1", TValue::OfTyped("0.75"), TUnits::Us, 19.05},
      {"D1", TValue::OfNumber(0.75), TUnits::Us, 19.05},
      {"M1", TValue::OfTyped("3lbf·in"), TUnits::Si, 3 * kLbfIn},
      {"M1", TValue::OfTyped("3 lbfin"), TUnits::Si, 3 * kLbfIn},
      {"M1", TValue::OfTyped("0.5Nm"), TUnits::Us, 500},
      {"rGhd", TValue::OfTyped("1500MPa"), TUnits::Us, 1500},
      {"rGhd", TValue::OfTyped("145038psi"), TUnits::Si, 145038 * 4.4482216152605 / 645.16},
      {"E", TValue::OfTyped("206GPa"), TUnits::Si, 206000},
      {"Ro", TValue::OfTyped("7.85g/cm3"), TUnits::Si, 7850},
      {"AngleN", TValue::OfTyped("90deg"), TUnits::Us, 90},
      {"AngleN", TValue::OfNumber(90), TUnits::Us, 90},
      {"N_Spire", TValue::OfTyped("8"), TUnits::Us, 8},
      {"Leg1", TValue::OfTyped("1in"), TUnits::Si, 25.4},
      {"F1", TValue::OfTyped("3lbf"), TUnits::Si, 3 * 4.4482216152605},
      {"Rm", TValue::OfTyped("250ksi"), TUnits::Si, 250000 * 4.4482216152605 / 645.16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Value.Text);
    TDraft d(TCommand::Verify);
    d.SetUnits(c.Units);
    ASSERT_FALSE(d.Set(c.Field, c.Value));
    const TField* f = FindField(c.Field);
    const TKeys& k = d.Keys();
    const double got = !f->IsKey()         ? GetDouble(&d.Record(), *f)
                       : c.Field[0] == 'L' ? *k.Leg1
                       : c.Field[0] == 'F' ? *k.F1
                                           : *k.Rm;
    EXPECT_NEAR(got, c.Record, 1e-9 * c.Record);
  }
}

// Every kind the fields hold has its two units, and a figure goes there
// and back unchanged.
TEST(TaskUnits, EachQuantityShowsInBothSystemsAndBack) {
  for (const TField& f : Fields()) {
    if (QuantityOf(f.Unit) == nullptr) {
      EXPECT_TRUE(std::string(f.Unit) == "" || std::string(f.Unit) == "coils" ||
                  std::string(f.Unit) == "cycles")
          << f.Name << " has a unit of no quantity: " << f.Unit;
      continue;
    }
    EXPECT_NE(FindUnitSymbol(ShownUnit(f.Unit, TUnits::Us)), nullptr) << f.Name;
    EXPECT_NEAR(RecordValue(ShownValue(123.4, f.Unit, TUnits::Us), f.Unit, TUnits::Us), 123.4,
                1e-12);
  }
  EXPECT_DOUBLE_EQ(ShownValue(25.4, "mm", TUnits::Us), 1);
  EXPECT_DOUBLE_EQ(ShownValue(25.4, "mm", TUnits::Si), 25.4);
  EXPECT_STREQ(ShownUnit("N/mm²", TUnits::Us), "psi");
  // Letter case aside only where it names one unit: "MPA" is MPa.
  ASSERT_NE(FindUnitSymbol("MPA"), nullptr);
  EXPECT_STREQ(FindUnitSymbol("MPA")->Symbol, "MPa");
}

// A slip of the fingers is offered its field; another word is not, though
// it shares letters: "Winder" is three edits from "Winding".
TEST(TaskValues, DidYouMeanOnlyForASlipOfTheFingers) {
  const std::vector<std::string> names = {"Winding", "Clearance"};
  EXPECT_EQ(NearestName("Windig", names), "Winding");
  EXPECT_EQ(NearestName("clearence", names), "Clearance");
  EXPECT_FALSE(NearestName("Winder", names));
}

struct TFinishCase {
  const char* Name;
  TDraft Draft;
  TReason Reason;
  const char* Field;
  const char* Says;  // a part of the text
};

TDraft Without(TDraft d, const char* name) {
  const TField* f = FindField(name);
  TDraft fresh(d.Command(), d.Mode());
  for (const TField& g : InputFields())
    if (d.Given(g.Name) && g.Name != f->Name) {
      TValue v = g.Kind == TKind::Text ? TValue::OfTyped(RecStringUtf8(GetString(&d.Record(), g)))
                 : g.Kind == TKind::Number ? TValue::OfNumber(GetDouble(&d.Record(), g))
                 : g.Kind == TKind::Whole  ? TValue::OfWhole(GetInt(&d.Record(), g))
                                           : TValue::OfWhole(GetByte(&d.Record(), g));
      EXPECT_FALSE(fresh.Set(g.Name, v));
    }
  return fresh;
}

TDraft With(TDraft d, const char* name, TValue v) {
  EXPECT_FALSE(d.Set(name, v));
  return d;
}

TEST(TaskFinish, TheRulesBetweenFieldsRefuseByName) {
  const TFinishCase cases[] = {
      {"one missing", Without(Design(), "D1"), TReason::Missing, "D1",
       "D1: missing required input (outer diameter of the spring, mm); give --D1 or \"D1\" in "
       "the task"},
      {"several missing, the first named", Without(Without(Design(), "M1"), "E"), TReason::Missing,
       "M1", "design: missing required inputs: M1 (first working moment, N·mm); E"},
      {"own strength needs InpTau", With(Design(), "UseInpTau", TValue::OfWhole(1)),
       TReason::Missing, "InpTau", "InpTau: missing required input"},
      {"class 3 with type 1", With(Design(), "Klass_Spring", TValue::OfWhole(3)),
       TReason::NoStrengthRule, "Klass_Spring",
       "Klass_Spring 3 with Typ_Spring 1: the library has no strength for this pair"},
      {"type 2 with a material without a table",
       With(With(Design(), "Typ_Spring", TValue::OfWhole(2)), "Mat_Spring",
            TValue::OfTyped("Stahl")),
       TReason::NoMaterial, "Mat_Spring", "Mat_Spring \"Stahl\": spring type 2 takes"},
      {"type 2 with a name that only begins like one with a table",
       With(With(Design(), "Typ_Spring", TValue::OfWhole(2)), "Mat_Spring",
            TValue::OfTyped("Проволока")),
       TReason::NoMaterial, "Mat_Spring", "Mat_Spring \"Проволока\": spring type 2 takes"},
      {"type 2 with no material", With(Design(), "Typ_Spring", TValue::OfWhole(2)),
       TReason::NoMaterial, "Mat_Spring", "\"Проволока Б-2\", \"Проволока Б-2А-П\", \"51ХФА-Ш\""},
      {"a force and its moment",
       With(With(Design(), "F1", TValue::OfNumber(10)), "Arm", TValue::OfNumber(50)),
       TReason::Conflict, "F1", "F1: the task gives both the moment M1 and its force F1"},
      {"a force without its arm", With(Without(Design(), "M2"), "F2", TValue::OfNumber(10)),
       TReason::Missing, "Arm", "F2: a force needs its lever arm; give Arm (mm)"},
      {"an arm without a force", With(Design(), "Arm", TValue::OfNumber(50)), TReason::Conflict,
       "Arm", "Arm: a lever arm without a force"},
      {"a required figure of 0 is none", With(Design(), "E", TValue::OfNumber(0)), TReason::Missing,
       "E",
       "E: missing required input (elastic modulus of the wire, N/mm²); the record holds 0, and "
       "a required input must be above 0.0001"},
      {"user without a mode", TDraft(TCommand::User), TReason::Command, "mode",
       "mode: missing; give --mode wire, pitch or coils"},
  };
  for (const TFinishCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto done = c.Draft.Finish();
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.refusal().Reason, c.Reason);
    EXPECT_EQ(done.refusal().Field, c.Field);
    EXPECT_NE(done.refusal().Text.find(c.Says), std::string::npos) << done.refusal().Text;
  }
}

TEST(TaskFinish, AForceAtItsArmIsTheMomentAndTheOwnStrengthNeedsNoClass) {
  const auto done =
      With(With(Without(Design(), "M2"), "F2", TValue::OfNumber(40)), "Arm", TValue::OfNumber(25))
          .Finish();
  ASSERT_TRUE(done.ok()) << done.refusal().Text;
  EXPECT_EQ(done.value().Input.M2, 1000);
  EXPECT_EQ(done.value().Given.count("M2"), 1u);
  const auto own = With(With(Without(Without(Design(), "Klass_Spring"), "Typ_Spring"), "UseInpTau",
                             TValue::OfWhole(1)),
                        "InpTau", TValue::OfNumber(1800))
                       .Finish();
  EXPECT_TRUE(own.ok()) << own.refusal().Text;
}

// An input is unread only when neither the calculation nor the EN 13906-3
// check of its answer reads it.
TEST(TaskUnread, WarningsNameOnlyWhatNothingReads) {
  const auto warned = [](TCommand c, int32_t mode, const char* name) {
    TDraft d(c, mode);
    for (const TField* f : RequiredInputs(CalcOf(c, mode), false))
      EXPECT_FALSE(d.Set(f->Name, TValue::OfNumber(f->IsChoice() ? f->Low : 10)));
    EXPECT_FALSE(d.Set(name, TValue::OfNumber(5)));
    const auto done = d.Finish();
    EXPECT_TRUE(done.ok()) << done.refusal().Text;
    for (const TRefusal& w : done.value().Warnings)
      if (w.Field == name) return w.Text;
    return std::string();
  };
  // The verification's fatigue and stress checks take M1 and M2.
  EXPECT_EQ(warned(TCommand::Verify, -1, "M1"), "");
  EXPECT_EQ(warned(TCommand::Verify, -1, "M2"), "");
  EXPECT_EQ(warned(TCommand::Design, -1, "M3"), "");
  EXPECT_EQ(warned(TCommand::Design, -1, "Dpr1"),
            "Dpr1 is ignored by design: design picks the wire from the catalogue");
  EXPECT_EQ(warned(TCommand::Verify, -1, "T1"),
            "T1 is ignored by verify: verify works out the angles");
  EXPECT_EQ(warned(TCommand::User, TORSVIT_USER_MODE_PITCH, "Dpr1"),
            "Dpr1 is ignored by user --mode pitch: mode pitch takes the wire as T - Clearance");
  EXPECT_EQ(warned(TCommand::User, TORSVIT_USER_MODE_COILS, "N_Spire"),
            "N_Spire is ignored by user --mode coils: mode coils works out the coils");
}

TEST(TaskTable, EveryRequiredInputIsReadAndNamedOnce) {
  for (uint32_t calc = kDesign; calc <= kUserCoils; calc <<= 1)
    for (const bool own : {false, true}) {
      const auto required = RequiredInputs(calc, own);
      ASSERT_FALSE(required.empty());
      for (const TField* f : required) {
        SCOPED_TRACE(f->Name);
        EXPECT_EQ(UnreadReason(*f, calc), nullptr) << "required but unread";
        EXPECT_TRUE((f->RequiredBy & calc) != 0 || f->Strength != TStrength::None);
        EXPECT_EQ(std::count(required.begin(), required.end(), f), 1);
      }
    }
  // Each field of the record sits where its name says.
  EXPECT_EQ(FindField("D1")->Offset, static_cast<int32_t>(offsetof(TInputRec, D1)));
  EXPECT_EQ(FindField("ScrolBarNs")->Offset, static_cast<int32_t>(offsetof(TInputRec, ScrolBarNs)));
  EXPECT_EQ(FindSpringField("Mass_Spring")->Offset,
            static_cast<int32_t>(offsetof(TSpringRec, Mass_Spring)));
  EXPECT_EQ(InputFields().size() + KeyFields().size(), Fields().size());
  for (const TField& k : KeyFields()) EXPECT_TRUE(k.IsKey()) << k.Name;
  // Every place of the table filled: names, meanings, and the record's
  // fields in record order.
  int32_t last = -1;
  for (const TField& f : InputFields()) {
    ASSERT_NE(f.Name, nullptr);
    ASSERT_NE(f.Meaning, nullptr) << f.Name;
    EXPECT_GT(f.Offset, last) << f.Name;
    last = f.Offset;
  }
  for (const TField& k : KeyFields()) ASSERT_NE(k.Meaning, nullptr);
  EXPECT_NE(std::string(FindField("Mat_Spring")->Meaning).find("\"51ХФА-Ш\""), std::string::npos);
  EXPECT_EQ(TextChoices(*FindField("Mat_Spring")).size(), 3u);
}

struct TRecordCase {
  const char* Name;
  void (*Change)(TInputRec&);
  TReason Reason;
  const char* Field;
};

TInputRec GoodDesign() { return Design().Finish().value().Input; }

TEST(TaskRecord, ARecordAHostFilledKeepsTheSameRules) {
  const TRecordCase cases[] = {
      {"NaN D1", [](TInputRec& r) { r.D1 = std::nan(""); }, TReason::NotFinite, "D1"},
      {"D1 = -20", [](TInputRec& r) { r.D1 = -20; }, TReason::Negative, "D1"},
      {"infinite carried Tau", [](TInputRec& r) { r.Tau = HUGE_VAL; }, TReason::NotFinite, "Tau"},
      {"E = 0", [](TInputRec& r) { r.E = 0; }, TReason::Missing, "E"},
      {"D1 at 0.0001", [](TInputRec& r) { r.D1 = 0.0001; }, TReason::Missing, "D1"},
      {"ScrolBarNs = 9", [](TInputRec& r) { r.ScrolBarNs = 9; }, TReason::NotAChoice, "ScrolBarNs"},
      {"ScrolBarNs = 5, one past the last", [](TInputRec& r) { r.ScrolBarNs = 5; },
       TReason::NotAChoice, "ScrolBarNs"},
      {"Klass_Spring = 0", [](TInputRec& r) { r.Klass_Spring = 0; }, TReason::Missing,
       "Klass_Spring"},
      {"UseInpTau = 2", [](TInputRec& r) { r.UseInpTau = 2; }, TReason::NotZeroOrOne, "UseInpTau"},
      {"Typ_Spring = -1", [](TInputRec& r) { r.Typ_Spring = -1; }, TReason::NotAChoice,
       "Typ_Spring"},
      {"class 3 type 4", [](TInputRec& r) { r.Klass_Spring = 3, r.Typ_Spring = 4; },
       TReason::NoStrengthRule, "Klass_Spring"},
      {"type 2 without a table", [](TInputRec& r) { r.Typ_Spring = 2; }, TReason::NoMaterial,
       "Mat_Spring"},
  };
  for (const TRecordCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputRec in = GoodDesign();
    c.Change(in);
    const auto r = CheckRecord(in, kDesign);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Reason, c.Reason);
    EXPECT_EQ(r->Field, c.Field);
    EXPECT_EQ(r->Text.rfind(std::string(c.Field) + ": ", 0) == 0 ||
                  r->Text.rfind(std::string(c.Field) + " ", 0) == 0,
              true)
        << r->Text;
  }
  TInputRec in = GoodDesign();
  EXPECT_FALSE(CheckRecord(in, kDesign));
  // M1 above M2 is the design's own answer ("no working range"), as the
  // command gives it: no rule of the task refuses it.
  in.M1 = 2000;
  EXPECT_FALSE(CheckRecord(in, kDesign));
  // No allowable stress is the calculations' own answer too.
  in = GoodDesign();
  in.rGhd = 0;
  EXPECT_FALSE(CheckRecord(in, kDesign));
  in.rGhd = -1;
  EXPECT_EQ(CheckRecord(in, kDesign)->Reason, TReason::Negative);
}

TEST(TaskTable, ACommandWithoutTheOptionSaysWhoTakesIt) {
  EXPECT_EQ(NotAnOptionOf(*FindField("Typ_Spring"), "size"),
            "an input of design, verify and user, not of size; size takes its strength from the "
            "tables named with --materials (spces001 to spces004), or an own tensile strength "
            "with --Rm");
  EXPECT_EQ(
      NotAnOptionOf(*FindField("N_SpireA"), "size").rfind("an input of verify, not of size", 0),
      0u);
  EXPECT_NE(NotAnOptionOf(*FindField("D1"), "load").find("torsvit load --help"), std::string::npos);
  // What size takes instead is said to size alone.
  EXPECT_EQ(NotAnOptionOf(*FindField("Typ_Spring"), "load"),
            "an input of design, verify and user, not of load (torsvit load --help lists its "
            "options)");
}

}  // namespace
}  // namespace torsvit::task

/* SPDX-License-Identifier: MIT */
// The tasks the benchmarks and the system-call counter give the library,
// all for the shipped tables: spring class 2, type 1, so every calculation
// takes its strength from spces001.DBF and the design walks spces000.DBF.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/worked_example.h"
#include "torsvit/torsvit.h"

namespace torsvit::bench {

inline TInputRec Material() {
  TInputRec in{};
  in.E = 200000;
  in.Ro = 7850;
  in.Klass_Spring = 2;
  in.Typ_Spring = 1;
  in.ResursN = 1000000;
  constexpr std::string_view name = "65G";
  in.Mat_Spring.Length = static_cast<uint8_t>(name.size());
  std::memcpy(in.Mat_Spring.Chars, name.data(), name.size());
  return in;
}

// The worked example of the design search: 500 and 1000 N·mm through 90°
// on a 20 mm spring at 1000 N/mm².
inline TInputRec DesignExample() {
  TInputRec in = Material();
  TorsvitWorkedTask(&in);
  return in;
}

// A large spring on thick wire: the walk reaches the thickest catalogue
// wire with the index still above 3, and that wire is offered again until
// 20 candidates are kept, the most a search keeps.
inline TInputRec DesignTwenty() {
  TInputRec in = DesignExample();
  in.M1 = 20000;
  in.M2 = 50000;
  in.AngleN = 20;
  in.D1 = 100;
  in.rGhd = 500;
  return in;
}

// A spring of 2 mm wire on a 20 mm outer diameter, index 9.
inline TInputRec VerifyTask() {
  TInputRec in = Material();
  TorsvitVerifyExample(&in);
  in.M0 = 300;
  return in;
}

inline TInputRec UserWireTask() {
  TInputRec in = Material();
  TorsvitUserWireExample(&in);
  in.M2 = 350;
  return in;
}

inline TInputRec UserPitchTask() {
  TInputRec in = UserWireTask();
  in.Dpr1 = 0;
  in.T = 2.5;
  return in;
}

inline TInputRec UserCoilsTask() {
  TInputRec in = Material();
  in.D1 = 20;
  in.Dpr1 = 2;
  in.Clearance = 0.5;
  in.M3 = 400;
  in.T3 = 120;
  in.M1 = 200;
  in.M2 = 300;
  in.rGhd = 1200;
  return in;
}

// One library call as the benchmarks and the counter make it, and the
// tables it has to read at the least: each of them once.
struct TCallCase {
  const char* Name;
  std::vector<const char*> Tables;
  uint8_t Expected;  // the result code the task gives on the shipped tables
};

inline const std::vector<TCallCase>& CallCases() {
  static const std::vector<TCallCase> cases = {
      {"projekt_example", {"spces000.DBF", "spces001.DBF"}, TORSVIT_PROJEKT_OK},
      {"projekt_twenty", {"spces000.DBF", "spces001.DBF"}, TORSVIT_PROJEKT_OK},
      {"verify", {"spces001.DBF"}, TORSVIT_VERIFY_OK},
      {"user_wire", {"spces001.DBF"}, TORSVIT_USER_OK},
      {"user_pitch", {"spces001.DBF"}, TORSVIT_USER_OK},
      {"user_coils", {"spces001.DBF"}, TORSVIT_USER_OK},
      {"savetmp", {}, 1},
  };
  return cases;
}

// Where a call writes its answer, and the record a save writes.
struct TCallBuffers {
  TSpringRec Rows[TORSVIT_DESIGN_ROWS]{};
  TSpringRec Spring{};
};

// The tasks are made once, as a host holds its records ready; each call
// then only passes its record, as every host must.
struct TTasks {
  TInputRec Example = DesignExample(), Twenty = DesignTwenty(), Verify = VerifyTask(),
            Wire = UserWireTask(), Pitch = UserPitchTask(), Coils = UserCoilsTask();
};
inline const TTasks& Tasks() {
  static const TTasks tasks;
  return tasks;
}

using TCallFunction = uint8_t (*)(TCallBuffers&);

// The named call as a function chosen once, so that choosing it is no part
// of what is timed; null for a name that is no call.
inline TCallFunction CallFunction(std::string_view name) {
  constexpr int32_t size = sizeof(TInputRec);
  if (name == "projekt_example")
    return [](TCallBuffers& b) { return ECTQNPROJEKT(size, Tasks().Example, b.Rows, 0); };
  if (name == "projekt_twenty")
    return [](TCallBuffers& b) { return ECTQNPROJEKT(size, Tasks().Twenty, b.Rows, 0); };
  if (name == "verify")
    return [](TCallBuffers& b) { return ECTQNVERIFY(size, Tasks().Verify, b.Rows); };
  if (name == "user_wire")
    return [](TCallBuffers& b) { return ECTQNUSER(size, Tasks().Wire, 0, b.Rows); };
  if (name == "user_pitch")
    return [](TCallBuffers& b) { return ECTQNUSER(size, Tasks().Pitch, 1, b.Rows); };
  if (name == "user_coils")
    return [](TCallBuffers& b) { return ECTQNUSER(size, Tasks().Coils, 2, b.Rows); };
  if (name == "savetmp")
    return [](TCallBuffers& b) { return ECTQNPSAVETMP(sizeof(TSpringRec), b.Spring, 0); };
  return nullptr;
}

// Makes the named call once through the exported function; 255 for a
// name that is no call.
inline uint8_t MakeCall(std::string_view name, TCallBuffers& b) {
  const TCallFunction call = CallFunction(name);
  return call != nullptr ? call(b) : 255;
}

}  // namespace torsvit::bench

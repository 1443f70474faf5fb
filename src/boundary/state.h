// The working data that the calculations share. The exports own one
// module-level instance; tests and the command line make their own, so no
// run depends on another's leftovers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "torsvit/torsvit.h"

namespace torsvit {

struct TDesignTrace;    // optional observer of the design search (command line)
struct TDbfColumn;      // one field down a table (materials/dbase.h)
struct TCatalogueWalk;  // the wire catalogue as a call walks it (materials/catalogue.h)

// What one call may keep for itself and must forget when it ends: the
// table files it has read (so each is read once per call, and an edited
// table shows in the next call), the numbers it has read from them, and
// the warnings it has shown (so one missing table gives one box, not one
// per trial).
struct TCallScratch {
  std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> Tables;
  // A handful at most: the catalogue's and a strength table's fields.
  std::vector<std::shared_ptr<TDbfColumn>> Columns;
  std::string ColumnsDir;  // the library folder the columns were read from
  std::shared_ptr<TCatalogueWalk> Catalogue;
  std::set<std::string> Shown;
};

struct TLibState {
  TInputRec WorkInput{};
  TSpringRec WorkSpring{};
  TSpringRec SpringVariants[TORSVIT_DESIGN_ROWS]{};
  std::string LibDir;  // UTF-8, with its trailing separator
  int32_t UserMode = 0;
  double LastDiameter = 0;
  int32_t VariantCount = 0;
  int32_t TrialCount = 0;

  TPlatform* Platform = &SystemPlatform();
  TDesignTrace* Trace = nullptr;  // nobody asks: costs one pointer test per trial
  // The design search stops at its first rejected trial, since every later
  // one would repeat it; true makes it walk all 50 (to test that shortcut).
  bool DesignFullWalk = false;
  TCallScratch Scratch;
};

// Starts a call: forgets what the previous call read and showed.
inline void BeginCall(TLibState& s) { s.Scratch = TCallScratch{}; }

}  // namespace torsvit

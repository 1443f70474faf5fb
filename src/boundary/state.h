// The working data that the calculations share. The exports own one
// module-level instance; tests and the command line make their own, so no
// run depends on another's leftovers.
#pragma once

#include <cstdint>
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

// One table file as a call has read it. The bytes stay with the state
// between calls for their room only: the next call reads the file again
// into the same buffer, so that a call allocates nothing for the tables it
// reads once the first calls have made room for them.
struct TCallTable {
  std::string Path;
  std::shared_ptr<std::vector<unsigned char>> Bytes;  // as the file was read this call
  bool Held = false;                                  // the file could be read this call
};

// What one call may keep for itself and must forget when it ends: the
// table files it has read (so each is read once per call, and an edited
// table shows in the next call), the numbers it has read from them, and
// the warnings it has shown (so one missing table gives one box, not one
// per trial). Its containers keep their room from call to call, their
// contents never: the counts say how many of them this call has used.
struct TCallScratch {
  std::vector<TCallTable> Tables;
  std::size_t TableCount = 0;
  // A handful at most: the catalogue's and a strength table's fields.
  std::vector<std::shared_ptr<TDbfColumn>> Columns;
  std::size_t ColumnCount = 0;
  std::string ColumnsDir;  // the library folder the columns were read from
  std::string ColumnPath;  // room for the path of a column's table
  std::shared_ptr<TCatalogueWalk> Catalogue;
  bool CatalogueMade = false;  // Catalogue belongs to this call
  // The strength table's columns last asked for, and the file they are of.
  const char* StrengthFile = nullptr;
  TDbfColumn* StrengthDpr = nullptr;
  TDbfColumn* StrengthRm = nullptr;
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
void BeginCall(TLibState& s);

}  // namespace torsvit

/* SPDX-License-Identifier: MIT */
// The working data that the calculations share. The exports own one
// module-level instance; tests and the command line make their own, so no
// run depends on another's leftovers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "torsvit/torsvit.h"

namespace torsvit {

struct TDesignTrace;  // optional observer of the design search (types/trace.h)
struct TCalcTrace;    // optional observer of verify and user (types/trace.h)

// Room that one module keeps for itself from call to call: what a call
// has read or shown, which the next call must not see. The state holds
// the room; only the module that owns the type inside knows it, makes it
// at its first use (CallCacheOf) and says how its contents are forgotten.
// BeginCall forgets the contents of every module's room, keeping the room.
class TCallCache {
 public:
  TCallCache() = default;
  TCallCache(const TCallCache&) = delete;
  TCallCache& operator=(const TCallCache&) = delete;
  TCallCache(TCallCache&& other) noexcept { *this = std::move(other); }
  TCallCache& operator=(TCallCache&& other) noexcept {
    if (this != &other) {
      Release();
      object_ = std::exchange(other.object_, nullptr);
      forget_ = std::exchange(other.forget_, nullptr);
      destroy_ = std::exchange(other.destroy_, nullptr);
    }
    return *this;
  }
  ~TCallCache() { Release(); }

  // The module's room, made on its first use; T has Forget().
  template <class T>
  T& Of() {
    if (object_ == nullptr) {
      object_ = new T();
      forget_ = [](void* p) { static_cast<T*>(p)->Forget(); };
      destroy_ = [](void* p) { delete static_cast<T*>(p); };
    }
    return *static_cast<T*>(object_);
  }

  void Forget() {
    if (object_ != nullptr) forget_(object_);
  }

 private:
  void Release() {
    if (object_ != nullptr) destroy_(object_);
    object_ = nullptr;
  }
  void* object_ = nullptr;
  void (*forget_)(void*) = nullptr;
  void (*destroy_)(void*) = nullptr;
};

// TEngine::Reset makes each field anew as it is here: a field added here
// is added there too.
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
  TCalcTrace* Tests = nullptr;    // verify and user: one pointer test per call
  // The design search stops at its first rejected trial, since every later
  // one would repeat it; true makes it walk all 50 (to test that shortcut).
  bool DesignFullWalk = false;
  // A host that runs many calls on tables it knows stay as they are (a
  // batch's worker) may keep what the first call read and worked out of
  // the tables for every later call on this state: the rooms of the
  // table, catalogue and strength modules then keep their contents too.
  // The classic exports never set it: for them an edited table shows in
  // the next call, read again. A context sets it and has its tables
  // forgotten (ForgetTables) when their files' stamps show a change.
  bool KeepTables = false;

  // One room per module that keeps something for the length of a call.
  TCallCache DbfCache;        // materials/dbase: table images and columns
  TCallCache CatalogueCache;  // materials/catalogue: the walk up the wires
  TCallCache StrengthCache;   // materials/strength: the columns of the last table
  TCallCache MessageCache;    // messages: the warnings already shown
};

// Starts a call: every module forgets what the previous call read and
// showed; a state that keeps its tables forgets only what was shown.
void BeginCall(TLibState& s);

// Every module forgets what it read and worked out of the tables, keeping
// its room: the next call reads them again, also on a state that keeps
// its tables (one whose host has seen a table change).
void ForgetTables(TLibState& s);

}  // namespace torsvit

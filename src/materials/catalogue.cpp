// SPDX-License-Identifier: MIT
#include "materials/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/absent.h"
#include "core/decimal.h"
#include "materials/dbase.h"
#include "messages/messages.h"

namespace torsvit {

namespace {

// One catalogue step above a diameter, by the size of the computed wire:
// a tenth of a millimetre for thick wire, a thousandth for fine wire.
double Step(double x) { return x >= 10 ? 0.1 : x >= 1 ? 0.01 : 0.001; }

// Decimals a catalogue diameter keeps: the way wire sizes are written.
int DiameterDecimals(double d) { return d >= 10 ? 1 : d >= 1 ? 2 : 3; }

}  // namespace

// The rounding works on the value's decimal expansion to 18 significant
// digits, as the parameter files' fixed formats do: 1.005 read from a table
// is stored as 1.00499999999999989..., which rounds to 1.00. Halves go away
// from zero; a value that rounds to zero carries no sign.
std::string FormatFixed(double x, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  std::string text;
  if (!std::isfinite(x)) {
    // Read back by the walk, never shown: any text that is no number does.
    text = std::isnan(x) ? "NaN" : x < 0 ? "-Inf" : "Inf";
  } else {
    bool zero = false;
    const std::string magnitude = FixedMagnitude(x, decimals, '.', zero);
    if (std::signbit(x) && !zero) text += '-';
    text += magnitude;
  }
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

double TextToNumber(std::string_view text) {
  std::string t(text);
  for (char& c : t)
    if (c == ',') c = '.';
  const std::size_t from = t.find_first_not_of(' ');
  if (from == std::string::npos) return 0;
  return DecimalPrefixValue(std::string_view(t).substr(from));
}

// Once a candidate is stored, the search moves on from it by one step,
// unless the computed wire is already clearly thicker than it.
double CatalogueTarget(double lastDiameter, double x) {
  const double base = lastDiameter != 0 ? lastDiameter : x;
  return x - lastDiameter < kAbsent ? base + Step(x) : base;
}

double OfferedDiameter(double d) {
  const int decimals = DiameterDecimals(d);
  // A diameter written with no more decimals than it keeps, as a table
  // writes them, is its own rounding: if k/10^decimals, with at most 15
  // digits, reads back as d, it is the shortest decimal of d, which the
  // text then holds unchanged. The text is made only for other numbers.
  const double scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
  if (std::fabs(d) < 1e11) {
    const double k = std::nearbyint(d * scale);
    if (k / scale == d) return d == 0 ? 0.0 : d;  // the text of -0 is 0.000
  }
  return TextToNumber(FormatFixed(d, 6, decimals));
}

namespace {
// What the catalogue walk finds the same in every trial of a call: the
// wires it offers for the spring's outer diameter, as it offers them, as
// far as the trials have walked. The walk of an earlier call is made anew
// in its room.
struct TCatalogueWalk {
  bool Made = false;            // the walk belongs to this call
  uint64_t Epoch = 0;           // of the columns it walks (DbfColumnsEpoch)
  TDbfColumn* Wires = nullptr;  // the call's column of the catalogue
  double D1 = 0;                // the outer diameter it was made for
  std::vector<double> Offered;  // the walk's candidates, record 1 on
  bool Ended = false;           // no record after the last in Offered is offered
  bool Rising = true;           // Offered never falls

  void Forget() { Made = false; }
};

// How many records the walk may offer at most: it ends at the last record
// the header counts, and at the first one past the end of the file, which
// reads as blanks like all later ones. Record 1 is always looked at.
std::size_t WalkEnd(const TDbfColumn& wires) {
  return static_cast<std::size_t>(std::max(1, std::min(wires.Count, wires.Held + 1)));
}
}  // namespace

double StandardWireDiameter(TLibState& s, double x) {
  // Every trial of a search walks the catalogue again from its first wire,
  // for the same spring: what the walk has offered is kept for the call,
  // as long as the column it walks is.
  TCatalogueWalk& walk = s.CatalogueCache.Of<TCatalogueWalk>();
  const uint64_t epoch = DbfColumnsEpoch(s);
  if (!walk.Made || walk.Epoch != epoch || !(walk.D1 == s.WorkSpring.D1)) {
    TDbfColumn& column = DbfCallColumn(s, "spces000.DBF", "DPR");
    walk.Made = true;
    walk.Epoch = epoch;
    walk.Wires = &column;
    walk.D1 = s.WorkSpring.D1;
    walk.Offered.clear();
    walk.Ended = false;
    walk.Rising = true;
    walk.Offered.reserve(std::min<std::size_t>(WalkEnd(column), 4096));
  }
  TDbfColumn& wires = *walk.Wires;
  if (!wires.Opened)
    WarningBox(s, ConvertMessageText(MessageText(kMsgCaption)),
               ConvertMessageText(MessageText(kMsgNoCatalogue)), kWarningBoxFlags);
  std::vector<double>& offered = walk.Offered;

  // The walk stops at the first wire that reaches the target, or else on
  // the last one it looked at. Among wires offered before in rising order
  // the first is found by halves; NaN is reached by none.
  const double target = CatalogueTarget(s.LastDiameter, x);
  if (walk.Rising) {
    if (!offered.empty() && offered.back() >= target)
      return *std::lower_bound(offered.begin(), offered.end(), target);
  } else {
    for (const double candidate : offered)
      if (candidate >= target) return candidate;
  }

  // On from where earlier trials stopped: a wire thicker than D1/2.5
  // cannot be wound to this outer diameter, so the walk ends there. Every
  // record may be reached, the last included. Records the header counts
  // beyond the end of the file all read as blanks, so the first of them
  // decides for all the rest: the walk never visits more records than the
  // file holds, whatever the header claims.
  const std::size_t end = WalkEnd(wires);
  while (!walk.Ended) {
    if (offered.size() == end) {
      walk.Ended = true;
      break;
    }
    const double d = DbfColumnNumber(wires, static_cast<int32_t>(offered.size() + 1));
    if (2.5 * d > walk.D1) {
      walk.Ended = true;
      break;
    }
    // A diameter written with no more decimals than a wire of its size
    // keeps is offered as written: that text is also its shortest one.
    const auto at = static_cast<std::size_t>(offered.size());
    const bool asWritten = at < wires.Places.size() && wires.Places[at] >= 0 &&
                           wires.Places[at] <= DiameterDecimals(d) && d != 0;
    const double candidate = asWritten ? d : OfferedDiameter(d);
    if (!offered.empty() && candidate < offered.back()) walk.Rising = false;
    offered.push_back(candidate);
    if (candidate >= target) return candidate;
  }
  // The first wire already too thick: nothing was looked at.
  return offered.empty() ? 0 : offered.back();
}

}  // namespace torsvit

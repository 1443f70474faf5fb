/* SPDX-License-Identifier: MIT */
// The spring in space: the centreline of its wire (the first leg, its
// bend, the body's helix, the second bend and leg) at the free angle and
// at each working point, in the spring's millimetres. The STEP model
// sweeps the wire's circle along these pieces and the browser page draws
// them as a tube: both take the shape from here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine.h"

namespace torsvit::cli {

struct TPoint3 {
  double X = 0, Y = 0, Z = 0;
};

// A piece of the centreline. Line: from A to B. Arc: from A, leaving it
// along the unit direction T, round the centre C by Angle (radians) to B.
// Helix: about the z axis at Radius, from the angle 0 through Turn
// (radians; negative winds left-hand), rising from Z0 by Rise.
struct TPathPiece {
  enum TKind { Line, Arc, Helix } Kind = Line;
  TPoint3 A, B, C, T;
  double Angle = 0;
  double Radius = 0, Turn = 0, Z0 = 0, Rise = 0;
};

// One position of the spring: its name ("free", "M1", ...), the twist of
// the second leg from free (degrees) and the centreline from the first
// leg's load point to the second's.
struct TSpringPose {
  std::string Name;
  double Twist = 0;
  std::vector<TPathPiece> Pieces;
};

struct TSpringModel {
  double Wire = 0;                           // d, mm
  double OuterDiameter = 0, BodyLength = 0;  // free De and L0, mm
  std::vector<TSpringPose> Poses;            // the free spring first
};

// The spring of a verdict: the free pose and one for each working point
// with a twist (M3, the designer's limit, is not a working position).
// The body's axis is z, its first end at z = 0; the coils wind with the
// task's sense (right-hand when it gives none); a closing load winds the
// body up by the twist, an opening one unwinds it. Legs leave the coil
// along its tangent and bend into the end's plane with the task's inner
// bend radius (the wire's diameter when it gives none).
TSpringModel SpringModelOf(const TStandardInput& in, const TStandardResult& r);

// A leg seen along the body's axis, in the end's plane (the model's x
// and y, z dropped), mm: where it leaves the coil, its load point and the
// unit direction from the one to the other. A tangential leg runs on
// along the coil's tangent, so the first points back against the wire's
// travel and the second along it; the angle the wire's direction turns
// through from the first leg to the second is the angle about the axis
// from the first's root to the second's, the coils' fraction of a turn.
struct TLegInPlane {
  double RootX = 0, RootY = 0, TipX = 0, TipY = 0;
  double DirX = 0, DirY = 0;  // the coil's tangent there, as the leg runs
};

// The first and second leg of a pose, as the end view and the browser's
// view along the axis see them; a leg of no length has its tip at its
// root and the direction it would run in.
std::array<TLegInPlane, 2> LegsInEndPlane(const TSpringPose& pose);

// The length of a centreline, mm.
double PathLength(const std::vector<TPathPiece>& pieces);

// Points along the centreline, no two further apart than step (mm) on
// the curved pieces, the ends of each piece included once.
std::vector<TPoint3> SamplePath(const std::vector<TPathPiece>& pieces, double step);

// The model as the browser draws it: the wire, and each pose's name,
// twist and centreline points (x, y, z in turn), mm.
std::string SpringModelJson(const TSpringModel& m);

// Whether this build writes STEP, and if not, the sentence saying so.
std::string StepMissing();

// The free spring as a STEP solid at path: "" when written, else why not.
std::string WriteSpringStep(const TSpringModel& m, const std::string& path);

}  // namespace torsvit::cli

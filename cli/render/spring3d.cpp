// SPDX-License-Identifier: MIT
#include "render/spring3d.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace torsvit::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;

TPoint3 Add(TPoint3 a, TPoint3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TPoint3 Scaled(TPoint3 a, double k) { return {a.X * k, a.Y * k, a.Z * k}; }
double Dot(TPoint3 a, TPoint3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
double Norm(TPoint3 a) { return std::sqrt(Dot(a, a)); }
TPoint3 Unit(TPoint3 a) { return Scaled(a, 1 / Norm(a)); }

bool Usable(double v) { return std::isfinite(v) && v > 0; }

TPoint3 HelixPoint(const TPathPiece& h, double u) {
  const double a = h.Turn * u;
  return {h.Radius * std::cos(a), h.Radius * std::sin(a), h.Z0 + h.Rise * u};
}

// The direction of travel along the helix at u (0 its start, 1 its end).
TPoint3 HelixTangent(const TPathPiece& h, double u) {
  const double a = h.Turn * u;
  return Unit({-h.Radius * std::sin(a) * h.Turn, h.Radius * std::cos(a) * h.Turn, h.Rise});
}

TPoint3 ArcPoint(const TPathPiece& p, double phi) {
  const TPoint3 out = {p.A.X - p.C.X, p.A.Y - p.C.Y, p.A.Z - p.C.Z};
  return Add(p.C, Add(Scaled(out, std::cos(phi)), Scaled(p.T, Norm(out) * std::sin(phi))));
}

// A leg from the coil's end P, where the wire runs along `along` (away
// from the body): a bend of centreline radius rho into the end's plane,
// then straight on to the load point `length` from P along the coil's
// tangent in that plane. The pieces run from P outwards.
std::vector<TPathPiece> Leg(TPoint3 p, TPoint3 along, double length, double rho) {
  std::vector<TPathPiece> out;
  if (!(length > 0)) return out;
  const TPoint3 u = Unit({along.X, along.Y, 0});
  const double bend = std::acos(std::clamp(Dot(along, u), -1.0, 1.0));
  TPoint3 from = p;
  if (bend > 1e-9) {
    // The bend may take no more than half the leg.
    rho = std::min(rho, length / 2 / std::sin(bend));
    const TPoint3 n = Unit(Add(u, Scaled(along, -Dot(u, along))));
    TPathPiece arc;
    arc.Kind = TPathPiece::Arc;
    arc.A = p;
    arc.T = along;
    arc.C = Add(p, Scaled(n, rho));
    arc.Angle = bend;
    arc.B = ArcPoint(arc, bend);
    out.push_back(arc);
    from = arc.B;
  }
  TPathPiece line;
  line.A = from;
  line.B = {p.X + u.X * length, p.Y + u.Y * length, from.Z};
  out.push_back(line);
  return out;
}

// A piece run the other way.
TPathPiece Reversed(const TPathPiece& p) {
  TPathPiece r = p;
  std::swap(r.A, r.B);
  if (p.Kind == TPathPiece::Arc) {
    // Leaving B the arc runs back along its tangent there.
    const TPoint3 out = {p.B.X - p.C.X, p.B.Y - p.C.Y, p.B.Z - p.C.Z};
    const TPoint3 in = {p.A.X - p.C.X, p.A.Y - p.C.Y, p.A.Z - p.C.Z};
    r.T = Unit(Add(in, Scaled(out, -Dot(in, out) / Dot(out, out))));
  }
  return r;
}

TSpringPose Pose(const TStandardInput& in, std::string name, double twist, double meanDiameter,
                 double bodyLength, double coils) {
  TSpringPose pose;
  pose.Name = std::move(name);
  pose.Twist = twist;
  const double d = in.Wire;
  const double hand = in.Winding == TWinding::Left ? -1 : 1;
  const double wound = in.Load == TLoadDirection::Opening ? -1 : 1;
  TPathPiece body;
  body.Kind = TPathPiece::Helix;
  body.Radius = meanDiameter / 2;
  body.Turn = hand * (2 * kPi * coils + wound * twist * kPi / 180);
  body.Z0 = d / 2;
  body.Rise = std::max(0.0, bodyLength - d);
  body.A = HelixPoint(body, 0);
  body.B = HelixPoint(body, 1);
  const auto rho = [&](int i) {
    const double inner = in.LegRadius[i] && *in.LegRadius[i] > 0 ? *in.LegRadius[i] : d;
    return inner + d / 2;
  };
  const std::vector<TPathPiece> first =
      Leg(body.A, Scaled(HelixTangent(body, 0), -1), std::max(0.0, in.Leg1), rho(0));
  for (auto it = first.rbegin(); it != first.rend(); ++it) pose.Pieces.push_back(Reversed(*it));
  pose.Pieces.push_back(body);
  for (const TPathPiece& p : Leg(body.B, HelixTangent(body, 1), std::max(0.0, in.Leg2), rho(1)))
    pose.Pieces.push_back(p);
  return pose;
}

}  // namespace

TSpringModel SpringModelOf(const TStandardInput& in, const TStandardResult& r) {
  TSpringModel m;
  m.Wire = in.Wire;
  m.OuterDiameter = in.OuterDiameter;
  m.BodyLength = r.BodyFree;
  m.Poses.push_back(Pose(in, "free", 0, r.MeanDiameter, r.BodyFree, r.Coils));
  for (const TStandardPoint& p : r.Points) {
    if (p.Name == "M3" || !std::isfinite(p.Angle) || !(p.Angle > 0.01)) continue;
    // The body as the verdict finds it at the twist; its free figures
    // where it gives none.
    const double outer = Usable(p.OuterDiameter) ? p.OuterDiameter : in.OuterDiameter;
    const double length = Usable(p.BodyLength) ? p.BodyLength : r.BodyFree;
    m.Poses.push_back(Pose(in, std::string(p.Name), p.Angle, outer - in.Wire, length, r.Coils));
  }
  return m;
}

std::array<TLegInPlane, 2> LegsInEndPlane(const TSpringPose& pose) {
  std::array<TLegInPlane, 2> legs{};
  const auto body = std::find_if(pose.Pieces.begin(), pose.Pieces.end(),
                                 [](const TPathPiece& p) { return p.Kind == TPathPiece::Helix; });
  if (body == pose.Pieces.end()) return legs;
  // Leg 1 is walked from its load point into the body: it points away
  // from the coil against the wire's travel.
  const TPoint3 t1 = Scaled(HelixTangent(*body, 0), -1), t2 = HelixTangent(*body, 1);
  const TPoint3 tip1 = body == pose.Pieces.begin() ? body->A : pose.Pieces.front().A;
  const TPoint3 tip2 = body + 1 == pose.Pieces.end() ? body->B : pose.Pieces.back().B;
  const auto in = [](TPoint3 root, TPoint3 tip, TPoint3 along) {
    const TPoint3 u = Unit({along.X, along.Y, 0});
    return TLegInPlane{root.X, root.Y, tip.X, tip.Y, u.X, u.Y};
  };
  legs[0] = in(body->A, tip1, t1);
  legs[1] = in(body->B, tip2, t2);
  return legs;
}

double PathLength(const std::vector<TPathPiece>& pieces) {
  double total = 0;
  for (const TPathPiece& p : pieces) {
    switch (p.Kind) {
      case TPathPiece::Line: total += Norm({p.B.X - p.A.X, p.B.Y - p.A.Y, p.B.Z - p.A.Z}); break;
      case TPathPiece::Arc:
        total += p.Angle * Norm({p.A.X - p.C.X, p.A.Y - p.C.Y, p.A.Z - p.C.Z});
        break;
      case TPathPiece::Helix: total += std::hypot(p.Radius * p.Turn, p.Rise); break;
    }
  }
  return total;
}

std::vector<TPoint3> SamplePath(const std::vector<TPathPiece>& pieces, double step) {
  std::vector<TPoint3> out;
  if (pieces.empty()) return out;
  out.push_back(pieces.front().A);
  for (const TPathPiece& p : pieces) {
    const double length = PathLength({p});
    const int parts =
        p.Kind == TPathPiece::Line ? 1 : std::max(2, static_cast<int>(std::ceil(length / step)));
    for (int i = 1; i <= parts; ++i) {
      const double u = static_cast<double>(i) / parts;
      out.push_back(p.Kind == TPathPiece::Line  ? (i == parts ? p.B : p.A)
                    : p.Kind == TPathPiece::Arc ? ArcPoint(p, p.Angle * u)
                                                : HelixPoint(p, u));
    }
  }
  return out;
}

std::string SpringModelJson(const TSpringModel& m) {
  const auto mm = [](double v) { return std::round(v * 1000) / 1000; };
  nlohmann::json poses = nlohmann::json::array();
  // Some thirty points to a coil draw it round; a finer step on a thin
  // wire's tight bends.
  double radius = 0;
  for (const TPathPiece& p : m.Poses.front().Pieces)
    if (p.Kind == TPathPiece::Helix) radius = p.Radius;
  const double step = std::max(m.Wire / 2, 2 * kPi * radius / 32);
  for (const TSpringPose& pose : m.Poses) {
    nlohmann::json points = nlohmann::json::array();
    for (const TPoint3& q : SamplePath(pose.Pieces, step)) {
      points.push_back(mm(q.X));
      points.push_back(mm(q.Y));
      points.push_back(mm(q.Z));
    }
    poses.push_back({{"name", pose.Name}, {"twist", mm(pose.Twist)}, {"points", points}});
  }
  return nlohmann::json{
      {"wire", m.Wire}, {"outer", m.OuterDiameter}, {"body", m.BodyLength}, {"poses", poses}}
      .dump();
}

}  // namespace torsvit::cli

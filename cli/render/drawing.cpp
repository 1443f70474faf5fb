// SPDX-License-Identifier: MIT
#include "render/drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string_view>

#include <torsvit/version.h>

#include "engine.h"
#include "run/explain.h"

namespace torsvit::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kText = 2.5;  // the sheet's lettering, mm (ISO 3098 h = 2.5)

bool Usable(double v) { return std::isfinite(v) && v > 0; }

std::string Fig(double v) { return std::isfinite(v) ? ShortNumber(v, 4) : "-"; }

double Rad(double deg) { return deg * kPi / 180; }

// The sheet's frame after ISO 5457: 20 mm on the binding edge, 10 mm on
// the others.
struct TFrame {
  double Left = 20, Right, Bottom = 10, Top;
};

// The largest of the preferred scales (ISO 5455) that fits.
std::pair<double, std::string> PreferredScale(double fits) {
  static const std::pair<double, const char*> kScales[] = {
      {50, "50:1"}, {20, "20:1"}, {10, "10:1"},  {5, "5:1"},     {2, "2:1"},     {1, "1:1"},
      {0.5, "1:2"}, {0.2, "1:5"}, {0.1, "1:10"}, {0.05, "1:20"}, {0.02, "1:50"}, {0.01, "1:100"}};
  for (const auto& [s, text] : kScales)
    if (s <= fits) return {s, text};
  return {0.01, "1:100"};
}

class TSheet {
 public:
  explicit TSheet(TDrawing& d) : d_(d) {}
  void Line(TLayer l, double x1, double y1, double x2, double y2, bool dashed = false) {
    d_.Lines.push_back({l, x1, y1, x2, y2, dashed});
  }
  void Box(TLayer l, double x1, double y1, double x2, double y2) {
    Line(l, x1, y1, x2, y1);
    Line(l, x2, y1, x2, y2);
    Line(l, x2, y2, x1, y2);
    Line(l, x1, y2, x1, y1);
  }
  void Circle(TLayer l, double x, double y, double r, bool dashed = false) {
    d_.Circles.push_back({l, x, y, r, dashed});
  }
  void Text(double x, double y, const std::string& t, int align = 0, double h = kText) {
    d_.Texts.push_back({TLayer::Text, x, y, h, t, align});
  }
  // A wire strand seen from the side: the outline of a straight piece of
  // wire of width w (paper mm) from a to b.
  void Strand(TLayer l, double ax, double ay, double bx, double by, double w, bool dashed = false) {
    const double len = std::hypot(bx - ax, by - ay);
    if (!(len > 0)) return;
    Wire.push_back({l, ax, ay, bx, by, dashed});
    const double nx = -(by - ay) / len * w / 2, ny = (bx - ax) / len * w / 2;
    Line(l, ax + nx, ay + ny, bx + nx, by + ny, dashed);
    Line(l, ax - nx, ay - ny, bx - nx, by - ny, dashed);
  }
  // Each strand's centre line, for the lettering to keep off the wire
  // where a strand is wider than a text.
  std::vector<TDrawLine> Wire;

 private:
  TDrawing& d_;
};

// Advance widths of DejaVu Sans in ems, by classes of letters, each the
// class's widest (a letter of no class as an em): what the lettering
// covers, never less.
double Ems(const std::string& utf8) {
  static const std::pair<std::string_view, double> kClasses[] = {
      {" .,:;/!|'ijlIJ", 0.34},
      {"ftr-()", 0.41},
      {"\"", 0.5},
      {"sczL", 0.56},
      {"abdeghknopquvxy0123456789FPTYES", 0.64},
      {"AVBRXZCK", 0.70},
      {"w+", 0.84},
      {"GHNDOQU", 0.79},
      {"mMW", 1.0}};
  double w = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more && i + k < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(more) + 1;
    double em = 1.0;
    if (cp < 0x80) {
      for (const auto& [letters, width] : kClasses)
        if (letters.find(static_cast<char>(cp)) != std::string_view::npos) em = width;
      if (em == 1.0 && std::isupper(static_cast<int>(cp)) != 0) em = 0.79;
    } else if (cp == 0xB7) {
      em = 0.34;  // ·
    } else if (cp == 0xB2 || cp == 0xB3) {
      em = 0.41;  // ² ³
    } else if (cp == 0xB0) {
      em = 0.5;  // °
    } else if (cp == 0x3B1 || cp == 0x3BC) {
      em = 0.66;  // α μ
    } else if (cp == 0xD8) {
      em = 0.79;  // Ø
    } else if (cp == 0xB1 || cp == 0x2264 || cp == 0x2265) {
      em = 0.84;  // ± ≤ ≥
    }
    w += em;
  }
  return w;
}

// The lettering as the writers set it: a text of height h at 1.4·h.
constexpr double kFontOfHeight = 1.4;

}  // namespace

TBox TextBox(const TDrawText& t) {
  const double size = t.Height * kFontOfHeight, w = Ems(t.Text) * size;
  const double x0 = t.X - (t.Align == 1 ? w / 2 : t.Align == 2 ? w : 0);
  // DejaVu Sans: ascent 0.76 em (accents and Ø reach it), descent 0.24.
  return {x0, t.Y - 0.24 * size, x0 + w, t.Y + 0.76 * size};
}

bool Crosses(const TDrawLine& l, const TBox& b) {
  // Clipped to the box (Liang and Barsky): any part left crosses it.
  double t0 = 0, t1 = 1;
  const double dx = l.X2 - l.X1, dy = l.Y2 - l.Y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {l.X1 - b.X0, b.X1 - l.X1, l.Y1 - b.Y0, b.Y1 - l.Y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

bool Crosses(const TDrawCircle& c, const TBox& b) {
  const double nx = std::clamp(c.X, b.X0, b.X1) - c.X, ny = std::clamp(c.Y, b.Y0, b.Y1) - c.Y;
  const double fx = std::max(std::abs(b.X0 - c.X), std::abs(b.X1 - c.X));
  const double fy = std::max(std::abs(b.Y0 - c.Y), std::abs(b.Y1 - c.Y));
  return std::hypot(nx, ny) <= c.R && std::hypot(fx, fy) >= c.R;
}

namespace {

// A dimension's text where its kind puts it, and the point of the
// dimension a leader joins it to when it is led out.
struct TLabel {
  TDrawText Text;
  double AnchorX = 0, AnchorY = 0;
};

TLabel OwnLabel(const TDimension& d) {
  TLabel l;
  l.Text.Layer = TLayer::Dimension;
  l.Text.Height = kText;
  l.Text.Text = d.Text;
  const auto at = [&](double x, double y, int align, double ax, double ay) {
    l.Text.X = x;
    l.Text.Y = y;
    l.Text.Align = align;
    l.AnchorX = ax;
    l.AnchorY = ay;
  };
  switch (d.Kind) {
    case TDimKind::Linear:
      if (d.R != 0) {
        const double ox = d.Px - (d.Ax + d.Bx) / 2, oy = d.Py - (d.Ay + d.By) / 2;
        at(d.Px + ox * 0.3, d.Py + oy * 0.3, 1, d.Px, d.Py);
      } else if (d.Vertical) {
        at(d.Px - 1, (d.Ay + d.By) / 2, 2, d.Px, (d.Ay + d.By) / 2);
      } else {
        at(d.Px, d.Py + 1, d.Px > d.Bx ? 0 : 1, d.Px, d.Py);
      }
      break;
    case TDimKind::Diameter: {
      const double ux = std::cos(Rad(d.From)), uy = std::sin(Rad(d.From));
      const double ox = d.Ax + ux * (d.R + 8), oy = d.Ay + uy * (d.R + 8);
      at(ox + (ux > 0 ? 7 : -7), oy + 0.5, ux > 0 ? 0 : 2, ox + (ux > 0 ? 6 : -6), oy);
      break;
    }
    case TDimKind::Angular: {
      const double mid = Rad(std::isfinite(d.LabelAngle) ? d.LabelAngle : (d.From + d.To) / 2);
      at(d.Ax + (d.R + 2) * std::cos(mid), d.Ay + (d.R + 2) * std::sin(mid),
         std::cos(mid) >= 0 ? 0 : 2, d.Ax + d.R * std::cos(mid), d.Ay + d.R * std::sin(mid));
      break;
    }
  }
  return l;
}

bool Overlap(const TBox& a, const TBox& b) {
  return a.X0 < b.X1 && b.X0 < a.X1 && a.Y0 < b.Y1 && b.Y0 < a.Y1;
}

TBox Grown(TBox b, double by) { return {b.X0 - by, b.Y0 - by, b.X1 + by, b.Y1 + by}; }

// What the lettering of the views keeps off: the wire and the other
// texts above all, the thin lines where it can.
struct TCrowd {
  std::vector<TDrawLine> Hard, Soft;
  std::vector<TDrawCircle> Circles;
  std::vector<TBox> Taken, Areas;  // texts placed; the body, the blocks
  TBox Inside;                     // the frame, where a text must stay
};

// How badly a text's box crowds the sheet: a hard clash counts far more
// than crossing a thin line; 0 is free.
int Clashes(const TCrowd& c, const TBox& box, const std::vector<TDrawLine>& own) {
  const TBox b = Grown(box, 0.4);
  int n = 0;
  if (box.X0 < c.Inside.X0 || box.X1 > c.Inside.X1 || box.Y0 < c.Inside.Y0 || box.Y1 > c.Inside.Y1)
    n += 1000;
  for (const TBox& t : c.Taken) n += Overlap(b, t) ? 1000 : 0;
  for (const TBox& a : c.Areas) n += Overlap(b, a) ? 1000 : 0;
  for (const TDrawLine& l : c.Hard) n += Crosses(l, b) ? 1000 : 0;
  for (const TDrawCircle& k : c.Circles) n += Crosses(k, b) ? 1000 : 0;
  for (const TDrawLine& l : c.Soft) n += Crosses(l, b) ? 10 : 0;
  for (const TDrawLine& l : own) n += Crosses(l, b) ? 3 : 0;
  return n;
}

// Each dimension's text where its kind puts it, unless that crowds the
// wire, another text or a line: then at the nearest free place around
// it (rings 1.5 mm apart, sixteen directions each), led out.
void PlaceLabels(TDrawing& d, TCrowd crowd) {
  for (const TDrawText& t : d.Texts) crowd.Taken.push_back(TextBox(t));
  std::vector<std::vector<TDrawLine>> strokes(d.Dimensions.size());
  for (std::size_t i = 0; i < d.Dimensions.size(); ++i) {
    std::vector<TDrawText> unused;
    DimensionStrokes(d.Dimensions[i], strokes[i], unused);
  }
  for (std::size_t i = 0; i < d.Dimensions.size(); ++i) {
    TDimension& m = d.Dimensions[i];
    TCrowd c = crowd;
    for (std::size_t j = 0; j < strokes.size(); ++j)
      if (j != i) c.Soft.insert(c.Soft.end(), strokes[j].begin(), strokes[j].end());
    const TLabel own = OwnLabel(m);
    TDrawText best = own.Text;
    int bestCost = Clashes(c, TextBox(best), strokes[i]);
    for (int ring = 1; ring <= 30 && bestCost > 0; ++ring) {
      for (int k = 0; k < 16; ++k) {
        TDrawText t = own.Text;
        t.X += 1.5 * ring * std::cos(k * kPi / 8);
        t.Y += 1.5 * ring * std::sin(k * kPi / 8);
        // Far from its place a text is worth moving only for a clash.
        const int cost = Clashes(c, TextBox(t), strokes[i]) + ring / 4;
        if (cost < bestCost) {
          bestCost = cost;
          best = t;
        }
      }
      // The nearest ring without a clash wins.
      if (bestCost < 3) break;
    }
    if (best.X != own.Text.X || best.Y != own.Text.Y) {
      m.LabelX = best.X;
      m.LabelY = best.Y;
      strokes[i].clear();
      std::vector<TDrawText> unused;
      DimensionStrokes(m, strokes[i], unused);
    }
    crowd.Taken.push_back(TextBox(best));
  }
}

}  // namespace

const char* LayerName(TLayer l) {
  switch (l) {
    case TLayer::Outline: return "outline";
    case TLayer::Centre: return "centre lines";
    case TLayer::Dimension: return "dimensions";
    case TLayer::Text: return "text";
  }
  return "outline";
}

std::string DrawingProblem(const TStandardInput& in, const TStandardResult& r) {
  if (!Usable(in.Wire) || !Usable(in.OuterDiameter) || !Usable(r.MeanDiameter))
    return "the spring has no wire and outer diameter to draw";
  if (!Usable(r.Coils) || !Usable(r.BodyFree))
    return "the spring's coils are not known (give N_Spire, or M3 with T3)";
  if (r.Coils > 500) return "a body of more than 500 coils is not drawn coil by coil";
  return {};
}

namespace {

// The body's turn in a pose, radians: positive winds anticlockwise seen
// from the second end, as the end view looks.
double BodyTurn(const TSpringPose& pose) {
  for (const TPathPiece& p : pose.Pieces)
    if (p.Kind == TPathPiece::Helix) return p.Turn;
  return 0;
}

double Degrees(double x, double y) { return std::atan2(y, x) * 180 / kPi; }

// The end view looks along the axis from the second end, so it sees the
// model's end plane as it is; it is only turned so that the free first
// leg stands up. Every leg it draws is the model's, that the two views
// cannot disagree.
std::vector<TEndLeg> EndLegsOf(const TSpringModel& m) {
  std::vector<TEndLeg> out;
  if (m.Poses.empty()) return out;
  const TLegInPlane first = LegsInEndPlane(m.Poses.front())[0];
  const double turn = kPi / 2 - std::atan2(first.DirY, first.DirX);
  const double c = std::cos(turn), s = std::sin(turn);
  const auto add = [&](const std::string& pose, int leg, const TLegInPlane& g) {
    out.push_back({pose, leg, c * g.RootX - s * g.RootY, s * g.RootX + c * g.RootY,
                   c * g.TipX - s * g.TipY, s * g.TipX + c * g.TipY});
  };
  for (std::size_t i = 0; i < m.Poses.size(); ++i) {
    const auto legs = LegsInEndPlane(m.Poses[i]);
    if (i == 0) add(m.Poses[i].Name, 1, legs[0]);
    add(m.Poses[i].Name, 2, legs[1]);
  }
  return out;
}

}  // namespace

TDrawing MakeDrawing(const TStandardInput& in, const TStandardResult& r, const TDrawingInfo& info) {
  // The figures the sheet states, in the units asked for (--units); the
  // sheet itself is drawn in paper millimetres either way.
  const task::TUnits u = info.Units;
  const auto length = [&](double v) { return Fig(task::ShownValue(v, "mm", u)); };
  const auto torque = [&](double v) { return Fig(task::ShownValue(v, "N·mm", u)); };
  const std::string mm = task::ShownUnit("mm", u), nmm = task::ShownUnit("N·mm", u);
  TDrawing d;
  d.Model = SpringModelOf(in, r);
  d.UnitLength = task::RecordValue(1, "mm", u);
  if (info.Paper == TPaper::A3) {
    d.Width = 420;
    d.Height = 297;
  }
  TSheet sheet(d);
  TFrame f;
  f.Right = d.Width - 10;
  f.Top = d.Height - 10;
  sheet.Box(TLayer::Outline, f.Left, f.Bottom, f.Right, f.Top);

  const double wire = in.Wire, De = in.OuterDiameter, L0 = r.BodyFree;
  const double l1 = std::max(0.0, in.Leg1), l2 = std::max(0.0, in.Leg2);
  // The free angle between the legs: the verdict's, from the coils' fraction.
  const double freeAngle = std::isfinite(r.LegAngleOfCoils) ? r.LegAngleOfCoils : 0;
  d.EndLegs = EndLegsOf(d.Model);
  // The free spring's legs: the model always has them, a leg of no
  // length at its root.
  const TEndLeg& leg1 = d.EndLegs.at(0);
  const TEndLeg& leg2 = d.EndLegs.at(1);
  // The way the wire travels round, seen in the end view: +1 anticlockwise.
  const double sense = BodyTurn(d.Model.Poses.front()) < 0 ? -1 : 1;

  // Title block 180 mm wide (ISO 7200) at the lower right, the data block
  // above it on the right, the two views to the left of the data block.
  const double titleTop = f.Bottom + 30, dataLeft = f.Right - 95;
  // Room on the left for the lettering of the leg and diameter dimensions.
  const double viewLeft = f.Left + 32, viewRight = dataLeft - 8;
  const double viewBottom = titleTop + 22, viewTop = f.Top - 16;
  // The views' extents in the spring's millimetres: the side view from
  // the body's first end and the axis, the end view from the axis.
  const double sideLow = std::min({-De / 2, leg1.TipY, leg2.RootY, leg2.TipY});
  const double sideHigh = std::max({De / 2, leg1.TipY, leg2.RootY, leg2.TipY});
  double endLeft = -De / 2, endRight = De / 2, endLow = -De / 2, endHigh = De / 2;
  for (const TEndLeg& g : d.EndLegs) {
    endLeft = std::min({endLeft, g.RootX, g.TipX});
    endRight = std::max({endRight, g.RootX, g.TipX});
    endLow = std::min({endLow, g.RootY, g.TipY});
    endHigh = std::max({endHigh, g.RootY, g.TipY});
  }
  const double low = std::min(sideLow, endLow), high = std::max(sideHigh, endHigh);
  const double gap = 34;  // between the views, for the dimensions
  const double fits = std::min((viewRight - viewLeft - gap - 12) / (L0 + endRight - endLeft),
                               (viewTop - viewBottom) / (high - low));
  const auto [scale, scaleText] = PreferredScale(fits);
  d.Scale = scale;
  d.ScaleText = scaleText;
  const double s = scale;

  // ---- Side view: axis across the page ----
  const double x0 = viewLeft;
  const double yc = viewBottom + ((viewTop - viewBottom) - (high - low) * s) / 2 - low * s;
  const double top = yc + De / 2 * s, bottom = yc - De / 2 * s;
  const double xL = x0 + L0 * s;
  sheet.Line(TLayer::Centre, x0 - 4, yc, xL + 4, yc);
  sheet.Line(TLayer::Outline, x0, top, xL, top);
  sheet.Line(TLayer::Outline, x0, bottom, xL, bottom);
  // Each turn: the strand in front, leaning as the winding sense makes it
  // ("\" for a right-hand coil seen with its axis across the page).
  const double pitch = r.Coils > 0 ? (L0 - wire) / r.Coils : 0;
  const int turns = static_cast<int>(std::ceil(r.Coils));
  const bool left = in.Winding == TWinding::Left;
  for (int i = 0; i < turns; ++i) {
    const double xa = x0 + (wire / 2 + i * pitch) * s;
    const double xb = std::min(xa + pitch * s / 2, xL - wire / 2 * s);
    if (left)
      sheet.Strand(TLayer::Outline, xa, bottom + wire / 2 * s, xb, top - wire / 2 * s, wire * s);
    else
      sheet.Strand(TLayer::Outline, xa, top - wire / 2 * s, xb, bottom + wire / 2 * s, wire * s);
  }
  sheet.Line(TLayer::Outline, x0, bottom, x0, top);
  sheet.Line(TLayer::Outline, xL, bottom, xL, top);
  // The legs as the side view sees them: at the heights the end view
  // gives them, the first straight up from the axis.
  const double legX1 = x0 + wire / 2 * s, legX2 = xL - wire / 2 * s;
  if (l1 > 0)
    sheet.Strand(TLayer::Outline, legX1, yc + leg1.RootY * s, legX1, yc + leg1.TipY * s, wire * s);
  if (l2 > 0)
    sheet.Strand(TLayer::Outline, legX2, yc + leg2.RootY * s, legX2, yc + leg2.TipY * s, wire * s);
  if (in.Arbor && Usable(*in.Arbor)) {
    const double a = *in.Arbor / 2 * s;
    sheet.Line(TLayer::Centre, x0 - 3, yc + a, xL + 3, yc + a, true);
    sheet.Line(TLayer::Centre, x0 - 3, yc - a, xL + 3, yc - a, true);
  }

  // The side view's straight dimensions, a row each: from A to B, the
  // dimension line through P.
  const auto linear = [&](const char* name, double value, std::string text, bool vertical,
                          double ax, double ay, double bx, double by, double px, double py) {
    TDimension m;
    m.Name = name;
    m.Value = value;
    m.Text = std::move(text);
    m.Vertical = vertical;
    m.Ax = ax;
    m.Ay = ay;
    m.Bx = bx;
    m.By = by;
    m.Px = px;
    m.Py = py;
    d.Dimensions.push_back(std::move(m));
  };
  linear("L0", L0, length(L0), false, x0, bottom, xL, bottom, (x0 + xL) / 2, bottom - 10);
  linear("De", De, "Ø" + length(De), true, x0, bottom, x0, top, x0 - 10, yc);
  linear("d", wire, "d " + length(wire), false, xL - wire * s, top, xL, top, xL + 6, top + 6);
  if (l1 > 0)
    linear("l1", l1, "l1 " + length(l1), true, legX1, yc, legX1, yc + l1 * s, x0 - 18,
           yc + l1 * s / 2);
  if (l2 > 0) {
    TDimension leg;
    leg.Name = "l2";
    leg.Value = l2;
    leg.Text = "l2 " + length(l2);
    // The second leg stands at an angle: its length is measured along
    // it in the end view, where it is placed below.
    d.Dimensions.push_back(leg);
  }
  // Below the view, and below a leg that hangs down.
  sheet.Text(x0, std::min(bottom - 20, yc + sideLow * s - 8),
             in.Winding == TWinding::Unknown
                 ? std::string("winding sense not given")
                 : std::string(WindingName(in.Winding)) + "-hand wound");

  // ---- End view: looking along the axis from the second leg's end ----
  const double cX = xL + gap - endLeft * s, cY = yc;
  sheet.Line(TLayer::Centre, cX - (De / 2 + 3) * s - 2, cY, cX + (De / 2 + 3) * s + 2, cY);
  sheet.Line(TLayer::Centre, cX, cY - (De / 2 + 3) * s - 2, cX, cY + (De / 2 + 3) * s + 2);
  sheet.Circle(TLayer::Outline, cX, cY, De / 2 * s);
  sheet.Circle(TLayer::Outline, cX, cY, (De / 2 - wire) * s);
  if (in.Arbor && Usable(*in.Arbor)) sheet.Circle(TLayer::Centre, cX, cY, *in.Arbor / 2 * s, true);
  const auto drawn = [&](const TEndLeg& g, bool dashed) {
    sheet.Strand(dashed ? TLayer::Centre : TLayer::Outline, cX + g.RootX * s, cY + g.RootY * s,
                 cX + g.TipX * s, cY + g.TipY * s, wire * s, dashed);
  };
  if (l1 > 0) drawn(leg1, false);
  if (l2 > 0) {
    drawn(leg2, false);
    TDimension& leg = d.Dimensions.back();
    leg.Ax = cX + leg2.RootX * s;
    leg.Ay = cY + leg2.RootY * s;
    leg.Bx = cX + leg2.TipX * s;
    leg.By = cY + leg2.TipY * s;
    const double ux = (leg2.TipX - leg2.RootX) / l2, uy = (leg2.TipY - leg2.RootY) / l2;
    // Measured along the leg (R names its direction), the line standing
    // off it on the side away from the coil.
    leg.R = Degrees(ux, uy);
    const double side = (uy * leg2.RootX - ux * leg2.RootY) > 0 ? 1 : -1;
    leg.Px = (leg.Ax + leg.Bx) / 2 + side * uy * 6;
    leg.Py = (leg.Ay + leg.By) / 2 - side * ux * 6;
  }
  // The legs' angles are taken about the axis, from where each leaves the
  // coil: for tangential legs the angle the wire turns through between
  // them. The rays from the centre to the free legs' roots carry them.
  const double root1 = Degrees(leg1.RootX, leg1.RootY), root2 = Degrees(leg2.RootX, leg2.RootY);
  const std::size_t arcs = d.EndLegs.size() - 2;
  const double ray = De / 2 * s + 13 + 6 * static_cast<double>(arcs);
  sheet.Line(TLayer::Centre, cX, cY, cX + std::cos(Rad(root1)) * ray,
             cY + std::sin(Rad(root1)) * ray);
  sheet.Line(TLayer::Centre, cX, cY, cX + std::cos(Rad(root2)) * ray,
             cY + std::sin(Rad(root2)) * ray);
  TDimension inner;
  inner.Kind = TDimKind::Diameter;
  inner.Name = "Di";
  inner.Value = r.InnerFree;
  inner.Text = "Di Ø" + length(r.InnerFree);
  inner.Ax = cX;
  inner.Ay = cY;
  inner.R = r.InnerFree / 2 * s;
  inner.From = 200;
  d.Dimensions.push_back(inner);
  if (in.Arbor && Usable(*in.Arbor)) {
    TDimension arbor;
    arbor.Kind = TDimKind::Diameter;
    arbor.Name = "arbor";
    arbor.Value = *in.Arbor;
    arbor.Text = "arbor Ø" + length(*in.Arbor);
    arbor.Ax = cX;
    arbor.Ay = cY;
    arbor.R = *in.Arbor / 2 * s;
    arbor.From = 245;
    d.Dimensions.push_back(arbor);
  }
  // The free angle, from the first leg's root the way the wire travels
  // to the second's, then each working point's leg and its angle from
  // the free position.
  TDimension free;
  free.Kind = TDimKind::Angular;
  free.Name = "free angle";
  free.Value = freeAngle;
  free.Text = Fig(freeAngle) + "°";
  free.Ax = cX;
  free.Ay = cY;
  free.R = De / 2 * s + 5;
  free.From = sense > 0 ? root1 : root1 - freeAngle;
  free.To = free.From + freeAngle;
  if (freeAngle > 0.01) d.Dimensions.push_back(free);
  int k = 0;
  for (std::size_t i = 1; i < d.Model.Poses.size(); ++i) {
    const TSpringPose& pose = d.Model.Poses[i];
    if (l2 <= 0) continue;
    drawn(d.EndLegs.at(i + 1), true);
    // The second leg turns as the body does: on with the wire's travel
    // when the load winds the coils up, back when it opens them.
    const double way = BodyTurn(pose) < BodyTurn(d.Model.Poses.front()) ? -1 : 1;
    // A twist of a turn or more ends where its remainder does: the arc
    // spans the remainder, the text the whole twist.
    const double span = pose.Twist - 360 * std::floor(pose.Twist / 360);
    const std::string number = pose.Name.substr(1);
    TDimension a;
    a.Kind = TDimKind::Angular;
    a.Name = "alpha" + number;
    a.Value = span;
    a.Text = "α" + number + " " + Fig(pose.Twist) + "° at " + pose.Name;
    a.Ax = cX;
    a.Ay = cY;
    a.R = De / 2 * s + 10 + 6 * k++;
    // Lettered at the working leg's end of the arc, so that the angles of
    // neighbouring points stand apart.
    a.LabelAngle = root2 + way * span;
    a.From = root2 + std::min(0.0, way * span);
    a.To = root2 + std::max(0.0, way * span);
    if (span < 0.01) continue;
    d.Dimensions.push_back(a);
  }

  // ---- Data block ----
  const auto add = [&](const std::string& key, const std::string& v) {
    d.Data.emplace_back(key, v);
  };
  add("material", info.Material.empty() ? "not given" : info.Material);
  add("wire diameter d", length(wire) + " " + mm);
  add("outer diameter De", length(De) + " " + mm + " (Di " + length(r.InnerFree) + " " + mm + ")");
  add("arbor",
      in.Arbor ? length(*in.Arbor) + " " + mm + " (Di works on it)" : std::string("not given"));
  add("body coils n", Fig(r.Coils));
  add("free body length L0", length(L0) + " " + mm);
  add("winding sense", in.Winding == TWinding::Unknown ? std::string("not given")
                                                       : std::string(WindingName(in.Winding)));
  add("legs", "tangential, straight");
  add("leg lengths l1, l2", length(l1) + " " + mm + ", " + length(l2) + " " + mm);
  add("free leg angle", Fig(freeAngle) + "°");
  add("rate R", Fig(task::ShownValue(r.Rate, "N·mm/°", u)) + " " + task::ShownUnit("N·mm/°", u));
  for (const TStandardPoint& p : r.Points)
    if (p.Name != "M3")
      add("moment " + std::string(p.Name),
          torque(p.Moment) + " " + nmm + " at " + Fig(p.Angle) + "°");
  add("limit moment",
      (r.Points.size() > 0 && r.Points.back().Name == "M3" ? torque(r.Points.back().Moment)
                                                           : torque(r.LimitMoment)) +
          " " + nmm);
  add("life", info.Cycles > 0 ? Fig(info.Cycles) + " cycles" : std::string("static"));
  add("shot peened", info.ShotPeened ? "yes" : "no");
  add("surface", "not given");
  const TTolerances& t = in.Tolerances;
  add("tolerance grade", t.Any() ? "none; the designer's own:" : "none given");
  if (t.Any()) {
    add("tolerances d, De, n", "±" + length(t.Wire) + " " + mm + ", ±" + length(t.OuterDiameter) +
                                   " " + mm + ", ±" + Fig(t.Coils));
    add("tolerances l, leg angle", "±" + length(t.Leg) + " " + mm + ", ±" + Fig(t.LegAngle) + "°");
  }
  for (const TToleranceBand& b : r.Bands)
    add("band " + b.Name, torque(b.MomentMin) + "…" + torque(b.MomentMax) + " " + nmm + ", " +
                              Fig(b.AngleMin) + "…" + Fig(b.AngleMax) + "°");
  add("verdict", std::string(MethodName(r.Method)) + ": " + VerdictName(r.Verdict));
  const double row = 5.2;
  const double dataTop = std::min(f.Top, titleTop + row * static_cast<double>(d.Data.size() + 1));
  double y = dataTop;
  sheet.Box(TLayer::Outline, dataLeft, titleTop, f.Right, dataTop);
  sheet.Text(dataLeft + 2, y - row + 1.4, "spring data", 0, 3.0);
  y -= row;
  for (const auto& [key, value] : d.Data) {
    sheet.Line(TLayer::Outline, dataLeft, y, f.Right, y);
    // A row that would not fit on its line is lettered smaller, down to
    // 1.8 mm.
    const double room = f.Right - (dataLeft + 36) - 1;
    const double h = std::max(1.8, std::min(2.2, room / (Ems(value) * kFontOfHeight)));
    sheet.Text(dataLeft + 1.5, y - row + 1.5, key, 0, 2.0);
    sheet.Text(dataLeft + 36, y - row + 1.5, value, 0, h);
    y -= row;
  }
  sheet.Line(TLayer::Outline, dataLeft + 34.5, titleTop, dataLeft + 34.5, dataTop - row);

  // ---- Title block ----
  const double titleLeft = f.Right - 180;
  sheet.Box(TLayer::Outline, titleLeft, f.Bottom, f.Right, titleTop);
  sheet.Line(TLayer::Outline, titleLeft, f.Bottom + 15, f.Right, f.Bottom + 15);
  sheet.Line(TLayer::Outline, titleLeft + 110, f.Bottom, titleLeft + 110, titleTop);
  sheet.Text(titleLeft + 2, f.Bottom + 20, info.Name, 0, 5);
  sheet.Text(titleLeft + 112, f.Bottom + 24,
             "drawing no. " + (info.Number.empty() ? std::string("-") : info.Number), 0, 3);
  // The sheet says which units its figures are in where a reader looks
  // for the scale.
  sheet.Text(titleLeft + 112, f.Bottom + 17.5,
             "scale " + d.ScaleText + (u == task::TUnits::Si ? ", mm" : ", dimensions in inches"),
             0, 3);
  sheet.Text(titleLeft + 2, f.Bottom + 9, "date " + info.Date, 0, 3);
  sheet.Text(titleLeft + 2, f.Bottom + 3.5,
             std::string("made with torsvit ") + TORSVIT_VERSION + "; drawn after ISO 2162", 0,
             2.5);
  sheet.Text(titleLeft + 112, f.Bottom + 9, info.Paper == TPaper::A3 ? "A3" : "A4", 0, 3);

  // ---- The dimensions' lettering, clear of the wire and of each other ----
  TCrowd crowd;
  for (const TDrawLine& l : d.Lines)
    (l.Layer == TLayer::Outline || l.Dashed ? crowd.Hard : crowd.Soft).push_back(l);
  crowd.Hard.insert(crowd.Hard.end(), sheet.Wire.begin(), sheet.Wire.end());
  crowd.Circles = d.Circles;
  const double ro = De / 2 * s;
  crowd.Areas = {{x0, bottom, xL, top},
                 {cX - ro, cY - ro, cX + ro, cY + ro},
                 {dataLeft, titleTop, f.Right, dataTop},
                 {titleLeft, f.Bottom, f.Right, titleTop}};
  crowd.Inside = {f.Left + 1, f.Bottom + 1, f.Right - 1, f.Top - 1};
  PlaceLabels(d, std::move(crowd));
  return d;
}

TDrawText DimensionText(const TDimension& d) {
  TDrawText t = OwnLabel(d).Text;
  if (std::isfinite(d.LabelX) && std::isfinite(d.LabelY)) {
    t.X = d.LabelX;
    t.Y = d.LabelY;
  }
  return t;
}

void DimensionStrokes(const TDimension& d, std::vector<TDrawLine>& lines,
                      std::vector<TDrawText>& texts) {
  const auto line = [&](double x1, double y1, double x2, double y2) {
    lines.push_back({TLayer::Dimension, x1, y1, x2, y2, false});
  };
  // An arrow head at (x, y) pointing along (dx, dy).
  const auto arrow = [&](double x, double y, double dx, double dy) {
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) return;
    dx /= len;
    dy /= len;
    const double a = 2.5, w = 0.8;
    line(x, y, x - dx * a - dy * w, y - dy * a + dx * w);
    line(x, y, x - dx * a + dy * w, y - dy * a - dx * w);
  };
  // The text where its kind puts it, or led out to where it was placed
  // with a leader from the dimension to the text's nearest edge.
  const TLabel own = OwnLabel(d);
  const TDrawText label = DimensionText(d);
  const TBox b = TextBox(label);
  const double ex = std::clamp(own.AnchorX, b.X0, b.X1), ey = std::clamp(own.AnchorY, b.Y0, b.Y1);
  if ((label.X != own.Text.X || label.Y != own.Text.Y) &&
      std::hypot(ex - own.AnchorX, ey - own.AnchorY) > 0.5)
    line(own.AnchorX, own.AnchorY, ex, ey);
  texts.push_back(label);
  switch (d.Kind) {
    case TDimKind::Linear: {
      if (d.R != 0) {
        // Along a direction of its own (a leg at an angle).
        const double ox = d.Px - (d.Ax + d.Bx) / 2, oy = d.Py - (d.Ay + d.By) / 2;
        line(d.Ax, d.Ay, d.Ax + ox * 1.15, d.Ay + oy * 1.15);
        line(d.Bx, d.By, d.Bx + ox * 1.15, d.By + oy * 1.15);
        const double ax = d.Ax + ox, ay = d.Ay + oy, bx = d.Bx + ox, by = d.By + oy;
        line(ax, ay, bx, by);
        arrow(bx, by, bx - ax, by - ay);
        arrow(ax, ay, ax - bx, ay - by);
        break;
      }
      if (d.Vertical) {
        line(d.Ax, d.Ay, d.Px - 1.5, d.Ay);
        line(d.Bx, d.By, d.Px - 1.5, d.By);
        line(d.Px, d.Ay, d.Px, d.By);
        arrow(d.Px, d.By, 0, d.By - d.Ay);
        arrow(d.Px, d.Ay, 0, d.Ay - d.By);
      } else {
        const double ext = d.Py < d.Ay ? -1.5 : 1.5;
        line(d.Ax, d.Ay, d.Ax, d.Py + ext);
        line(d.Bx, d.By, d.Bx, d.Py + ext);
        line(std::min(d.Ax, d.Px), d.Py, std::max(d.Bx, d.Px), d.Py);
        arrow(d.Bx, d.Py, d.Bx - d.Ax, 0);
        arrow(d.Ax, d.Py, d.Ax - d.Bx, 0);
      }
      break;
    }
    case TDimKind::Diameter: {
      const double ux = std::cos(Rad(d.From)), uy = std::sin(Rad(d.From));
      const double x1 = d.Ax + ux * d.R, y1 = d.Ay + uy * d.R;
      const double x2 = d.Ax - ux * d.R, y2 = d.Ay - uy * d.R;
      const double ox = x1 + ux * 8, oy = y1 + uy * 8;
      line(x2, y2, ox, oy);
      arrow(x1, y1, ux, uy);
      arrow(x2, y2, -ux, -uy);
      line(ox, oy, ox + (ux > 0 ? 6 : -6), oy);
      break;
    }
    case TDimKind::Angular: {
      const int steps = std::max(4, static_cast<int>(std::abs(d.To - d.From) / 4));
      for (int i = 0; i < steps; ++i) {
        const double a0 = Rad(d.From + (d.To - d.From) * i / steps);
        const double a1 = Rad(d.From + (d.To - d.From) * (i + 1) / steps);
        line(d.Ax + d.R * std::cos(a0), d.Ay + d.R * std::sin(a0), d.Ax + d.R * std::cos(a1),
             d.Ay + d.R * std::sin(a1));
      }
      const double f = Rad(d.From), t = Rad(d.To);
      arrow(d.Ax + d.R * std::cos(f), d.Ay + d.R * std::sin(f), std::sin(f), -std::cos(f));
      arrow(d.Ax + d.R * std::cos(t), d.Ay + d.R * std::sin(t), -std::sin(t), std::cos(t));
      break;
    }
  }
}

namespace {

std::string Xml(const std::string& t) {
  std::string out;
  for (char c : t) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '\'')
      out += "&apos;";
    else
      out += c;
  }
  return out;
}

std::string U(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(2);
  s << std::fixed << v;
  return s.str();
}

double Stroke(TLayer l) { return l == TLayer::Outline ? 0.35 : 0.18; }

}  // namespace

std::string DrawingSvg(const TDrawing& d) {
  std::vector<TDrawLine> lines = d.Lines;
  std::vector<TDrawText> texts = d.Texts;
  for (const TDimension& dim : d.Dimensions) DimensionStrokes(dim, lines, texts);
  const auto Y = [&](double y) { return d.Height - y; };
  std::ostringstream s;
  s << "<?xml version='1.0' encoding='UTF-8'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='"
    << U(d.Width) << "mm' height='" << U(d.Height) << "mm' viewBox='0 0 " << U(d.Width) << " "
    << U(d.Height) << "'>\n<rect width='100%' height='100%' fill='white'/>\n";
  for (TLayer l : {TLayer::Outline, TLayer::Centre, TLayer::Dimension, TLayer::Text}) {
    s << "<g id='" << Xml(LayerName(l)) << "' stroke='black' stroke-width='" << U(Stroke(l))
      << "' fill='none' stroke-linecap='round'>\n";
    for (const TDrawLine& x : lines)
      if (x.Layer == l)
        s << "<line x1='" << U(x.X1) << "' y1='" << U(Y(x.Y1)) << "' x2='" << U(x.X2) << "' y2='"
          << U(Y(x.Y2)) << "'" << (x.Dashed ? " stroke-dasharray='3 1.5'" : "") << "/>\n";
    for (const TDrawCircle& c : d.Circles)
      if (c.Layer == l)
        s << "<circle cx='" << U(c.X) << "' cy='" << U(Y(c.Y)) << "' r='" << U(c.R) << "'"
          << (c.Dashed ? " stroke-dasharray='3 1.5'" : "") << "/>\n";
    for (const TDrawText& t : texts)
      if (t.Layer == l)
        s << "<text x='" << U(t.X) << "' y='" << U(Y(t.Y)) << "' font-size='" << U(t.Height * 1.4)
          << "' stroke='none' fill='black' font-family='DejaVu Sans, Arial, sans-serif'"
          << (t.Align == 1   ? " text-anchor='middle'"
              : t.Align == 2 ? " text-anchor='end'"
                             : "")
          << ">" << Xml(t.Text) << "</text>\n";
    s << "</g>\n";
  }
  s << "</svg>\n";
  return s.str();
}

std::string DrawingFormatProblem(const std::string& name, const std::string& path) {
  if (!name.empty() && name != "svg" && name != "dxf" && name != "pdf" && name != "step")
    return "--drawing-format: must be svg, dxf, pdf or step, not \"" + name + "\"";
  if (name.empty()) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "svg" && ext != "dxf" && ext != "pdf" && ext != "step" && ext != "stp")
      return "--drawing: \"" + path +
             "\" ends in neither .svg, .dxf, .pdf nor .step; name the format with "
             "--drawing-format";
  }
  const std::string missing = DrawingFormatMissing(DrawingFormatOf(name, path));
  return missing.empty() ? std::string() : "--drawing: " + missing;
}

TDrawingFormat DrawingFormatOf(const std::string& name, const std::string& path) {
  std::string n = name;
  if (n.empty()) {
    const std::size_t dot = path.rfind('.');
    n = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (n == "dxf") return TDrawingFormat::Dxf;
  if (n == "pdf") return TDrawingFormat::Pdf;
  if (n == "step" || n == "stp") return TDrawingFormat::Step;
  return TDrawingFormat::Svg;
}

}  // namespace torsvit::cli

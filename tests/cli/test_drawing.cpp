// SPDX-License-Identifier: MIT
// The drawing's lettering on springs that crowd it: legs shorter than a
// text, working points a few degrees apart, a spring drawn at 10:1 and one
// at 1:2. Boxes are the model's own, as the writers letter them. And the
// end view's legs against the spring's model in space and the data block.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine.h"
#include "render/drawing.h"
#include "render/drawing_of.h"
#include "render/spring3d.h"

namespace torsvit::cli {
namespace {

struct TSpring {
  const char* Name;
  double Wire, De, Coils, Leg1, Leg2;
  double M0, M1, M2;
  TWinding Winding;
  double Arbor;  // 0: none
};

const TSpring kSprings[] = {
    {"short legs, three points", 2, 20, 8.25, 3, 3, 150, 300, 600, TWinding::Right, 12},
    {"three points a quarter turn free", 1.2, 12, 6.25, 20, 25, 40, 100, 220, TWinding::Left, 0},
    {"tiny", 0.3, 2.5, 5.5, 4, 4, 0.5, 1, 2, TWinding::Right, 1.5},
    {"large", 12, 120, 4.5, 150, 150, 1e5, 2e5, 4e5, TWinding::Left, 80},
    {"no legs", 2, 20, 10, 0, 0, 0, 300, 600, TWinding::Unknown, 0},
};

TDrawing Draw(const TSpring& c) {
  TStandardInput in;
  in.Wire = c.Wire;
  in.OuterDiameter = c.De;
  in.Coils = c.Coils;
  in.Leg1 = c.Leg1;
  in.Leg2 = c.Leg2;
  in.E = 206000;
  in.Gap = c.Wire / 4;
  if (c.M0 > 0) in.M[0] = c.M0;
  in.M[1] = c.M1;
  in.M[2] = c.M2;
  in.Winding = c.Winding;
  if (c.Arbor > 0) in.Arbor = c.Arbor;
  in.Tolerances.LegAngle = 3;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_EQ(DrawingProblem(in, r), "");
  TDrawingInfo info;
  info.Date = "2027-01-02";
  info.Material = "EN 10270-1 SH";
  return MakeDrawing(in, r, info);
}

bool Overlap(const TBox& a, const TBox& b) {
  return a.X0 < b.X1 && b.X0 < a.X1 && a.Y0 < b.Y1 && b.Y0 < a.Y1;
}

std::string Where(const TDrawText& t) {
  return "\"" + t.Text + "\" at " + std::to_string(t.X) + ", " + std::to_string(t.Y);
}

TEST(DrawingLettering, NoTextCrowdsAnotherOrTheWire) {
  for (const TSpring& c : kSprings) {
    SCOPED_TRACE(c.Name);
    const TDrawing d = Draw(c);
    std::vector<TDrawText> texts = d.Texts;
    std::vector<TDrawLine> strokes;
    for (const TDimension& m : d.Dimensions) DimensionStrokes(m, strokes, texts);
    ASSERT_GE(d.Dimensions.size(), 4u);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(Overlap(TextBox(texts[i]), TextBox(texts[j])))
            << Where(texts[i]) << " and " << Where(texts[j]);
    // The wire's outline (and the frame's and blocks' lines), the legs at
    // their working angles.
    for (const TDrawText& t : texts) {
      const TBox b = TextBox(t);
      for (const TDrawLine& l : d.Lines) {
        if (l.Layer == TLayer::Outline || l.Dashed) {
          EXPECT_FALSE(Crosses(l, b)) << Where(t) << " crosses the line " << l.X1 << ", " << l.Y1
                                      << " to " << l.X2 << ", " << l.Y2;
        }
      }
      for (const TDrawCircle& k : d.Circles)
        EXPECT_FALSE(Crosses(k, b)) << Where(t) << " crosses the circle at " << k.X << ", " << k.Y;
    }
  }
}

// A text led away from its place keeps a line to its dimension: each
// dimension's text lies within 2.5 mm of one of its own strokes (an
// angle's text stands 2 mm off its arc).
TEST(DrawingLettering, EveryDimensionTextStaysJoinedToItsDimension) {
  int ledOut = 0;
  for (const TSpring& c : kSprings) {
    SCOPED_TRACE(c.Name);
    for (const TDimension& m : Draw(c).Dimensions) {
      std::vector<TDrawLine> lines;
      std::vector<TDrawText> texts;
      DimensionStrokes(m, lines, texts);
      ASSERT_EQ(texts.size(), 1u);
      TBox near = TextBox(texts[0]);
      near = {near.X0 - 2.5, near.Y0 - 2.5, near.X1 + 2.5, near.Y1 + 2.5};
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const TDrawLine& l) {
        return Crosses(l, near);
      })) << Where(texts[0]);
      ledOut += std::isfinite(m.LabelX) ? 1 : 0;
    }
  }
  // These springs crowd the sheet: some texts had to move.
  EXPECT_GT(ledOut, 0);
}

TEST(DrawingLettering, BoxesAndCrossings) {
  const TDrawText t{TLayer::Text, 10, 20, 2.5, "Ø20", 2};
  const TBox b = TextBox(t);
  EXPECT_DOUBLE_EQ(b.X1, 10);  // ending at its point
  EXPECT_LT(b.Y0, 20);
  EXPECT_GT(b.Y1, 20 + 2.5);  // the accent of Ø above the letters' height
  // "Ø20" in DejaVu Sans: 0.79 + 2 × 0.64 em at 3.5 mm, at least.
  EXPECT_GE(b.X1 - b.X0, 2.07 * 3.5);
  const TBox unit{0, 0, 1, 1};
  EXPECT_TRUE(Crosses(TDrawLine{TLayer::Outline, -1, 0.5, 2, 0.5}, unit));
  EXPECT_TRUE(Crosses(TDrawLine{TLayer::Outline, 0.2, 0.2, 0.3, 0.3}, unit));  // inside
  EXPECT_FALSE(Crosses(TDrawLine{TLayer::Outline, -1, 2, 2, 1.5}, unit));
  EXPECT_FALSE(Crosses(TDrawLine{TLayer::Outline, 1.5, -1, 1.5, 2}, unit));
  EXPECT_TRUE(Crosses(TDrawCircle{TLayer::Outline, 0.5, 0.5, 0.6}, unit));
  EXPECT_FALSE(Crosses(TDrawCircle{TLayer::Outline, 0.5, 0.5, 2}, unit));   // all around it
  EXPECT_TRUE(Crosses(TDrawCircle{TLayer::Outline, 0.5, 0.5, 0.2}, unit));  // covered by it
  EXPECT_FALSE(Crosses(TDrawCircle{TLayer::Outline, 3, 3, 1}, unit));
}

// The end view's legs are the 3D model's seen along the axis, and the
// angles between them are the ones the data block states: the free angle
// the wire's direction turns through from the first leg to the second,
// in the winding sense, and each working twist of the second leg, on in
// that sense when the load closes the coils, back when it opens them.
struct TLegCase {
  double Coils;
  TWinding Winding;
  TLoadDirection Load;
};

const TLegCase kLegCases[] = {
    {8, TWinding::Right, TLoadDirection::Closing},
    {8, TWinding::Left, TLoadDirection::Opening},
    {6.25, TWinding::Right, TLoadDirection::Closing},
    {6.25, TWinding::Left, TLoadDirection::Closing},
    {7.5, TWinding::Right, TLoadDirection::Opening},
    {5.75, TWinding::Left, TLoadDirection::Opening},
};

// The signed angle from direction a to b, degrees in (-180, 180].
double Turned(double ax, double ay, double bx, double by) {
  return std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180 / 3.14159265358979323846;
}

// How far apart two angles are, a whole turn counting as none.
double Apart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

double DataFigure(const TDrawing& d, const std::string& key, const std::string& after) {
  for (const auto& [k, v] : d.Data)
    if (k == key) return std::stod(v.substr(v.find(after) + after.size()));
  ADD_FAILURE() << "no " << key << " in the data block";
  return 0;
}

TEST(DrawingLegs, TheEndViewDrawsTheModelsLegsAtTheStatedAngles) {
  for (const TLegCase& c : kLegCases) {
    SCOPED_TRACE(std::to_string(c.Coils) + (c.Winding == TWinding::Left ? " left" : " right") +
                 (c.Load == TLoadDirection::Opening ? " opening" : " closing"));
    TStandardInput in;
    in.Wire = 2;
    in.OuterDiameter = 20;
    in.Coils = c.Coils;
    in.Leg1 = 30;
    in.Leg2 = 40;
    in.E = 206000;
    in.Gap = 0.5;
    in.M[1] = 300;
    in.M[2] = 600;
    in.Winding = c.Winding;
    in.Load = c.Load;
    const TStandardResult r = StandardVerdict(in);
    ASSERT_EQ(DrawingProblem(in, r), "");
    const TDrawing d = MakeDrawing(in, r, TDrawingInfo{});
    const std::vector<TSpringPose>& poses = d.Model.Poses;
    ASSERT_EQ(poses.size(), 3u);
    ASSERT_EQ(d.EndLegs.size(), 4u);

    // The model's legs run straight from the bend to the load point: the
    // first piece walks leg 1 in to the body, the last walks leg 2 out.
    const auto outwards = [](const TPathPiece& p, bool first) {
      return first ? std::pair{p.A.X - p.B.X, p.A.Y - p.B.Y}
                   : std::pair{p.B.X - p.A.X, p.B.Y - p.A.Y};
    };
    const auto [m1x, m1y] = outwards(poses[0].Pieces.front(), true);
    const auto drawn = [&](std::size_t i) {
      const TEndLeg& g = d.EndLegs[i];
      return std::pair{g.TipX - g.RootX, g.TipY - g.RootY};
    };
    const auto [d1x, d1y] = drawn(0);
    EXPECT_NEAR(std::hypot(d1x, d1y), 30, 1e-9);
    // Each drawn second leg stands to the drawn first as the model's to
    // its first: a turn of the whole view, neither mirrored nor flipped.
    for (std::size_t i = 0; i < poses.size(); ++i) {
      const TEndLeg& g = d.EndLegs[i + 1];
      EXPECT_EQ(g.Pose, poses[i].Name);
      EXPECT_EQ(g.Leg, 2);
      const auto [mx, my] = outwards(poses[i].Pieces.back(), false);
      const auto [dx, dy] = drawn(i + 1);
      EXPECT_NEAR(std::hypot(dx, dy), 40, 1e-9);
      EXPECT_NEAR(Apart(Turned(d1x, d1y, dx, dy), Turned(m1x, m1y, mx, my)), 0, 1e-6) << g.Pose;
    }

    // The wire runs anticlockwise round a right-hand body seen from its
    // second end; leg 1 points back against that travel.
    const double sense = c.Winding == TWinding::Left ? -1 : 1;
    const auto [f2x, f2y] = drawn(1);
    const double free = std::fmod(sense * Turned(-d1x, -d1y, f2x, f2y) + 360, 360.0);
    EXPECT_NEAR(Apart(free, DataFigure(d, "free leg angle", "")), 0, 0.01);
    EXPECT_NEAR(Apart(free, 360 * (c.Coils - std::floor(c.Coils))), 0, 1e-6);
    const double way = c.Load == TLoadDirection::Closing ? 1 : -1;
    for (std::size_t i = 1; i < poses.size(); ++i) {
      const auto [wx, wy] = drawn(i + 1);
      const double twist = way * sense * Turned(f2x, f2y, wx, wy);
      EXPECT_NEAR(Apart(twist, DataFigure(d, "moment " + poses[i].Name, " at ")), 0, 0.05)
          << poses[i].Name;
    }

    // The angles' dimensions run between the legs' roots: the free one
    // from the first's to the second's, each working one from the free
    // second leg's to the working one's, lettered at the working end.
    const auto root = [&](std::size_t i) {
      return std::atan2(d.EndLegs[i].RootY, d.EndLegs[i].RootX) * 180 / 3.14159265358979323846;
    };
    const auto dimension = [&](const std::string& name) {
      return std::find_if(d.Dimensions.begin(), d.Dimensions.end(),
                          [&](const TDimension& m) { return m.Name == name; });
    };
    const auto dim = dimension("free angle");
    if (free > 0.01 && free < 359.99) {
      ASSERT_NE(dim, d.Dimensions.end());
      EXPECT_NEAR(dim->To - dim->From, dim->Value, 1e-9);
      EXPECT_NEAR(Apart(sense > 0 ? dim->From : dim->To, root(0)), 0, 1e-6);
      EXPECT_NEAR(Apart(sense > 0 ? dim->To : dim->From, root(1)), 0, 1e-6);
    } else {
      EXPECT_EQ(dim, d.Dimensions.end());
    }
    for (std::size_t i = 1; i < poses.size(); ++i) {
      const auto a = dimension("alpha" + poses[i].Name.substr(1));
      ASSERT_NE(a, d.Dimensions.end()) << poses[i].Name;
      EXPECT_NEAR(Apart(a->LabelAngle, root(i + 1)), 0, 1e-6) << poses[i].Name;
      const double other = Apart(a->LabelAngle, a->From) < 1e-9 ? a->To : a->From;
      EXPECT_NEAR(Apart(other, root(1)), 0, 1e-6) << poses[i].Name;
    }

    // What is stroked on the sheet is these legs: each leg's wire outline
    // runs along it, half the wire to either side, about the end view's
    // centre (the outer circle's).
    const auto circle = std::find_if(d.Circles.begin(), d.Circles.end(), [&](const TDrawCircle& k) {
      return std::fabs(k.R - 10 * d.Scale) < 1e-9;
    });
    ASSERT_NE(circle, d.Circles.end());
    for (const TEndLeg& g : d.EndLegs) {
      const double ax = circle->X + g.RootX * d.Scale, ay = circle->Y + g.RootY * d.Scale;
      const double bx = circle->X + g.TipX * d.Scale, by = circle->Y + g.TipY * d.Scale;
      const double len = std::hypot(bx - ax, by - ay), nx = -(by - ay) / len, ny = (bx - ax) / len;
      const bool stroked = std::any_of(d.Lines.begin(), d.Lines.end(), [&](const TDrawLine& l) {
        return std::hypot(l.X1 - ax - nx * d.Scale, l.Y1 - ay - ny * d.Scale) < 1e-6 &&
               std::hypot(l.X2 - bx - nx * d.Scale, l.Y2 - by - ny * d.Scale) < 1e-6;
      });
      EXPECT_TRUE(stroked) << g.Pose << " leg " << g.Leg;
    }
  }
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A disk that fills while a drawing is written (here a limit on the size
// of a file) must leave the drawing that was there, and say it failed:
// neither a half sheet in its place nor a success.
TEST(DrawingFile, AWriteCutShortLeavesTheOldFileAndSaysSo) {
  const TDrawing sheet = Draw(kSprings[0]);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torsvit-cut-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string before = "the drawing before\n";
  for (const char* format : {"svg", "dxf", "pdf", "step"}) {
    SCOPED_TRACE(format);
    if (!DrawingFormatMissing(DrawingFormatOf(format, "")).empty()) continue;
    const std::string path = (dir / (std::string("sheet.") + format)).string();
    std::ofstream(path, std::ios::binary) << before;
    // In a child: the limit holds for the whole process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit cap{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &cap);
      // A format made through a file must find its own file cut short
      // (SVG is made in memory), and the drawing must not be written.
      std::string bytes;
      const bool cutSeen = DrawingFormatOf(format, "") == TDrawingFormat::Svg ||
                           !DrawingBytes(sheet, DrawingFormatOf(format, ""), bytes).empty();
      _exit(cutSeen && !WriteDrawingFile(sheet, "", path).empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a cut write was reported as written";
    EXPECT_TRUE(Contents(path) == before) << "the old file was replaced";
    // And without the limit the same call writes the whole sheet.
    EXPECT_EQ(WriteDrawingFile(sheet, "", path), "");
    EXPECT_GT(Contents(path).size(), 4096u);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace torsvit::cli

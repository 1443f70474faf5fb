// SPDX-License-Identifier: MIT
// The drawing's lettering on springs that crowd it: legs shorter than a
// text, working points a few degrees apart, a spring drawn at 10:1 and one
// at 1:2. Boxes are the model's own, as the writers letter them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine.h"
#include "render/drawing.h"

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

}  // namespace
}  // namespace torsvit::cli

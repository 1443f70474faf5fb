/* SPDX-License-Identifier: MIT */
// The spring's manufacturing drawing: one model of the sheet (the views
// to scale, their dimensions, the data block and the title block, in
// millimetres on the paper with y upwards), and the writers that put it
// into SVG, DXF and PDF. Every figure on it is the engineer's verdict's.
#pragma once

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "render/spring3d.h"
#include "rulebook.h"

namespace torsvit::cli {

enum class TPaper { A4, A3 };
enum class TDrawingFormat { Svg, Dxf, Pdf, Step };

// The layers a CAD program shows them on.
enum class TLayer { Outline, Centre, Dimension, Text };
const char* LayerName(TLayer l);

struct TDrawLine {
  TLayer Layer = TLayer::Outline;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Dashed = false;  // hidden edges and the legs at their working angles
};

struct TDrawCircle {
  TLayer Layer = TLayer::Outline;
  double X = 0, Y = 0, R = 0;
  bool Dashed = false;
};

struct TDrawText {
  TLayer Layer = TLayer::Text;
  double X = 0, Y = 0, Height = 2.5;
  std::string Text;
  int Align = 0;  // 0 from the point rightwards, 1 centred on it, 2 ending at it
};

enum class TDimKind { Linear, Diameter, Angular };

// A dimension as a CAD program keeps it: what is measured, where its line
// stands, and the figure it states (in the spring's millimetres or
// degrees, not the paper's).
struct TDimension {
  TDimKind Kind = TDimKind::Linear;
  std::string Name;  // "L0", "De", "alpha1"
  double Value = 0;
  std::string Text;  // as printed: "Ø20", "27", "64.1°"
  // Linear: from A to B, measured horizontally (or vertically; or along
  // the direction R degrees when R is not 0), its line through P. Diameter: centre A, radius R, the
  // line at From degrees. Angular: vertex A, from the direction From to To (degrees,
  // anticlockwise), its arc at radius R.
  double Ax = 0, Ay = 0, Bx = 0, By = 0, Px = 0, Py = 0;
  bool Vertical = false;
  double R = 0, From = 0, To = 0;
  // Angular: the direction its text stands in (NaN: the arc's middle).
  double LabelAngle = std::numeric_limits<double>::quiet_NaN();
  // Where its text was led out to when its own place would crowd the
  // wire or another text (NaN: its own place), a leader line joining it
  // to the dimension.
  double LabelX = std::numeric_limits<double>::quiet_NaN();
  double LabelY = std::numeric_limits<double>::quiet_NaN();
};

// A rectangle on the sheet, mm.
struct TBox {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The box a text covers as the writers letter it (DejaVu Sans at 1.4
// times its height), from the font's advance widths, rounded up.
TBox TextBox(const TDrawText& t);

// A leg as the end view draws it: the spring's millimetres about the
// body's axis, turned so that the free first leg stands straight up.
struct TEndLeg {
  std::string Pose;  // "free", "M1", ...
  int Leg = 1;       // 1 or 2
  double RootX = 0, RootY = 0, TipX = 0, TipY = 0;
};

struct TDrawing {
  double Width = 297, Height = 210;  // the sheet, mm
  double Scale = 1;                  // paper mm per spring mm
  std::string ScaleText;             // "2:1"
  std::vector<TDrawLine> Lines;
  std::vector<TDrawCircle> Circles;
  std::vector<TDrawText> Texts;
  std::vector<TDimension> Dimensions;
  // The data block's rows, as drawn, for a reader that wants them as data.
  std::vector<std::pair<std::string, std::string>> Data;
  // The end view's legs, each pose's as the model places it: the free
  // spring's first and second, then the second at each working point.
  std::vector<TEndLeg> EndLegs;
  // The spring drawn, in space: what a STEP file of the sheet holds.
  TSpringModel Model;
  // Spring millimetres in one unit of length the dimensions state: 1, or
  // 25.4 on a sheet in inches.
  double UnitLength = 1;
};

// What the sheet says of itself and what the verdict does not know.
struct TDrawingInfo {
  std::string Name = "torsion spring";
  std::string Number;    // the designer's drawing number; "" for none
  std::string Date;      // YYYY-MM-DD
  std::string Material;  // the wire as the task names it
  double Cycles = 0;     // required life, 0 for a static spring
  bool ShotPeened = false;
  TPaper Paper = TPaper::A4;
  // The units of the figures it states (dimensions and data block); the
  // sheet is drawn in paper millimetres in both.
  task::TUnits Units = task::TUnits::Si;
};

// Why the spring cannot be drawn (no wire, no coils worked out), or "".
std::string DrawingProblem(const TStandardInput& in, const TStandardResult& r);

TDrawing MakeDrawing(const TStandardInput& in, const TStandardResult& r, const TDrawingInfo& info);

// The lines and texts a dimension is drawn with where the format has no
// dimension of its own (SVG, PDF).
void DimensionStrokes(const TDimension& d, std::vector<TDrawLine>& lines,
                      std::vector<TDrawText>& texts);

// A dimension's text as drawn: where its kind puts it, or where it was
// led out to.
TDrawText DimensionText(const TDimension& d);

// Whether a straight line or a circle's outline crosses a box.
bool Crosses(const TDrawLine& l, const TBox& b);
bool Crosses(const TDrawCircle& c, const TBox& b);

std::string DrawingSvg(const TDrawing& d);
// Each writes the file at path; "" when written, else why not. STEP
// holds the sheet's spring as a solid (WriteSpringStep).
std::string WriteDrawingDxf(const TDrawing& d, const std::string& path);
std::string WriteDrawingPdf(const TDrawing& d, const std::string& path);

// Whether this build writes the format, and if not, the sentence saying so.
std::string DrawingFormatMissing(TDrawingFormat f);

// Why the format asked for (by name, else by path's extension) cannot be
// written by this build, or is no format at all; "" when it can.
std::string DrawingFormatProblem(const std::string& name, const std::string& path);

// The format by name ("svg"), or by the file's extension when name is "".
TDrawingFormat DrawingFormatOf(const std::string& name, const std::string& path);

}  // namespace torsvit::cli

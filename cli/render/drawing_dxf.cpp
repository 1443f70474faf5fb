// SPDX-License-Identifier: MIT
// The drawing as DXF (R2000), written with dxflib: the sheet's lines,
// circles and texts on their layers, and its dimensions as DIMENSION
// entities that a CAD program measures itself, each with the block that
// pictures it for a reader that draws dimensions as they are stored. The
// sheet is in paper millimetres; each linear and diameter dimension
// carries the factor 1/scale (1/(scale·25.4) on a sheet in inches), so
// that what it measures is the spring's figure in the sheet's units.
#include "render/drawing.h"

#ifdef TORSVIT_HAVE_DXFLIB

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace torsvit::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;

// DXF R2000 text is in the drawing's code page, Windows-1252 when the
// header names none: a letter it has goes as its byte (Ø, °, ², ·, …),
// any other as its \U+XXXX escape (α), which CAD programs decode.
std::string DxfText(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    uint32_t cp = c & (0x3F >> more);
    for (int k = 1; k <= more && i + k < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(more) + 1;
    if (cp >= 0xA0 && cp <= 0xFF) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp == 0x2026) {
      out += static_cast<char>(0x85);
      continue;
    }
    char hex[12];
    std::snprintf(hex, sizeof hex, "\\U+%04X", static_cast<unsigned>(cp));
    out += hex;
  }
  return out;
}

DL_Attributes On(TLayer l, bool dashed = false) {
  return DL_Attributes(LayerName(l), 256, -1, -1, dashed ? "DASHED" : "BYLAYER");
}

// Each dimension's picture is an anonymous block of its own, named as
// CAD programs name them; a reader that does not work a dimension out
// from its definition points draws this block.
std::string BlockName(std::size_t i) { return "*D" + std::to_string(i + 1); }

// The block holds the same lines and text as the SVG and the PDF draw
// for the dimension, in the sheet's coordinates (its base point is the
// origin), on the dimension layer.
void WriteDimensionBlock(DL_Dxf& dxf, DL_WriterA& w, const TDimension& m, const std::string& name) {
  std::vector<TDrawLine> lines;
  std::vector<TDrawText> texts;
  DimensionStrokes(m, lines, texts);
  // dxflib's own block header always writes the flags 0; an anonymous
  // block says so (flag 1).
  w.sectionBlockEntry();
  w.dxfString(2, name);
  w.dxfInt(70, 1);
  w.coord(10, 0.0, 0.0, 0.0);
  w.dxfString(3, name);
  w.dxfString(1, "");
  for (const TDrawLine& l : lines)
    dxf.writeLine(w, DL_LineData(l.X1, l.Y1, 0, l.X2, l.Y2, 0), On(TLayer::Dimension));
  for (const TDrawText& t : texts)
    dxf.writeText(w,
                  DL_TextData(t.X, t.Y, 0, t.X, t.Y, 0, t.Height, 1.0, 0, t.Align, 0,
                              DxfText(t.Text), "Standard", 0.0),
                  On(TLayer::Dimension));
  dxf.writeEndBlock(w, name);
}

// A DIMENSION entity referring to its block (group 2), which dxflib's
// own dimension writers leave out; their group order otherwise.
void WriteDimension(DL_WriterA& w, const TDimension& m, const std::string& block, double factor) {
  w.entity("DIMENSION");
  w.dxfString(100, "AcDbEntity");
  w.entityAttributes(On(TLayer::Dimension));
  w.dxfString(100, "AcDbDimension");
  w.dxfString(2, block);
  double defX = 0, defY = 0;
  int type = 0;
  switch (m.Kind) {
    case TDimKind::Linear:
      // The dimension line passes through the definition point.
      defX = m.R != 0 ? m.Px - (m.Ax + m.Bx) / 2 + m.Bx : m.Vertical ? m.Px : m.Bx;
      defY = m.R != 0 ? m.Py - (m.Ay + m.By) / 2 + m.By : m.Vertical ? m.By : m.Py;
      break;
    case TDimKind::Diameter: {
      const double a = m.From * kPi / 180;
      defX = m.Ax - m.R * std::cos(a);
      defY = m.Ay - m.R * std::sin(a);
      type = 3;
      break;
    }
    case TDimKind::Angular: {
      // Between two lines from the vertex (type 2), which more readers
      // know than the three-point form: the second line's end is the
      // definition point, the arc passes through 16.
      const double t = m.To * kPi / 180;
      defX = m.Ax + m.R * std::cos(t);
      defY = m.Ay + m.R * std::sin(t);
      type = 2;
      break;
    }
  }
  // The text's middle, where the sheet letters it (led out or not).
  const TBox box = TextBox(DimensionText(m));
  w.coord(10, defX, defY, 0.0);
  w.coord(11, (box.X0 + box.X1) / 2, (box.Y0 + box.Y1) / 2, 0.0);
  // 32: the block is this dimension's alone.
  w.dxfInt(70, type | 32);
  w.dxfInt(71, 5);
  w.dxfInt(72, 1);
  w.dxfReal(41, 1.0);
  w.dxfString(1, DxfText(m.Text));
  w.dxfString(3, "Standard");
  switch (m.Kind) {
    case TDimKind::Linear:
      w.dxfString(100, "AcDbAlignedDimension");
      w.coord(13, m.Ax, m.Ay, 0.0);
      w.coord(14, m.Bx, m.By, 0.0);
      w.dxfReal(50, m.R != 0 ? m.R : m.Vertical ? 90 : 0);
      w.dxfString(100, "AcDbRotatedDimension");
      break;
    case TDimKind::Diameter: {
      const double a = m.From * kPi / 180;
      w.dxfString(100, "AcDbDiametricDimension");
      w.coord(15, m.Ax + m.R * std::cos(a), m.Ay + m.R * std::sin(a), 0.0);
      w.dxfReal(40, 8);
      break;
    }
    case TDimKind::Angular: {
      const double f = m.From * kPi / 180, mid = (m.From + m.To) / 2 * kPi / 180;
      w.dxfString(100, "AcDb2LineAngularDimension");
      w.coord(13, m.Ax, m.Ay, 0.0);
      w.coord(14, m.Ax + m.R * std::cos(f), m.Ay + m.R * std::sin(f), 0.0);
      w.coord(15, m.Ax, m.Ay, 0.0);
      w.coord(16, m.Ax + m.R * std::cos(mid), m.Ay + m.R * std::sin(mid), 0.0);
      break;
    }
  }
  // A length measures the spring, not the paper: the sheet's scale is
  // taken out by the dimension's length factor (DIMLFAC, 144).
  if (m.Kind != TDimKind::Angular) {
    w.dxfString(1001, "ACAD");
    w.dxfString(1000, "DSTYLE");
    w.dxfString(1002, "{");
    w.dxfInt(1070, 144);
    w.dxfReal(1040, factor);
    w.dxfString(1002, "}");
  }
}

}  // namespace

std::string WriteDrawingDxf(const TDrawing& d, const std::string& path) {
  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> w(dxf.out(path.c_str(), DL_VERSION_2000));
  if (!w) return "cannot be opened for writing";
  dxf.writeHeader(*w);
  // Millimetres.
  w->dxfString(9, "$INSUNITS");
  w->dxfInt(70, 4);
  w->sectionEnd();

  w->sectionTables();
  dxf.writeVPort(*w);
  double dash[] = {3.0, -1.5};
  w->tableLinetypes(4);
  dxf.writeLinetype(*w, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
  dxf.writeLinetype(*w, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
  dxf.writeLinetype(*w, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
  dxf.writeLinetype(*w, DL_LinetypeData("DASHED", "Dashed __ __ __", 0, 2, 4.5, dash));
  w->tableEnd();
  const TLayer layers[] = {TLayer::Outline, TLayer::Centre, TLayer::Dimension, TLayer::Text};
  w->tableLayers(5);
  dxf.writeLayer(*w, DL_LayerData("0", 0), DL_Attributes("", 7, 0, 35, "CONTINUOUS"));
  // Colours by the layer's use; widths in hundredths of a mm (ISO 128:
  // 0.35 for visible outlines, 0.18 for the thin lines).
  const int colours[] = {7, 1, 3, 7};
  for (int i = 0; i < 4; ++i)
    dxf.writeLayer(*w, DL_LayerData(LayerName(layers[i]), 0),
                   DL_Attributes("", colours[i], i == 0 ? 35 : 18,
                                 layers[i] == TLayer::Centre ? "DASHED" : "CONTINUOUS", 1.0));
  w->tableEnd();
  w->tableStyle(1);
  dxf.writeStyle(*w, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
  w->tableEnd();
  dxf.writeView(*w);
  dxf.writeUcs(*w);
  w->tableAppid(1);
  dxf.writeAppid(*w, "ACAD");
  w->tableEnd();
  // Arrows 2.5, extension beyond the line 1.25, offset 0.6, gap 0.6, text 2.5.
  dxf.writeDimStyle(*w, 2.5, 1.25, 0.6, 0.6, 2.5);
  dxf.writeBlockRecord(*w);
  for (std::size_t i = 0; i < d.Dimensions.size(); ++i) dxf.writeBlockRecord(*w, BlockName(i));
  w->tableEnd();
  w->sectionEnd();

  w->sectionBlocks();
  for (const char* b : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
    dxf.writeBlock(*w, DL_BlockData(b, 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*w, b);
  }
  for (std::size_t i = 0; i < d.Dimensions.size(); ++i)
    WriteDimensionBlock(dxf, *w, d.Dimensions[i], BlockName(i));
  w->sectionEnd();

  w->sectionEntities();
  for (const TDrawLine& l : d.Lines)
    dxf.writeLine(*w, DL_LineData(l.X1, l.Y1, 0, l.X2, l.Y2, 0), On(l.Layer, l.Dashed));
  for (const TDrawCircle& c : d.Circles)
    dxf.writeCircle(*w, DL_CircleData(c.X, c.Y, 0, c.R), On(c.Layer, c.Dashed));
  for (const TDrawText& t : d.Texts)
    dxf.writeText(*w,
                  DL_TextData(t.X, t.Y, 0, t.X, t.Y, 0, t.Height, 1.0, 0, t.Align, 0,
                              DxfText(t.Text), "Standard", 0.0),
                  On(t.Layer));
  // A sheet in inches stays a millimetre sheet ($INSUNITS above): its
  // paper, frame and lettering are ISO's. Its dimensions measure in
  // inches through their factor, so that the figure a CAD program works
  // out from the geometry is the one the sheet states.
  const double factor = d.Scale > 0 ? 1 / (d.Scale * d.UnitLength) : 1;
  for (std::size_t i = 0; i < d.Dimensions.size(); ++i)
    WriteDimension(*w, d.Dimensions[i], BlockName(i), factor);
  w->sectionEnd();
  dxf.writeObjects(*w);
  dxf.writeObjectsEnd(*w);
  w->dxfEOF();
  w->close();
  return {};
}

}  // namespace torsvit::cli

#else

namespace torsvit::cli {

std::string WriteDrawingDxf(const TDrawing&, const std::string&) { return "DXF needs dxflib"; }

}  // namespace torsvit::cli

#endif

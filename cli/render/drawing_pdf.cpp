// SPDX-License-Identifier: MIT
// The drawing as PDF, drawn with cairo from the same model as the SVG:
// one page of the sheet's size, at its true millimetres.
#include "render/drawing.h"

#ifdef TORSVIT_HAVE_CAIRO

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <vector>

namespace torsvit::cli {

std::string WriteDrawingPdf(const TDrawing& d, const std::string& path) {
  constexpr double kPoint = 72 / 25.4;
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), d.Width * kPoint, d.Height * kPoint);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return "cannot be opened for writing";
  }
  cairo_t* cr = cairo_create(surface);
  // Millimetres with y upwards, as the model has them.
  cairo_scale(cr, kPoint, kPoint);
  cairo_translate(cr, 0, d.Height);
  cairo_scale(cr, 1, -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  std::vector<TDrawLine> lines = d.Lines;
  std::vector<TDrawText> texts = d.Texts;
  for (const TDimension& m : d.Dimensions) DimensionStrokes(m, lines, texts);
  const double dash[] = {3.0, 1.5};
  const auto pen = [&](TLayer l, bool dashed) {
    cairo_set_line_width(cr, l == TLayer::Outline ? 0.35 : 0.18);
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  };
  for (const TDrawLine& l : lines) {
    pen(l.Layer, l.Dashed);
    cairo_move_to(cr, l.X1, l.Y1);
    cairo_line_to(cr, l.X2, l.Y2);
    cairo_stroke(cr);
  }
  for (const TDrawCircle& c : d.Circles) {
    pen(c.Layer, c.Dashed);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.X, c.Y, c.R, 0, 2 * 3.14159265358979323846);
    cairo_stroke(cr);
  }
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (const TDrawText& t : texts) {
    cairo_save(cr);
    cairo_translate(cr, t.X, t.Y);
    cairo_scale(cr, 1, -1);
    cairo_set_font_size(cr, t.Height * 1.4);
    cairo_text_extents_t e;
    cairo_text_extents(cr, t.Text.c_str(), &e);
    const double shift = t.Align == 1 ? -e.x_advance / 2 : t.Align == 2 ? -e.x_advance : 0;
    cairo_move_to(cr, shift, 0);
    cairo_show_text(cr, t.Text.c_str());
    cairo_restore(cr);
  }
  cairo_show_page(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // The font caches cairo keeps for the rest of the process are given back:
  // one page is all a run draws, and a leak checker then finds none.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
  if (finished != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(finished);
  return {};
}

}  // namespace torsvit::cli

#else

namespace torsvit::cli {

std::string WriteDrawingPdf(const TDrawing&, const std::string&) { return "PDF needs cairo"; }

}  // namespace torsvit::cli

#endif

namespace torsvit::cli {

std::string DrawingFormatMissing(TDrawingFormat f) {
#ifndef TORSVIT_HAVE_DXFLIB
  if (f == TDrawingFormat::Dxf) return "DXF needs dxflib, which this build was made without";
#endif
#ifndef TORSVIT_HAVE_CAIRO
  if (f == TDrawingFormat::Pdf) return "PDF needs cairo, which this build was made without";
#endif
  if (f == TDrawingFormat::Step) return StepMissing();
  return {};
}

}  // namespace torsvit::cli

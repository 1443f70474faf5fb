// SPDX-License-Identifier: MIT
// The free spring as a solid in STEP: the wire's circle swept along the
// centreline of spring3d.cpp with OpenCascade, where the build has it.
#include "render/spring3d.h"

#ifdef TORSVIT_HAVE_OCCT

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <Standard_Version.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>

#include <torsvit/version.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "render/drawing_of.h"

namespace torsvit::cli {

namespace {

gp_Pnt At(const TPoint3& p) { return {p.X, p.Y, p.Z}; }

// The helix's 3D curve is fitted coil by coil within a micrometre: one
// edge to a half coil keeps each fit small.
void AddHelix(const TPathPiece& h, BRepBuilderAPI_MakeWire& wire) {
  const Handle(Geom_CylindricalSurface) cylinder =
      new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), h.Radius);
  const gp_Dir2d along(h.Turn, h.Rise);
  const Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, h.Z0), along);
  const double length = std::hypot(h.Turn, h.Rise);
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(h.Turn) / 3.14159265358979)));
  for (int i = 0; i < parts; ++i) {
    TopoDS_Edge e =
        BRepBuilderAPI_MakeEdge(line, cylinder, length * i / parts, length * (i + 1) / parts);
    BRepLib::BuildCurves3d(e, 1e-6, GeomAbs_C2, 14, 64);
    wire.Add(e);
  }
}

gp_Dir StartDirection(const TPathPiece& p) {
  switch (p.Kind) {
    case TPathPiece::Line: return gp_Dir(gp_Vec(At(p.A), At(p.B)));
    case TPathPiece::Arc: return gp_Dir(p.T.X, p.T.Y, p.T.Z);
    case TPathPiece::Helix: break;
  }
  return gp_Dir(0, p.Radius * p.Turn, p.Rise);
}

}  // namespace

std::string StepMissing() { return {}; }

}  // namespace torsvit::cli

#if defined(__SANITIZE_ADDRESS__)
// The STEP translator's settings and sessions are OpenCascade's own,
// allocated once and never freed; a leak check of this program reports
// only what it allocates itself.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libTKernel.so\nleak:libTKXSBase.so\nleak:libTKSTEP.so\nleak:libTKSTEPBase.so\n";
}
#endif

namespace torsvit::cli {

std::string WriteSpringStep(const TSpringModel& m, const std::string& path) {
  if (m.Poses.empty() || m.Poses.front().Pieces.empty()) return "the spring has no wire to model";
  const std::vector<TPathPiece>& pieces = m.Poses.front().Pieces;
  // The STEP translator keeps its settings and its session's messages in
  // globals: one model at a time (serve writes them on several threads).
  static std::mutex one;
  const std::lock_guard<std::mutex> held(one);
  try {
    // OpenCascade reports to standard output unless told otherwise.
    Message::DefaultMessenger()->ChangePrinters().Clear();
    BRepBuilderAPI_MakeWire spine;
    for (const TPathPiece& p : pieces) {
      switch (p.Kind) {
        case TPathPiece::Line: spine.Add(BRepBuilderAPI_MakeEdge(At(p.A), At(p.B)).Edge()); break;
        case TPathPiece::Arc:
          spine.Add(BRepBuilderAPI_MakeEdge(
                        GC_MakeArcOfCircle(At(p.A), gp_Vec(p.T.X, p.T.Y, p.T.Z), At(p.B)).Value())
                        .Edge());
          break;
        case TPathPiece::Helix: AddHelix(p, spine); break;
      }
    }
    if (!spine.IsDone()) return "the centreline did not join up";
    const gp_Circ circle(gp_Ax2(At(pieces.front().A), StartDirection(pieces.front())), m.Wire / 2);
    const TopoDS_Wire profile =
        BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
    // The corrected Frenet frame turns the circle with the wire and keeps
    // it square to it, on the straight legs too (where Frenet's own frame
    // is undefined). A frame that kept the body's axis as its binormal
    // would hold the circle upright on the rising coils: a wire thinner
    // by the cosine of the pitch angle.
    BRepOffsetAPI_MakePipeShell pipe(spine.Wire());
    pipe.SetMode(Standard_False);
    pipe.Add(profile);
    pipe.Build();
    if (!pipe.IsDone() || !pipe.MakeSolid()) return "the wire could not be swept along the spring";
    STEPControl_Writer writer;
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.product.name", "torsion spring");
    if (writer.Transfer(pipe.Shape(), STEPControl_AsIs) != IFSelect_RetDone)
      return "the solid could not be put into STEP";
    // The file says who wrote it, and on which day (SOURCE_DATE_EPOCH
    // fixes that): a model made twice from one task is the same file.
    APIHeaderSection_MakeHeader header(writer.Model());
    const auto text = [](const std::string& t) { return new TCollection_HAsciiString(t.c_str()); };
    header.SetTimeStamp(text(RunDate() + "T00:00:00"));
    header.SetName(text("torsion spring"));
    header.SetAuthorValue(1, text(""));
    header.SetOrganizationValue(1, text(""));
    header.SetOriginatingSystem(text(std::string("torsvit ") + TORSVIT_VERSION));
    header.SetPreprocessorVersion(text("OpenCascade " OCC_VERSION_COMPLETE));
    if (writer.Write(path.c_str()) != IFSelect_RetDone) return "the file could not be written";
  } catch (const Standard_Failure& e) {
    return std::string("the model failed: ") + e.GetMessageString();
  } catch (const std::exception& e) {
    return std::string("the model failed: ") + e.what();
  }
  return {};
}

}  // namespace torsvit::cli

#else

namespace torsvit::cli {

std::string StepMissing() { return "STEP needs OpenCascade, which this build was made without"; }

std::string WriteSpringStep(const TSpringModel&, const std::string&) { return StepMissing(); }

}  // namespace torsvit::cli

#endif

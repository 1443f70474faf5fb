// SPDX-License-Identifier: MIT
// A STEP file as a CAD program's importer finds it, told as one JSON
// line: the roots it transfers, the solids, whether their topology
// checks, the volume and the bounding box (mm).
//     read_step FILE.step
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// OpenCascade's importer keeps what it allocates once: its leaks are not
// this program's.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libTKernel.so\nleak:libTKXSBase.so\nleak:libTKSTEP.so\nleak:libTKSTEPBase.so\n";
}
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_step FILE.step\n");
    return 2;
  }
  Message::DefaultMessenger()->ChangePrinters().Clear();
  STEPControl_Reader reader;
  if (reader.ReadFile(argv[1]) != IFSelect_RetDone) {
    std::printf("{\"read\": false}\n");
    return 1;
  }
  const int roots = reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  if (!box.IsVoid()) box.Get(x0, y0, z0, x1, y1, z1);
  const BRepCheck_Analyzer check(shape);
  std::printf(
      "{\"read\": true, \"roots\": %d, \"solids\": %d, \"valid\": %s, \"volume\": %.6f, "
      "\"box\": [%.6f, %.6f, %.6f, %.6f, %.6f, %.6f]}\n",
      roots, solids, check.IsValid() ? "true" : "false", props.Mass(), x0, y0, z0, x1, y1, z1);
  return 0;
}

// Placeholders until the material data are built: no tables, no strength.
#include "materials/catalogue.h"
#include "materials/dbase.h"
#include "materials/strength.h"

namespace torsvit {
double MaterialStrength(TLibState&, double) { return 0; }
double StandardWireDiameter(TLibState&, double) { return 0; }
}  // namespace torsvit

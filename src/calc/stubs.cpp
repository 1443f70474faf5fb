// Placeholders until the calculations are built: each answers "no result".
#include "calc/design.h"
#include "calc/index_tables.h"
#include "calc/user.h"
#include "calc/verify.h"

namespace torsvit {
double FactorByIndex(double) { return 0; }
double IndexByRatio(double) { return 0; }
uint8_t DesignSearch(TLibState&) { return TORSVIT_PROJEKT_NONE; }
uint8_t VerifySpring(TLibState&) { return TORSVIT_VERIFY_TWIST; }
uint8_t UserCalcWire(TLibState&) { return TORSVIT_USER_FAILED; }
uint8_t UserCalcPitch(TLibState&) { return TORSVIT_USER_FAILED; }
uint8_t UserCalcCoils(TLibState&) { return TORSVIT_USER_FAILED; }
}  // namespace torsvit

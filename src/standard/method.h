/* SPDX-License-Identifier: MIT */
// The second method's formulas, the inch practice of Shigley's Mechanical
// Engineering Design (Budynas, Nisbett, 9th ed., helical torsion springs)
// after the SMI, and the service rules both methods share: the modulus at
// a working temperature and the fatigue table's lives. Each is written
// once; data/derived/SOURCES.md gives the source of every one.
#pragma once

#include <optional>

#include "types/materials.h"

namespace torsvit::shigley {

// 10.8 in place of the theoretical 64/(2π) = 10.19 per turn takes up the
// friction of the coils and the arbor; per degree, 360 times it.
inline constexpr double kRateDivisorPerTurn = 10.8;

// Curvature factor K_i of the bending stress at the inner fibre of the
// coil, of spring index C = D/d; meant for C above 1.
constexpr double CurvatureFactor(double C) { return (4 * C * C - C - 1) / (4 * C * (C - 1)); }

// Rate in N·mm per degree: E·d⁴/(10.8·D·N_a) per turn, over 360.
constexpr double Rate(double stiffness, double D, double activeCoils) {
  return stiffness / (kRateDivisorPerTurn * D * activeCoils) / 360;
}

// Body coils of a spring whose rate (per degree) is fixed: the rate
// formula solved for the body coils.
constexpr double CoilsOfRate(double stiffness, double D, double rate, double legCoils) {
  return stiffness / (kRateDivisorPerTurn * D * rate * 360) - legCoils;
}

// The static allowable bending stress of a torsion spring as a share of
// Sut by the wire's kind: 0.78 music wire and cold-drawn carbon steel,
// 0.87 hardened and tempered carbon and low-alloy steel, 0.61 austenitic
// stainless steel. None for a wire whose kind is not known.
constexpr std::optional<double> StaticShare(TWireKind kind) {
  switch (kind) {
    case TWireKind::ColdDrawn:
    case TWireKind::HardDrawn: return 0.78;
    case TWireKind::OilTempered: return 0.87;
    case TWireKind::Stainless: return 0.61;
    case TWireKind::Unknown: break;
  }
  return std::nullopt;
}

}  // namespace torsvit::shigley

namespace torsvit::service {

// The moduli of spring steels fall about 2 % for every 55 °C (100 °F) the
// spring runs above room temperature, taken here as 20 °C, and rise as
// much below it.
inline constexpr double kRoomTemperature = 20;
inline constexpr double kModulusLossPerStep = 0.02;
inline constexpr double kModulusStep = 55;

constexpr double ModulusAt(double E, double temperature) {
  return E * (1 - kModulusLossPerStep * (temperature - kRoomTemperature) / kModulusStep);
}

}  // namespace torsvit::service

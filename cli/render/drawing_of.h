/* SPDX-License-Identifier: MIT */
// A result's spring as its manufacturing drawing: the spring the outcome
// offers, its verdict and the task's own words, into the sheet's model.
#pragma once

#include <string>

#include "render/drawing.h"
#include "run/calls.h"

namespace torsvit::cli {

// The day of the run (YYYY-MM-DD) for what a command writes of itself;
// SOURCE_DATE_EPOCH fixes it.
std::string RunDate();

// The sheet of the task's own spring (verify, user) or of a design's kept
// candidate `row` (-1: the first), with the material, life and peening
// from the task; "" when made, else why there is nothing to draw.
std::string DrawOutcome(const TOutcome& o, int row, TDrawingInfo info, TDrawing& out);

// The sheet in a format as the bytes of its file: "" when made, else why
// not (the format's library missing, the model or the write failed).
std::string DrawingBytes(const TDrawing& sheet, TDrawingFormat format, std::string& bytes);

// The sheet written at path in the format asked for by name (else by the
// path's extension): "" when written, else why not.
std::string WriteDrawingFile(const TDrawing& sheet, const std::string& format,
                             const std::string& path);

}  // namespace torsvit::cli

/* SPDX-License-Identifier: MIT */
// The files `torsvit serve` sends, built into the program: the page, its
// script and style, and the example tasks offered as presets.
#pragma once

#include <span>
#include <string_view>

namespace torsvit::cli {

struct TServedFile {
  std::string_view Name;  // "index.html", "app.js", "preset/worked.json" ...
  std::string_view Bytes;
};

std::span<const TServedFile> ServedFiles();

}  // namespace torsvit::cli

/* SPDX-License-Identifier: MIT */
// What the fuzz targets share: a platform that reads and writes real files
// in a private folder and swallows the warnings, the valid tables every
// target can fall back on, and a hard stop for a broken promise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "../tools/dbf_write.h"
#include "core/state.h"
#include "platform/platform.h"

namespace torsvit::fuzz {

// A broken promise is a finding: abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

class TFuzzPlatform final : public TPlatform {
 public:
  std::string Dir;  // the library directory, with its trailing separator
  char Separator = '.';
  int Messages = 0;

  std::string LibraryDir() override { return Dir; }
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    return SystemPlatform().ReadWholeFile(path);
  }
  bool WriteFileAtomic(const std::string& path, std::string_view bytes) override {
    return SystemPlatform().WriteFileAtomic(path, bytes);
  }
  void WarningBox(const std::string&, const std::string&, int) override { ++Messages; }
  void PlainMessage(const std::string&) override { ++Messages; }
  char DecimalSeparator() override { return Separator; }
};

// A folder of our own for the whole run, on a memory file system where
// there is one (every input writes a few small files), removed at exit.
inline const std::string& RunDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string pattern = (base / "torsvit-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(RunDir(), e);
    });
    return pattern;
  }());
  return dir;
}

// A fresh, empty subfolder of the run folder, with the trailing separator.
inline std::string CleanDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(RunDir()) / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();  // our own folder: a failure here is the harness's
}

inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

// The file names the library looks for beside itself.
constexpr const char* kTableNames[] = {"spces000.DBF", "spces001.DBF", "spces002.DBF",
                                       "spces003.DBF", "spces004.DBF"};

inline std::string Fixed3(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", x);
  return buf;
}

// A realistic catalogue of round spring wire, thin to thick.
inline std::string ValidCatalogue() {
  const double d[] = {0.2, 0.25, 0.3, 0.4, 0.5,  0.6,  0.7,  0.8,  0.9, 1.0, 1.2,
                      1.4, 1.6,  1.8, 2.0, 2.5,  3.0,  3.5,  4.0,  4.5, 5.0, 5.5,
                      6.0, 7.0,  8.0, 9.0, 10.0, 11.0, 12.0, 14.0, 16.0};
  std::vector<std::vector<std::string>> rows;
  for (double x : d) rows.push_back({Fixed3(x)});
  return dbf::DbfBytes({{"DPR", 'N', 7, 3}}, rows);
}

// A strength table: the wire gets weaker as it gets thicker.
inline std::string ValidStrength(double rmThin) {
  std::vector<std::vector<std::string>> rows;
  double rm = rmThin;
  for (double x = 0.3; x < 16.5; x += x < 2 ? 0.1 : 0.5) {
    rows.push_back({Fixed3(x), Fixed3(rm)});
    rm -= x < 2 ? 12 : 20;
  }
  return dbf::DbfBytes({{"DPR", 'N', 7, 3}, {"RM", 'N', 9, 1}}, rows);
}

// The five valid tables in dir.
inline void WriteValidTables(const std::string& dir) {
  WriteBytes(dir + kTableNames[0], ValidCatalogue());
  WriteBytes(dir + kTableNames[1], ValidStrength(2370));
  WriteBytes(dir + kTableNames[2], ValidStrength(2060));
  WriteBytes(dir + kTableNames[3], ValidStrength(2100));
  WriteBytes(dir + kTableNames[4], ValidStrength(1800));
}

// Reads fuzz bytes front to back; past the end every value is zero.
class TBytes {
 public:
  TBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t I32() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t{U8()} << (8 * i);
    int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  double F64() {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t{U8()} << (8 * i);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  // n bytes into out, zero where the input has run out.
  void Take(void* out, std::size_t n) {
    std::memset(out, 0, n);
    const std::size_t got = pos_ < size_ ? std::min(n, size_ - pos_) : 0;
    if (got > 0) std::memcpy(out, data_ + pos_, got);
    pos_ += got;
  }
  bool AtEnd() const { return pos_ >= size_; }
  std::string_view Rest() {
    const std::size_t from = std::min(pos_, size_);
    pos_ = size_;
    return {reinterpret_cast<const char*>(data_ + from), size_ - from};
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
bool AllZero(const T& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  for (std::size_t i = 0; i < sizeof r; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace torsvit::fuzz

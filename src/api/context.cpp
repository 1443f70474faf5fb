// SPDX-License-Identifier: MIT
// The context library: each context is a library state of its own over a
// platform of its own, run through the same entry frames as the classic
// exports, so that its records are theirs byte for byte. What the classic
// functions cannot say (how many rows a search wrote, which tables were
// missing) is taken from the state and the platform after the frame.
#include "torsvit/context.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "api/context_state.h"
#include "boundary/entry.h"
#include "messages/codes.h"
#include "paramfile/paramfile.h"
#include "platform/fpu.h"

using torsvit::Guarded;

namespace {

using torsvit::TFpuGuard;

// The folder as the calls use it: absolute, so that a later change of the
// current directory does not move it, and with its trailing separator, as
// the table paths are made by appending a file name.
std::string TablesFolder(const char* tables, bool& isFolder) {
  if (tables == nullptr || tables[0] == '\0') {
    isFolder = true;
    return torsvit::SystemPlatform().TablesDir();
  }
  const std::u8string given(reinterpret_cast<const char8_t*>(tables), std::strlen(tables));
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(given), ec);
  if (ec) folder = std::filesystem::path(given);
  isFolder = std::filesystem::is_directory(folder, ec) && !ec;
  const std::u8string text = folder.u8string();
  std::string dir(reinterpret_cast<const char*>(text.data()), text.size());
#if defined(_WIN32)
  if (dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
#else
  if (dir.back() != '/') dir.push_back('/');
#endif
  return dir;
}

constexpr int32_t kInputSize = TORSVIT_INPUT_REC_SIZE;

}  // namespace

TORSVIT_CTX_API const char* torsvit_version(void) { return TORSVIT_VERSION; }

TORSVIT_CTX_API int torsvit_version_number(void) { return TORSVIT_VERSION_NUMBER; }

TORSVIT_CTX_API int torsvit_context_new(const char* tables, torsvit_context** out) {
  if (out == nullptr) return TORSVIT_E_ARGUMENT;
  *out = nullptr;
  TFpuGuard fpu;
  try {
    bool isFolder = false;
    std::string dir = TablesFolder(tables, isFolder);
    if (!isFolder) return TORSVIT_E_TABLES_DIR;
    *out = new torsvit_context(std::move(dir));
    return TORSVIT_OK;
  } catch (const std::bad_alloc&) {
    return TORSVIT_E_NO_MEMORY;
  } catch (...) {
    return TORSVIT_E_INTERNAL;
  }
}

TORSVIT_CTX_API void torsvit_context_free(torsvit_context* ctx) { delete ctx; }

TORSVIT_CTX_API const char* torsvit_context_tables(const torsvit_context* ctx) {
  return ctx == nullptr ? nullptr : ctx->Platform.Folder().c_str();
}

TORSVIT_CTX_API int torsvit_design(torsvit_context* ctx, const TInputRec* input, TSpringRec* rows,
                                   int capacity) {
  if (ctx == nullptr || input == nullptr || capacity < 0 || (rows == nullptr && capacity > 0))
    return TORSVIT_E_ARGUMENT;
  return Guarded(ctx, [&] {
    if (const int refused = torsvit::CheckTask(ctx, *input, torsvit::task::kDesign)) return refused;
    switch (torsvit::EntryProjekt(ctx->State, kInputSize, *input, ctx->Rows)) {
      case TORSVIT_PROJEKT_OK: {
        // The search wrote rows [0, VariantCount); the frame's copy also
        // carries the rows of earlier searches behind them.
        const int32_t count = ctx->State.VariantCount;
        const int32_t written = std::min<int32_t>(count, capacity);
        if (written > 0)
          std::memcpy(rows, ctx->Rows, static_cast<std::size_t>(written) * sizeof(TSpringRec));
        return static_cast<int>(count);
      }
      case TORSVIT_PROJEKT_NONE: return 0;
      case TORSVIT_PROJEKT_NO_STRESS: return TORSVIT_E_NO_STRESS;
      default: return TORSVIT_E_INTERNAL;
    }
  });
}

TORSVIT_CTX_API int torsvit_verify(torsvit_context* ctx, const TInputRec* input, TSpringRec* row) {
  if (ctx == nullptr || input == nullptr || row == nullptr) return TORSVIT_E_ARGUMENT;
  return Guarded(ctx, [&] {
    if (const int refused = torsvit::CheckTask(ctx, *input, torsvit::task::kVerify)) return refused;
    const uint8_t code = torsvit::WithTests(
        ctx, [&] { return torsvit::EntryVerify(ctx->State, kInputSize, *input, &ctx->Rows[0]); });
    switch (code) {
      case TORSVIT_VERIFY_OK: *row = ctx->Rows[0]; return TORSVIT_OK;
      case TORSVIT_VERIFY_INDEX_HIGH: return TORSVIT_E_INDEX_HIGH;
      case TORSVIT_VERIFY_INDEX_LOW: return TORSVIT_E_INDEX_LOW;
      case TORSVIT_VERIFY_NO_STRESS: return TORSVIT_E_NO_STRESS;
      case TORSVIT_VERIFY_NO_FACTOR: return TORSVIT_E_NO_FACTOR;
      case TORSVIT_VERIFY_TWIST: return TORSVIT_E_TWIST;
      default: return TORSVIT_E_INTERNAL;
    }
  });
}

TORSVIT_CTX_API int torsvit_user(torsvit_context* ctx, const TInputRec* input, int mode,
                                 TSpringRec* row) {
  if (ctx == nullptr || input == nullptr || row == nullptr) return TORSVIT_E_ARGUMENT;
  return Guarded(ctx, [&] {
    // The classic code 1 also stands for an unknown mode; here a host
    // learns that it asked for a calculation that does not exist.
    if (mode != TORSVIT_USER_MODE_WIRE && mode != TORSVIT_USER_MODE_PITCH &&
        mode != TORSVIT_USER_MODE_COILS)
      return TORSVIT_E_MODE;
    const uint32_t calc = torsvit::task::CalcOf(torsvit::task::TCommand::User, mode);
    if (const int refused = torsvit::CheckTask(ctx, *input, calc)) return refused;
    const uint8_t code = torsvit::WithTests(ctx, [&] {
      return torsvit::EntryUser(ctx->State, kInputSize, *input, mode, &ctx->Rows[0]);
    });
    switch (code) {
      case TORSVIT_USER_OK: *row = ctx->Rows[0]; return TORSVIT_OK;
      case TORSVIT_USER_FAILED: return TORSVIT_E_INADMISSIBLE;
      default: return TORSVIT_E_INTERNAL;
    }
  });
}

TORSVIT_CTX_API int torsvit_save(torsvit_context* ctx, const TSpringRec* spring, const char* path) {
  if (ctx == nullptr || spring == nullptr || path == nullptr) return TORSVIT_E_ARGUMENT;
  return Guarded(ctx, [&] {
    if (path[0] == '\0') return TORSVIT_E_PATH;
    // The writer's own text, the one the classic save writes; only the
    // path differs: the caller's UTF-8 name as it stands, no record string
    // in between to limit it to Windows-1251 and 255 bytes.
    const std::string text = torsvit::ParamFileText(*spring, ctx->Platform.DecimalSeparator());
    torsvit::ClearSystemError();
    if (ctx->Platform.WriteFileAtomic(path, text)) return TORSVIT_OK;
    ctx->OsError = torsvit::LastSystemError();
    ctx->OsErrorText = torsvit::SystemErrorText(ctx->OsError);
    return TORSVIT_E_WRITE;
  });
}

TORSVIT_CTX_API int torsvit_os_error(const torsvit_context* ctx) {
  return ctx == nullptr ? -1 : ctx->OsError;
}

TORSVIT_CTX_API const char* torsvit_os_error_text(const torsvit_context* ctx) {
  return ctx == nullptr ? nullptr : ctx->OsErrorText.c_str();
}

TORSVIT_CTX_API int torsvit_warning_count(const torsvit_context* ctx) {
  return ctx == nullptr ? -1 : static_cast<int>(ctx->Platform.Warnings().size());
}

namespace {

const torsvit::TWarning* WarningAt(const torsvit_context* ctx, int index) {
  if (ctx == nullptr || index < 0) return nullptr;
  const auto& all = ctx->Platform.Warnings();
  return static_cast<std::size_t>(index) < all.size() ? &all[static_cast<std::size_t>(index)]
                                                      : nullptr;
}

}  // namespace

TORSVIT_CTX_API const char* torsvit_warning_text(const torsvit_context* ctx, int index) {
  const torsvit::TWarning* w = WarningAt(ctx, index);
  return w == nullptr ? nullptr : w->Utf8.c_str();
}

TORSVIT_CTX_API const char* torsvit_warning_english(const torsvit_context* ctx, int index) {
  const torsvit::TWarning* w = WarningAt(ctx, index);
  return w == nullptr ? nullptr : w->English.c_str();
}

TORSVIT_CTX_API const char* torsvit_warning_cp1251(const torsvit_context* ctx, int index) {
  const torsvit::TWarning* w = WarningAt(ctx, index);
  return w == nullptr ? nullptr : w->Cp1251.c_str();
}

TORSVIT_CTX_API const char* torsvit_message(int code) {
  // A count is a success too.
  const char* text = torsvit::CodeText(torsvit::TCodeFunction::Context, code >= 0 ? 0 : code);
  return text != nullptr ? text : "unknown result code";
}

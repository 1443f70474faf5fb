/* SPDX-License-Identifier: MIT */
/* torsvit.dll as the Win32 package ships it, seen the way Windows and a
   host see it:
     installed_dll DLL MAJOR.MINOR.PATCH DESCRIPTION
   (given torsvit.exe, only its version resource, of a program)
   1. its version resource, read with the calls Explorer's properties page
      uses: the fixed file and product versions and the strings
      FileDescription, FileVersion, ProductVersion and OriginalFilename;
   2. loaded by path and called by name: a design of the worked example
      from the tables that lie beside the DLL.
   Exits 0 when everything is as expected. */
#include <stdio.h>
#include <string.h>
#include <torsvit/torsvit.h>
#include <windows.h>

#include "consumer/worked_example.h"

typedef uint8_t(__stdcall* ProjektFn)(int32_t, TInputRec, TSpringRec*, int32_t);

static int failures = 0;

static void Expect(int ok, const char* what, const char* got) {
  printf("%-4s %s: %s\n", ok ? "ok" : "FAIL", what, got);
  if (!ok) ++failures;
}

static void CheckString(void* info, const char* block, const char* key, const char* expected) {
  char path[128];
  char* value = NULL;
  UINT length = 0;
  snprintf(path, sizeof path, "\\StringFileInfo\\%s\\%s", block, key);
  if (!VerQueryValueA(info, path, (void**)&value, &length) || value == NULL) {
    Expect(0, key, "(missing)");
    return;
  }
  Expect(strcmp(value, expected) == 0, key, value);
}

static void CheckVersion(const char* dll, const char* version, const char* description) {
  unsigned major = 0, minor = 0, patch = 0;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(dll, &handle);
  const size_t name = strlen(dll);
  const int program = name > 4 && strcmp(dll + name - 4, ".exe") == 0;
  static char info[16384];
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  struct {
    WORD language, codepage;
  }* translation = NULL;
  char block[16], got[64];

  if (sscanf(version, "%u.%u.%u", &major, &minor, &patch) != 3) {
    Expect(0, "expected version", version);
    return;
  }
  if (size == 0 || size > sizeof info || !GetFileVersionInfoA(dll, handle, size, info)) {
    Expect(0, "version resource", "(none)");
    return;
  }
  if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
    Expect(0, "fixed file info", "(none)");
    return;
  }
  snprintf(got, sizeof got, "%lu.%lu.%lu.%lu", (unsigned long)HIWORD(fixed->dwFileVersionMS),
           (unsigned long)LOWORD(fixed->dwFileVersionMS),
           (unsigned long)HIWORD(fixed->dwFileVersionLS),
           (unsigned long)LOWORD(fixed->dwFileVersionLS));
  Expect(fixed->dwFileVersionMS == ((DWORD)major << 16 | minor) &&
             fixed->dwFileVersionLS == (DWORD)patch << 16,
         "file version", got);
  Expect(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
             fixed->dwProductVersionLS == fixed->dwFileVersionLS,
         "product version", got);
  Expect(fixed->dwFileType == (program ? VFT_APP : VFT_DLL), "file type",
         fixed->dwFileType == VFT_DLL   ? "DLL"
         : fixed->dwFileType == VFT_APP ? "program"
                                        : "?");

  if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < sizeof *translation) {
    Expect(0, "translation", "(none)");
    return;
  }
  snprintf(block, sizeof block, "%04x%04x", translation->language, translation->codepage);
  CheckString(info, block, "FileDescription", description);
  CheckString(info, block, "FileVersion", version);
  CheckString(info, block, "ProductVersion", version);
  CheckString(info, block, "OriginalFilename", program ? "torsvit.exe" : "torsvit.dll");
}

static void CheckDesign(const char* dll) {
  HMODULE module = LoadLibraryA(dll);
  ProjektFn projekt;
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  TInputRec in;
  uint8_t code;
  char got[96];

  if (module == NULL) {
    Expect(0, "LoadLibrary", dll);
    return;
  }
  projekt = (ProjektFn)(void (*)(void))GetProcAddress(module, "ECTQNPROJEKT");
  if (projekt == NULL) {
    Expect(0, "ECTQNPROJEKT", "(not exported)");
    return;
  }
  in = WorkedExample();
  /* The strength comes from the tables beside the DLL: without them the
     search would keep nothing. */
  code = projekt(sizeof in, in, rows, 0);
  snprintf(got, sizeof got, "code %d, wire %.2f mm, M3 %.2f N*mm", code, rows[0].Dpr1, rows[0].M3);
  Expect(code == TORSVIT_PROJEKT_OK && rows[0].Dpr1 > 0 && rows[0].M3 > in.M2,
         "design from the shipped tables", got);
  FreeLibrary(module);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: installed_dll DLL MAJOR.MINOR.PATCH DESCRIPTION\n");
    return 2;
  }
  CheckVersion(argv[1], argv[2], argv[3]);
  if (strstr(argv[1], ".exe") == NULL) CheckDesign(argv[1]);
  return failures == 0 ? 0 : 1;
}

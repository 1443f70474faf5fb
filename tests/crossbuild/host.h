/* SPDX-License-Identifier: MIT */
/*
 * What the host programs of this folder share: loading a torsvit library
 * by its file, as a host does, and finding its five functions by name;
 * and reading the files it writes by their names in UTF-8.
 */
#ifndef TORSVIT_TESTS_CROSSBUILD_HOST_H
#define TORSVIT_TESTS_CROSSBUILD_HOST_H

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "torsvit/torsvit.h"

typedef uint8_t(TORSVIT_CALL* TProjektFn)(int32_t, TInputRec, TSpringRec*, int32_t);
typedef uint8_t(TORSVIT_CALL* TVerifyFn)(int32_t, TInputRec, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TUserFn)(int32_t, TInputRec, int32_t, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TSaveTmpFn)(int32_t, TSpringRec, int32_t);
typedef uint8_t(TORSVIT_CALL* TSaveUseFn)(int32_t, TSpringRec, int32_t, const TRecString*);

typedef struct {
  TProjektFn Projekt;
  TVerifyFn Verify;
  TUserFn User;
  TSaveTmpFn SaveTmp;
  TSaveUseFn SaveUse;
} TTorsvit;

/* The function called name, stored into the function pointer at fn:
   copied as bytes, since neither system hands out a typed pointer. */
#ifdef _WIN32
typedef HMODULE TLibrary;
static inline void HostBind(TLibrary lib, const char* name, void* fn) {
  FARPROC p = GetProcAddress(lib, name);
#else
typedef void* TLibrary;
static inline void HostBind(TLibrary lib, const char* name, void* fn) {
  void* p = dlsym(lib, name);
#endif
  if (p == NULL) {
    fprintf(stderr, "host: the library has no function %s\n", name);
    exit(2);
  }
  memcpy(fn, &p, sizeof p);
}

/* Loads the library at path and finds its functions; exits with 2 when
   either fails. */
static inline TTorsvit HostLoad(const char* path) {
  TTorsvit f;
#ifdef _WIN32
  /* By its full path: a relative one would be looked for beside this
     program first, where the build put another copy. */
  char full[MAX_PATH];
  TLibrary lib = NULL;
  const DWORD n = GetFullPathNameA(path, MAX_PATH, full, NULL);
  if (n > 0 && n < MAX_PATH) lib = LoadLibraryA(full);
#else
  TLibrary lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
  if (lib == NULL) {
    fprintf(stderr, "host: cannot load %s\n", path);
    exit(2);
  }
  HostBind(lib, "ECTQNPROJEKT", &f.Projekt);
  HostBind(lib, "ECTQNVERIFY", &f.Verify);
  HostBind(lib, "ECTQNUSER", &f.User);
  HostBind(lib, "ECTQNPSAVETMP", &f.SaveTmp);
  HostBind(lib, "ECTQNPSAVEUSE", &f.SaveUse);
  return f;
}

/* A file named in UTF-8 (the library turns the host's Windows-1251 names
   into the system's own), opened for reading or removed. */
static inline FILE* HostOpenUtf8(const char* path) {
#ifdef _WIN32
  wchar_t wide[1024];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 1024) == 0) return NULL;
  return _wfopen(wide, L"rb");
#else
  return fopen(path, "rb");
#endif
}

static inline void HostRemoveUtf8(const char* path) {
#ifdef _WIN32
  wchar_t wide[1024];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 1024) != 0) _wremove(wide);
#else
  remove(path);
#endif
}

static inline void HostSetName(TRecString* s, const char* bytes) {
  memset(s, 0, sizeof *s);
  s->Length = (uint8_t)strlen(bytes);
  memcpy(s->Chars, bytes, s->Length);
}

#endif

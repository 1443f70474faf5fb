/* SPDX-License-Identifier: MIT */
/* A Linux host that sets its own locale from the environment, as most
   programs do first thing, and saves a spring through ECTQNPSAVEUSE; the
   library either linked in (loaded before main) or opened with dlopen
   after the setlocale (built with SEPARATOR_DLOPEN, when the program does
   not link it at all). Either way the parameter file's general numbers
   must carry the decimal separator of the environment's numeric locale.

     separator_host linked|dlopen=LIBRARY SEPARATOR HOST-LOCALE

   HOST-LOCALE is what the host passes to setlocale(LC_ALL, ...); "-" passes
   "", the environment's. */
#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "torsvit/torsvit.h"

typedef uint8_t (*TSaveUseFn)(int32_t, TSpringRec, int32_t, const TRecString*);

int main(int argc, char** argv) {
  static TSpringRec spring;
  static TRecString name;
  char path[64], want[32], text[8192];
#ifdef SEPARATOR_DLOPEN
  TSaveUseFn save = NULL;
#else
  TSaveUseFn save = ECTQNPSAVEUSE;
#endif
  FILE* f;
  size_t n;
  int ok;
  const char* host;
  if (argc != 4 || strlen(argv[2]) != 1) {
    fprintf(stderr, "usage: %s linked|dlopen=LIBRARY SEPARATOR HOST-LOCALE\n", argv[0]);
    return 2;
  }
  host = strcmp(argv[3], "-") == 0 ? "" : argv[3];
  if (setlocale(LC_ALL, host) == NULL) {
    fprintf(stderr, "setlocale(LC_ALL, \"%s\") failed: is the locale installed?\n", host);
    return 2;
  }
  if (strncmp(argv[1], "dlopen=", 7) == 0) {
    /* Opened only now, after the host's setlocale. */
    void* lib = dlopen(argv[1] + 7, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
      fprintf(stderr, "dlopen: %s\n", dlerror());
      return 2;
    }
    *(void**)(&save) = dlsym(lib, "ECTQNPSAVEUSE");
    if (save == NULL) {
      fprintf(stderr, "dlsym: %s\n", dlerror());
      return 2;
    }
  }
  if (save == NULL) {
    fprintf(stderr, "this host opens the library with dlopen=LIBRARY\n");
    return 2;
  }
  spring.Dpr1 = 2.5;
  spring.D1 = 20;
  spring.N_Spire = 22.5;
  snprintf(path, sizeof path, "/tmp/torsvit-separator-%ld.txt", (long)getpid());
  name.Length = (uint8_t)strlen(path);
  memcpy(name.Chars, path, name.Length);
  if (save(TORSVIT_SPRING_REC_SIZE, spring, 0, &name) != 1) {
    fprintf(stderr, "ECTQNPSAVEUSE refused %s\n", path);
    return 1;
  }
  f = fopen(path, "rb");
  n = f != NULL ? fread(text, 1, sizeof text - 1, f) : 0;
  if (f != NULL) fclose(f);
  unlink(path);
  text[n] = '\0';
  snprintf(want, sizeof want, "\r\nDpr1 2%c5\r\n", argv[2][0]);
  ok = strstr(text, want) != NULL;
  snprintf(want, sizeof want, "\r\nN_Spire 22%c5\r\n", argv[2][0]);
  ok = ok && strstr(text, want) != NULL;
  printf("%s, host locale \"%s\" (numbers now %s): %s\n", argv[1], host,
         localeconv()->decimal_point, ok ? "the separator is right" : "WRONG separator");
  if (!ok) printf("%s", text);
  return ok ? 0 : 1;
}

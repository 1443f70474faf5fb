/* SPDX-License-Identifier: MIT */
/*
 * A host that loads the library the ways hosts do when they do not give a
 * full path, and then changes what the library's surroundings are:
 *
 *   torsvit_load_host relative LIBRARY REFERENCE DECOY
 *        LIBRARY is loaded by that relative name, REFERENCE (another copy
 *        with the same tables) by its full one; then the host moves into
 *        the folder DECOY, whose LIBRARY-relative folder holds no tables.
 *        The design through LIBRARY must still read the tables beside it
 *        and return what REFERENCE returns.
 *
 *   torsvit_load_host separator LIBRARY LOCALE
 *        started with LOCALE in its environment (LC_ALL), the host takes
 *        those regional settings before it loads LIBRARY, then saves a
 *        spring: the general-format numbers of the
 *        file carry a decimal separator of one ASCII character, the
 *        regional one or a point. Exits with 77 (skipped) when the system
 *        has no such locale.
 */
#include <locale.h>

#ifdef _WIN32
#include <direct.h>
#define ChangeDir _chdir
#else
#include <unistd.h>
#define ChangeDir chdir
#endif

#include "host.h"
#include "support/worked_example.h"

static TInputRec DesignTask(void) {
  TInputRec in;
  memset(&in, 0, sizeof in);
  TorsvitWorkedTask(&in);
  in.G = 81500;
  in.Klass_Spring = 1;
  in.Typ_Spring = 1;
  in.ResursN = 1000000;
  in.Mat_Spring.Length = 3;
  memcpy(in.Mat_Spring.Chars, TORSVIT_WORKED_MATERIAL, 3);
  return in;
}

static TLibrary LoadAsGiven(const char* path) {
#ifdef _WIN32
  return LoadLibraryA(path);
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

static int Relative(const char* library, const char* reference, const char* decoy) {
  static TSpringRec got[TORSVIT_DESIGN_ROWS], want[TORSVIT_DESIGN_ROWS];
  TTorsvit lib, ref;
  TLibrary handle = LoadAsGiven(library);
  uint8_t gotCode, wantCode;
  if (handle == NULL) {
    fprintf(stderr, "load_host: cannot load %s\n", library);
    return 2;
  }
  HostBind(handle, "ECTQNPROJEKT", &lib.Projekt);
  ref = HostLoad(reference);
  if (ChangeDir(decoy) != 0) {
    fprintf(stderr, "load_host: cannot enter %s\n", decoy);
    return 2;
  }
  wantCode = ref.Projekt(TORSVIT_INPUT_REC_SIZE, DesignTask(), want, 0);
  gotCode = lib.Projekt(TORSVIT_INPUT_REC_SIZE, DesignTask(), got, 0);
  if (wantCode != 0 || want[0].M3 <= 0) {
    fprintf(stderr, "load_host: the reference design failed (%u)\n", wantCode);
    return 1;
  }
  if (gotCode != wantCode || memcmp(got, want, sizeof got) != 0) {
    fprintf(stderr,
            "load_host: loaded by a relative name, the library read other tables after the host "
            "changed folder: code %u, M3 %.2f instead of code %u, M3 %.2f\n",
            gotCode, got[0].M3, wantCode, want[0].M3);
    return 1;
  }
  printf("load_host: the same design after the change of folder, M3 %.2f\n", got[0].M3);
  return 0;
}

static int Separator(const char* library, const char* locale) {
  TTorsvit lib;
  TSpringRec spring;
  TRecString name;
  const char* file = "separator.txt";
  char text[4096], expected[32];
  const struct lconv* regional;
  char sep;
  size_t n;
  FILE* f;
  if (setlocale(LC_ALL, locale) == NULL) {
    printf("load_host: skipped: no locale %s on this system\n", locale);
    return 77;
  }
  regional = localeconv();
  sep = regional->decimal_point[0] != '\0' && regional->decimal_point[1] == '\0' &&
                (unsigned char)regional->decimal_point[0] < 0x80
            ? regional->decimal_point[0]
            : '.';
  lib = HostLoad(library);
  memset(&spring, 0, sizeof spring);
  spring.Ro = 7850.25;
  memset(&name, 0, sizeof name);
  name.Length = (uint8_t)strlen(file);
  memcpy(name.Chars, file, name.Length);
  if (lib.SaveUse(TORSVIT_SPRING_REC_SIZE, spring, 0, &name) != 1) {
    fprintf(stderr, "load_host: the save failed\n");
    return 1;
  }
  f = fopen(file, "rb");
  if (f == NULL) return 1;
  n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  remove(file);
  text[n] = '\0';
  sprintf(expected, "\r\nRo 7850%c25\r\n", sep);
  if (strstr(text, expected) == NULL) {
    fprintf(stderr, "load_host: under %s the line Ro is not \"Ro 7850%c25\"\n", locale, sep);
    return 1;
  }
  printf("load_host: under %s the separator is \"%c\"\n", locale, sep);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "relative") == 0) return Relative(argv[2], argv[3], argv[4]);
  if (argc == 4 && strcmp(argv[1], "separator") == 0) return Separator(argv[2], argv[3]);
  fprintf(stderr,
          "usage: torsvit_load_host relative LIBRARY REFERENCE DECOY\n"
          "       torsvit_load_host separator LIBRARY LOCALE\n");
  return 2;
}

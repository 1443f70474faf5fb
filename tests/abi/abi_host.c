/* SPDX-License-Identifier: MIT */
/*
 * A Windows host of torsvit.dll, written the way host programs are: it
 * loads the DLL by name, looks the functions up by name and by ordinal and
 * calls them through stdcall function pointers with the records passed by
 * value. It checks the boundary, not the calculations:
 *
 *   abi_host calls   each function found by name and by ordinal at the
 *                    same address, no decorated name, every call leaving
 *                    the stack pointer where it was (the callee removes its
 *                    1492/1488/1492/1112/1116 argument bytes) whatever the
 *                    stack alignment, the records read from the right
 *                    places, the host's floating-point control words kept;
 *   abi_host fpu     the same five functions with floating-point exceptions
 *                    unmasked in the host, called with NaN, infinities,
 *                    negative, denormal and zero values in every double of
 *                    the input and spring records: no trap, and the host's
 *                    control words as they were after every call, and
 *                    after loading and unloading the library;
 *   abi_host places  a copy of the DLL and its tables installed under a
 *                    folder with a Cyrillic name and under one whose path is
 *                    longer than MAX_PATH: the library finds its tables and
 *                    writes torsvit.tmp there, and with its tables gone it
 *                    shows the two warnings through MessageBoxW (caught in
 *                    the DLL's import table, so nothing waits for a user)
 *                    with the right texts, captions and flags;
 *   abi_host separator C
 *                    a saved parameter file writes its general numbers with
 *                    the decimal separator C (the regional one under which
 *                    the test is started) and ends its lines with CR LF.
 *
 * Built with -O0 and a frame pointer: locals are then addressed from ebp,
 * so a callee that removes the wrong number of bytes shows up in the
 * measurement instead of corrupting the host's own variables.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "support/worked_example.h"
#include "torsvit/torsvit.h"

typedef uint8_t(TORSVIT_CALL* TProjektFn)(int32_t, TInputRec, TSpringRec*, int32_t);
typedef uint8_t(TORSVIT_CALL* TVerifyFn)(int32_t, TInputRec, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TUserFn)(int32_t, TInputRec, int32_t, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TSaveTmpFn)(int32_t, TSpringRec, int32_t);
typedef uint8_t(TORSVIT_CALL* TSaveUseFn)(int32_t, TSpringRec, int32_t, const TRecString*);
/* A host that declares ECTQNPROJEKT without its unread fourth parameter. */
typedef uint8_t(TORSVIT_CALL* TProjekt3Fn)(int32_t, TInputRec, TSpringRec*);

static int gFailures;
static int gChecks;

#define CHECK(cond, ...)                             \
  do {                                               \
    ++gChecks;                                       \
    if (!(cond)) {                                   \
      ++gFailures;                                   \
      printf("FAIL line %d: %s: ", __LINE__, #cond); \
      printf(__VA_ARGS__);                           \
      printf("\n");                                  \
      fflush(stdout);                                \
    }                                                \
  } while (0)

/*
 * Runs `call` and sets `delta` to how far the stack pointer moved across
 * it: esp is read before the arguments are put on the stack and again
 * after the call has returned. The caller's code was compiled for a callee
 * that removes exactly the declared argument bytes, so delta is 0 exactly
 * when it did, negative when it removed too few, positive when too many.
 * `shift` first moves the stack down by that many bytes, so that the callee
 * meets each stack alignment a Windows host may give it (4 is all the
 * platform promises). Afterwards esp is put back where the compiler expects
 * it, so that one unbalanced call does not derail the rest of the run.
 */
#define CALL_MEASURED(shift, delta, result, call)                     \
  do {                                                                \
    uintptr_t esp_in_, esp_out_;                                      \
    __asm__ volatile("movl %%esp, %0\n\tsubl %1, %%esp"               \
                     : "=&r"(esp_in_)                                 \
                     : "r"((uintptr_t)(shift))                        \
                     : "memory");                                     \
    result = call;                                                    \
    __asm__ volatile("movl %%esp, %0" : "=r"(esp_out_) : : "memory"); \
    __asm__ volatile("movl %0, %%esp" : : "r"(esp_in_) : "memory");   \
    delta = (long)esp_out_ - ((long)esp_in_ - (long)(shift));         \
  } while (0)

/* ---- Floating-point environment of the host ----------------------------- */

typedef struct TFpuWords {
  unsigned short X87Control;
  unsigned Mxcsr;
} TFpuWords;

static TFpuWords ReadFpu(unsigned short* x87Status) {
  TFpuWords w;
  unsigned short status;
  __asm__ volatile("fnstcw %0" : "=m"(w.X87Control));
  __asm__ volatile("fnstsw %0" : "=m"(status));
  __asm__ volatile("stmxcsr %0" : "=m"(w.Mxcsr));
  if (x87Status != NULL) *x87Status = status;
  return w;
}

static void WriteFpu(TFpuWords w) {
  __asm__ volatile("fnclex");
  __asm__ volatile("fldcw %0" : : "m"(w.X87Control));
  __asm__ volatile("ldmxcsr %0" : : "m"(w.Mxcsr));
}

/* What a C program starts with on Windows: everything masked, nearest. */
static const TFpuWords kMasked = {0x027F, 0x1F80};
/* Every exception unmasked, x87 at 64-bit precision: a host that wants to
   hear of every invalid operation. */
static const TFpuWords kUnmasked = {0x0340, 0x0000};
/* Unmasked, rounding toward zero, flush-to-zero and denormals-are-zero:
   nothing of this may leak into the library's arithmetic or stay behind. */
static const TFpuWords kUnmaskedOdd = {0x0F40, 0xE040};
/* Invalid operation, division by zero and overflow unmasked, the rest
   masked: as many Windows hosts run from their start, so also while they
   load the library. (The reserved bit 6 of the x87 word reads as set.) */
static const TFpuWords kUnmaskedAtLoad = {0x1372, 0x1900};

/* ---- Floating-point traps ----------------------------------------------- */

/* A trap that reaches the host is counted and then masked in the trapping
   context, so the run goes on and reports every call that trapped. */
static volatile LONG gTraps;
static volatile DWORD gLastTrap;

static int IsFloatTrap(DWORD code) {
  switch (code) {
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_STACK_CHECK:
    case STATUS_FLOAT_UNDERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: return 1;
    default: return 0;
  }
}

static LONG CALLBACK OnTrap(EXCEPTION_POINTERS* e) {
  CONTEXT* c = e->ContextRecord;
  if (!IsFloatTrap(e->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  InterlockedIncrement(&gTraps);
  gLastTrap = e->ExceptionRecord->ExceptionCode;
  c->FloatSave.ControlWord |= 0x3F;
  c->FloatSave.StatusWord &= ~0xFFu;
  if (c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) {
    /* The FXSAVE image: MXCSR at byte 24. */
    DWORD mxcsr;
    memcpy(&mxcsr, c->ExtendedRegisters + 24, sizeof mxcsr);
    mxcsr = (mxcsr | 0x1F80u) & ~0x3Fu;
    memcpy(c->ExtendedRegisters + 24, &mxcsr, sizeof mxcsr);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

/* ---- The library --------------------------------------------------------- */

typedef struct TLib {
  HMODULE Module;
  TProjektFn Projekt;
  TVerifyFn Verify;
  TUserFn User;
  TSaveTmpFn SaveTmp;
  TSaveUseFn SaveUse;
  char Dir[MAX_PATH];
} TLib;

/* Function pointers pass through a byte copy: C has no conversion between
   GetProcAddress's type and ours that -Wpedantic accepts. */
#define ASSIGN_FN(dst, src) memcpy(&(dst), &(src), sizeof(dst))

static const char* const kNames[5] = {"ECTQNUSER", "ECTQNVERIFY", "ECTQNPROJEKT", "ECTQNPSAVETMP",
                                      "ECTQNPSAVEUSE"};
static const int kArgBytes[5] = {1492, 1488, 1492, 1112, 1116};

static int LoadLib(TLib* lib) {
  FARPROC byName[5];
  int i;
  memset(lib, 0, sizeof *lib);
  lib->Module = LoadLibraryA("torsvit.dll");
  CHECK(lib->Module != NULL, "LoadLibrary(\"torsvit.dll\") failed, error %lu", GetLastError());
  if (lib->Module == NULL) return 0;
  for (i = 0; i < 5; ++i) {
    char decorated[64];
    FARPROC byOrdinal = GetProcAddress(lib->Module, MAKEINTRESOURCEA(i + 1));
    byName[i] = GetProcAddress(lib->Module, kNames[i]);
    CHECK(byName[i] != NULL, "%s not found by name", kNames[i]);
    CHECK(byOrdinal == byName[i], "ordinal %d is not %s", i + 1, kNames[i]);
    /* Only the plain names: a decorated alias would be a second contract. */
    snprintf(decorated, sizeof decorated, "%s@%d", kNames[i], kArgBytes[i]);
    CHECK(GetProcAddress(lib->Module, decorated) == NULL, "%s is exported", decorated);
    snprintf(decorated, sizeof decorated, "_%s@%d", kNames[i], kArgBytes[i]);
    CHECK(GetProcAddress(lib->Module, decorated) == NULL, "%s is exported", decorated);
  }
  CHECK(GetProcAddress(lib->Module, MAKEINTRESOURCEA(6)) == NULL, "an ordinal 6 is exported");
  for (i = 0; i < 5; ++i)
    if (byName[i] == NULL) return 0;
  ASSIGN_FN(lib->User, byName[0]);
  ASSIGN_FN(lib->Verify, byName[1]);
  ASSIGN_FN(lib->Projekt, byName[2]);
  ASSIGN_FN(lib->SaveTmp, byName[3]);
  ASSIGN_FN(lib->SaveUse, byName[4]);
  {
    DWORD n = GetModuleFileNameA(lib->Module, lib->Dir, MAX_PATH);
    char* cut;
    CHECK(n > 0 && n < MAX_PATH, "no file name for the loaded module");
    cut = strrchr(lib->Dir, '\\');
    if (cut != NULL) cut[1] = '\0';
  }
  return 1;
}

/* ---- Records ------------------------------------------------------------- */

static void SetDouble(void* record, size_t offset, uint64_t bits) {
  memcpy((unsigned char*)record + offset, &bits, sizeof bits);
}

static void SetString(TRecString* s, const char* text) {
  size_t n = strlen(text);
  memset(s, 0, sizeof *s);
  s->Length = (uint8_t)n;
  memcpy(s->Chars, text, n);
}

/* Bit patterns, so that the host itself never loads a signalling NaN into
   a register while its exceptions are unmasked. */
#define D_BITS(hi, lo) (((uint64_t)(hi) << 32) | (uint64_t)(lo))

/* The design task of the header's worked example, with its first
   candidate's spring for the calls that check or complete one. Its figures
   are ordinary numbers, which the x87 loads and stores exactly and without
   a flag. */
static void WorkedExample(TInputRec* in) {
  memset(in, 0, sizeof *in);
  TorsvitWorkedTask(in);
  TorsvitWorkedCandidate(in);
  in->Klass_Spring = 1;
  in->Typ_Spring = 1;
  in->ScrolBarNs = 3;
  SetString(&in->Mat_Spring, "ABI-MAT-7");
}

/* A spring record as a save receives it. */
static void SomeSpring(TSpringRec* r) {
  memset(r, 0, sizeof *r);
  SetDouble(r, offsetof(TSpringRec, Dpr1), D_BITS(0x40040000, 0));    /* 2.5 */
  SetDouble(r, offsetof(TSpringRec, D1), D_BITS(0x40340000, 0));      /* 20 */
  SetDouble(r, offsetof(TSpringRec, N_Spire), D_BITS(0x40368000, 0)); /* 22.5 */
  SetDouble(r, offsetof(TSpringRec, M3), D_BITS(0x40954E28, 0xF5C28F5C));
  r->Klass_Spring = 1;
  r->Typ_Spring = 1;
  r->ScrolBarNs = 3;
  SetString(&r->Mat_Spring, "ABI-MAT-7");
}

static int AllBytes(const void* p, size_t n, unsigned char value) {
  const unsigned char* b = (const unsigned char*)p;
  size_t i;
  for (i = 0; i < n; ++i)
    if (b[i] != value) return 0;
  return 1;
}

/* The whole file, or an empty buffer with *size 0 when it is missing. */
static char* ReadFileText(const char* path, size_t* size) {
  char* text = NULL;
  long n;
  FILE* f = fopen(path, "rb");
  *size = 0;
  if (f == NULL) return NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    text = (char*)calloc((size_t)n + 1, 1);
    if (text != NULL) *size = fread(text, 1, (size_t)n, f);
  }
  fclose(f);
  return text;
}

static int FileHolds(const char* path, const char* needle) {
  size_t size;
  char* text = ReadFileText(path, &size);
  int found = text != NULL && size > 0 && strstr(text, needle) != NULL;
  free(text);
  return found;
}

/* ---- abi_host calls ------------------------------------------------------ */

/* The measurement proves itself first: a callee that removes nothing must
   show as -1488, one that removes its arguments as 0. */
static uint8_t __cdecl RemovesNothing(int32_t size, TInputRec in, TSpringRec* row) {
  (void)in;
  (void)row;
  return (uint8_t)size;
}

static uint8_t TORSVIT_CALL RemovesItsArguments(int32_t size, TInputRec in, TSpringRec* row) {
  (void)in;
  (void)row;
  return (uint8_t)size;
}

static void SelfTestMeasurement(void) {
  TInputRec in;
  TSpringRec row;
  uint8_t(__cdecl * cdeclFn)(int32_t, TInputRec, TSpringRec*) = RemovesNothing;
  TVerifyFn f;
  uint8_t rc;
  long delta;
  int shift;
  memset(&in, 0, sizeof in);
  for (shift = 0; shift < 16; shift += 4) {
    ASSIGN_FN(f, cdeclFn);
    CALL_MEASURED(shift, delta, rc, f(7, in, &row));
    CHECK(delta == -1488 && rc == 7, "a cdecl callee measured as %ld", delta);
    f = RemovesItsArguments;
    CALL_MEASURED(shift, delta, rc, f(7, in, &row));
    CHECK(delta == 0 && rc == 7, "a stdcall callee measured as %ld", delta);
  }
}

static void CheckWords(const char* what, TFpuWords want) {
  unsigned short status;
  TFpuWords got = ReadFpu(&status);
  CHECK(got.X87Control == want.X87Control, "%s: x87 control word %04x, the host had %04x", what,
        got.X87Control, want.X87Control);
  CHECK(got.Mxcsr == want.Mxcsr, "%s: MXCSR %08x, the host had %08x", what, got.Mxcsr, want.Mxcsr);
  /* A flag left pending would trap at the host's next x87 instruction. */
  CHECK((status & 0xFF) == 0, "%s: x87 status word %04x has exception flags", what, status);
}

/* After loading or unloading: the host's words, and no exception flag
   pending that they unmask. (The system's own loading code may leave a
   masked flag such as inexact behind, as it does for any DLL that brings
   USER32 in; a masked flag never traps.) */
static void CheckWordsAround(const char* what, TFpuWords want) {
  unsigned short status;
  TFpuWords got = ReadFpu(&status);
  CHECK(got.X87Control == want.X87Control, "%s: x87 control word %04x, the host had %04x", what,
        got.X87Control, want.X87Control);
  CHECK(got.Mxcsr == want.Mxcsr, "%s: MXCSR %08x, the host had %08x", what, got.Mxcsr, want.Mxcsr);
  CHECK((status & ~got.X87Control & 0x3F) == 0, "%s: x87 status word %04x has unmasked flags", what,
        status);
  CHECK((got.Mxcsr & ~(got.Mxcsr >> 7) & 0x3F) == 0, "%s: MXCSR %08x has unmasked flags", what,
        got.Mxcsr);
}

static void RunCalls(const TLib* lib) {
  TInputRec in;
  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  TSpringRec row, spring;
  TRecString name;
  char path[MAX_PATH + 32], tmpFile[MAX_PATH + 32];
  uint8_t rc;
  long delta;
  int shift, i;

  WorkedExample(&in);
  SomeSpring(&spring);
  snprintf(tmpFile, sizeof tmpFile, "%storsvit.tmp", lib->Dir);
  {
    char tempDir[MAX_PATH];
    GetTempPathA(MAX_PATH, tempDir);
    snprintf(path, sizeof path, "%storsvit-abi-%lu.txt", tempDir, GetCurrentProcessId());
  }
  SetString(&name, path);

  for (shift = 0; shift < 16; shift += 4) {
    WriteFpu(kMasked);

    /* Wrong sizes: the size codes, the caller's buffers untouched. */
    memset(rows, 0xA5, sizeof rows);
    CALL_MEASURED(shift, delta, rc, lib->Projekt(TORSVIT_SPRING_REC_SIZE, in, rows, 0x5A5A5A5A));
    CHECK(delta == 0, "ECTQNPROJEKT moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == TORSVIT_PROJEKT_SIZE, "ECTQNPROJEKT size 1104 gave %u", rc);
    CHECK(AllBytes(rows, sizeof rows, 0xA5), "ECTQNPROJEKT with a wrong size wrote to Rows");

    memset(&row, 0xA5, sizeof row);
    CALL_MEASURED(shift, delta, rc, lib->Verify(TORSVIT_SPRING_REC_SIZE, in, &row));
    CHECK(delta == 0, "ECTQNVERIFY moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == TORSVIT_VERIFY_SIZE, "ECTQNVERIFY size 1104 gave %u", rc);
    CHECK(AllBytes(&row, sizeof row, 0xA5), "ECTQNVERIFY with a wrong size wrote to Row");

    memset(&row, 0xA5, sizeof row);
    CALL_MEASURED(shift, delta, rc, lib->User(TORSVIT_SPRING_REC_SIZE, in, 0, &row));
    CHECK(delta == 0, "ECTQNUSER moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == TORSVIT_USER_SIZE, "ECTQNUSER size 1104 gave %u", rc);
    CHECK(AllBytes(&row, sizeof row, 0xA5), "ECTQNUSER with a wrong size wrote to Row");

    DeleteFileA(path);
    CALL_MEASURED(shift, delta, rc, lib->SaveUse(TORSVIT_INPUT_REC_SIZE, spring, 0, &name));
    CHECK(delta == 0, "ECTQNPSAVEUSE moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == 0, "ECTQNPSAVEUSE size 1480 gave %u", rc);
    CHECK(GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES, "a refused save wrote %s", path);

    DeleteFileA(tmpFile);
    CALL_MEASURED(shift, delta, rc, lib->SaveTmp(TORSVIT_INPUT_REC_SIZE, spring, 0));
    CHECK(delta == 0, "ECTQNPSAVETMP moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == 0, "ECTQNPSAVETMP size 1480 gave %u", rc);
    CHECK(GetFileAttributesA(tmpFile) == INVALID_FILE_ATTRIBUTES, "a refused save wrote %s",
          tmpFile);

    /* Good sizes. Mode, Row and the records come after a 1480-byte record
       on the stack: each is found only if the layout of the call is right. */
    memset(&row, 0xA5, sizeof row);
    CALL_MEASURED(shift, delta, rc, lib->User(TORSVIT_INPUT_REC_SIZE, in, 3, &row));
    CHECK(delta == 0, "ECTQNUSER moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == TORSVIT_USER_FAILED, "ECTQNUSER mode 3 gave %u", rc);
    CHECK(AllBytes(&row, sizeof row, 0), "ECTQNUSER mode 3 left Row not cleared");

    for (i = 0; i < 3; ++i) {
      memset(&row, 0xA5, sizeof row);
      CALL_MEASURED(shift, delta, rc, lib->User(TORSVIT_INPUT_REC_SIZE, in, i, &row));
      CHECK(delta == 0, "ECTQNUSER mode %d moved esp by %ld (shift %d)", i, delta, shift);
      CHECK(rc <= 1, "ECTQNUSER mode %d gave %u", i, rc);
      CHECK(rc == 0 || AllBytes(&row, sizeof row, 0), "ECTQNUSER code %u left Row not cleared", rc);
    }

    memset(&row, 0xA5, sizeof row);
    CALL_MEASURED(shift, delta, rc, lib->Verify(TORSVIT_INPUT_REC_SIZE, in, &row));
    CHECK(delta == 0, "ECTQNVERIFY moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == 0 || (rc >= 4 && rc <= 8), "ECTQNVERIFY gave %u", rc);
    CHECK(rc == 0 || AllBytes(&row, sizeof row, 0), "ECTQNVERIFY code %u left Row not cleared", rc);

    memset(rows, 0xA5, sizeof rows);
    CALL_MEASURED(shift, delta, rc, lib->Projekt(TORSVIT_INPUT_REC_SIZE, in, rows, 0x5A5A5A5A));
    CHECK(delta == 0, "ECTQNPROJEKT moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc <= 1 || rc == 4, "ECTQNPROJEKT gave %u", rc);
    if (rc == TORSVIT_PROJEKT_OK) {
      CHECK(rows[0].Dpr1 > 0.0001, "ECTQNPROJEKT code 0 without a wire in row 0");
    } else {
      CHECK(AllBytes(&rows[0], sizeof rows[0], 0), "ECTQNPROJEKT code %u: row 0 not cleared", rc);
      CHECK(AllBytes(&rows[1], sizeof rows - sizeof rows[0], 0xA5),
            "ECTQNPROJEKT code %u wrote beyond row 0", rc);
    }

    /* The record by value and the name behind the pointer both reach the
       file. */
    CALL_MEASURED(shift, delta, rc, lib->SaveUse(TORSVIT_SPRING_REC_SIZE, spring, 0, &name));
    CHECK(delta == 0, "ECTQNPSAVEUSE moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == 1, "ECTQNPSAVEUSE gave %u", rc);
    CHECK(FileHolds(path, "ABI-MAT-7"), "%s does not hold the saved record", path);
    DeleteFileA(path);

    CALL_MEASURED(shift, delta, rc, lib->SaveTmp(TORSVIT_SPRING_REC_SIZE, spring, 0));
    CHECK(delta == 0, "ECTQNPSAVETMP moved esp by %ld (shift %d)", delta, shift);
    CHECK(rc == 1, "ECTQNPSAVETMP gave %u", rc);
    CHECK(FileHolds(tmpFile, "ABI-MAT-7"), "%s does not hold the saved record", tmpFile);
    DeleteFileA(tmpFile);

    CheckWords("after the calls", kMasked);

    /* The four bytes such a host never pushed are removed all the same. */
    {
      TProjekt3Fn three;
      ASSIGN_FN(three, lib->Projekt);
      CALL_MEASURED(shift, delta, rc, three(TORSVIT_SPRING_REC_SIZE, in, rows));
      CHECK(delta == 4, "a three-parameter ECTQNPROJEKT moved esp by %ld, not 4", delta);
    }
  }

  /* A host with its own rounding and flush modes gets them back. */
  WriteFpu(kUnmaskedOdd);
  CALL_MEASURED(0, delta, rc, lib->Verify(TORSVIT_INPUT_REC_SIZE, in, &row));
  CheckWords("ECTQNVERIFY under a host's own modes", kUnmaskedOdd);
  WriteFpu(kMasked);
  (void)rc;
}

/* ---- abi_host fpu -------------------------------------------------------- */

typedef struct TSpecial {
  const char* Name;
  uint64_t Bits;
} TSpecial;

static const TSpecial kSpecials[] = {
    {"quiet NaN", D_BITS(0x7FF80000, 0)},
    {"negative quiet NaN", D_BITS(0xFFF80000, 0)},
    {"signalling NaN", D_BITS(0x7FF00000, 1)},
    {"+infinity", D_BITS(0x7FF00000, 0)},
    {"-infinity", D_BITS(0xFFF00000, 0)},
    {"-1", D_BITS(0xBFF00000, 0)},
    {"-largest", D_BITS(0xFFEFFFFF, 0xFFFFFFFF)},
    {"largest", D_BITS(0x7FEFFFFF, 0xFFFFFFFF)},
    {"smallest denormal", D_BITS(0, 1)},
    {"largest denormal", D_BITS(0x000FFFFF, 0xFFFFFFFF)},
    {"negative denormal", D_BITS(0x80000000, 1)},
    {"zero", 0},
    {"-0", D_BITS(0x80000000, 0)},
};
#define SPECIAL_COUNT ((int)(sizeof kSpecials / sizeof kSpecials[0]))

#define IN_DOUBLE(f) offsetof(TInputRec, f)
static const size_t kInputDoubles[] = {
    IN_DOUBLE(Tau),     IN_DOUBLE(RTau),      IN_DOUBLE(InpTau), IN_DOUBLE(G),
    IN_DOUBLE(Ro),      IN_DOUBLE(E),         IN_DOUBLE(Mu),     IN_DOUBLE(rGhd),
    IN_DOUBLE(Ghd),     IN_DOUBLE(Clearance), IN_DOUBLE(Dpr1),   IN_DOUBLE(D1),
    IN_DOUBLE(AngleN),  IN_DOUBLE(N_Spire),   IN_DOUBLE(T),      IN_DOUBLE(ResursN),
    IN_DOUBLE(M0),      IN_DOUBLE(M1),        IN_DOUBLE(M2),     IN_DOUBLE(M3),
    IN_DOUBLE(T0),      IN_DOUBLE(T1),        IN_DOUBLE(T3),     IN_DOUBLE(N_SpireX),
    IN_DOUBLE(N_SpireA)};
#define SP_DOUBLE(f) offsetof(TSpringRec, f)
static const size_t kSpringDoubles[] = {
    SP_DOUBLE(Tau),      SP_DOUBLE(RTau),     SP_DOUBLE(InpTau),      SP_DOUBLE(G),
    SP_DOUBLE(Ro),       SP_DOUBLE(E),        SP_DOUBLE(Mu),          SP_DOUBLE(rGhd),
    SP_DOUBLE(Ghd),      SP_DOUBLE(Coef_Z),   SP_DOUBLE(Clearance),   SP_DOUBLE(T),
    SP_DOUBLE(Dpr1),     SP_DOUBLE(D1),       SP_DOUBLE(AngleN),      SP_DOUBLE(SpringN),
    SP_DOUBLE(ResursN),  SP_DOUBLE(Ho),       SP_DOUBLE(M0),          SP_DOUBLE(M1),
    SP_DOUBLE(M2),       SP_DOUBLE(M3),       SP_DOUBLE(T0),          SP_DOUBLE(T1),
    SP_DOUBLE(T2),       SP_DOUBLE(T3),       SP_DOUBLE(T2p),         SP_DOUBLE(N_Spire),
    SP_DOUBLE(N_SpireA), SP_DOUBLE(N_SpireX), SP_DOUBLE(Mass_Spring), SP_DOUBLE(Lr_Spring),
    SP_DOUBLE(C_Spring)};
#define COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))

typedef struct TFpuRun {
  const TLib* Lib;
  TFpuWords Host;
  const TRecString* Name;
  char What[160];
  long Calls;
} TFpuRun;

/* One call of each function with the host's words unmasked only for the
   call itself: the host's own code in between must not trap either. */
#define UNMASKED_CALL(run, label, ok, call)                                          \
  do {                                                                               \
    LONG traps_ = gTraps;                                                            \
    long delta_;                                                                     \
    uint8_t rc_;                                                                     \
    WriteFpu((run)->Host);                                                           \
    CALL_MEASURED(0, delta_, rc_, call);                                             \
    CheckWords(label, (run)->Host);                                                  \
    WriteFpu(kMasked);                                                               \
    ++(run)->Calls;                                                                  \
    CHECK(gTraps == traps_, "%s, %s: trapped (exception %08lx)", label, (run)->What, \
          (unsigned long)gLastTrap);                                                 \
    CHECK(delta_ == 0, "%s, %s: esp moved by %ld", label, (run)->What, delta_);      \
    CHECK(ok, "%s, %s: code %u", label, (run)->What, rc_);                           \
  } while (0)

static void CallAllInputs(TFpuRun* run, const TInputRec* in) {
  const TLib* lib = run->Lib;
  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  TSpringRec row;
  int mode;
  UNMASKED_CALL(run, "ECTQNPROJEKT", rc_ <= 2 || rc_ == 4,
                lib->Projekt(TORSVIT_INPUT_REC_SIZE, *in, rows, 0));
  UNMASKED_CALL(run, "ECTQNVERIFY", rc_ == 0 || (rc_ >= 2 && rc_ <= 8),
                lib->Verify(TORSVIT_INPUT_REC_SIZE, *in, &row));
  for (mode = 0; mode < 3; ++mode)
    UNMASKED_CALL(run, "ECTQNUSER", rc_ <= 1, lib->User(TORSVIT_INPUT_REC_SIZE, *in, mode, &row));
}

static void CallAllSprings(TFpuRun* run, const TSpringRec* spring) {
  const TLib* lib = run->Lib;
  UNMASKED_CALL(run, "ECTQNPSAVETMP", rc_ == 1, lib->SaveTmp(TORSVIT_SPRING_REC_SIZE, *spring, 0));
  UNMASKED_CALL(run, "ECTQNPSAVEUSE", rc_ == 1,
                lib->SaveUse(TORSVIT_SPRING_REC_SIZE, *spring, 0, run->Name));
}

/* The measurement proves itself: a division by zero in the host itself,
   with the host's exceptions unmasked, must reach the trap counter. */
static void SelfTestTrap(void) {
  volatile double zero = 0.0, one = 1.0, q;
  LONG before = gTraps;
  WriteFpu(kUnmasked);
  q = one / zero;
  WriteFpu(kMasked);
  (void)q;
  CHECK(gTraps == before + 1, "an unmasked division by zero in the host was not seen");
}

static void RunFpu(const TLib* lib) {
  static const TFpuWords* const hosts[2] = {&kUnmasked, &kUnmaskedOdd};
  TFpuRun run;
  TInputRec in;
  TSpringRec spring;
  TRecString name;
  char path[MAX_PATH + 32], tempDir[MAX_PATH];
  int h, v;
  size_t f;

  SelfTestTrap();

  GetTempPathA(MAX_PATH, tempDir);
  snprintf(path, sizeof path, "%storsvit-fpu-%lu.txt", tempDir, GetCurrentProcessId());
  SetString(&name, path);
  memset(&run, 0, sizeof run);
  run.Lib = lib;
  run.Name = &name;

  for (h = 0; h < 2; ++h) {
    run.Host = *hosts[h];
    for (v = 0; v < SPECIAL_COUNT; ++v) {
      /* The value in every double at once... */
      WorkedExample(&in);
      for (f = 0; f < COUNT_OF(kInputDoubles); ++f)
        SetDouble(&in, kInputDoubles[f], kSpecials[v].Bits);
      snprintf(run.What, sizeof run.What, "%s in every input double", kSpecials[v].Name);
      CallAllInputs(&run, &in);
      SomeSpring(&spring);
      for (f = 0; f < COUNT_OF(kSpringDoubles); ++f)
        SetDouble(&spring, kSpringDoubles[f], kSpecials[v].Bits);
      snprintf(run.What, sizeof run.What, "%s in every spring double", kSpecials[v].Name);
      CallAllSprings(&run, &spring);
      /* ...and in one double of an otherwise sound task, so that the
         calculation gets as far as that value. */
      for (f = 0; f < COUNT_OF(kInputDoubles); ++f) {
        WorkedExample(&in);
        SetDouble(&in, kInputDoubles[f], kSpecials[v].Bits);
        snprintf(run.What, sizeof run.What, "%s in the input double at %u", kSpecials[v].Name,
                 (unsigned)kInputDoubles[f]);
        CallAllInputs(&run, &in);
      }
      for (f = 0; f < COUNT_OF(kSpringDoubles); ++f) {
        SomeSpring(&spring);
        SetDouble(&spring, kSpringDoubles[f], kSpecials[v].Bits);
        snprintf(run.What, sizeof run.What, "%s in the spring double at %u", kSpecials[v].Name,
                 (unsigned)kSpringDoubles[f]);
        CallAllSprings(&run, &spring);
      }
    }
  }
  DeleteFileA(path);
  {
    char tmpFile[MAX_PATH + 32];
    snprintf(tmpFile, sizeof tmpFile, "%storsvit.tmp", lib->Dir);
    DeleteFileA(tmpFile);
  }
  printf("%ld calls with the host's exceptions unmasked\n", run.Calls);
}

/* ---- abi_host separator C ----------------------------------------------- */

/* The general-format numbers of a parameter file carry the regional
   decimal separator that was in force when the library was loaded. */
static void RunSeparator(const TLib* lib, char separator) {
  TSpringRec spring;
  TRecString name;
  char path[MAX_PATH + 32], tempDir[MAX_PATH], want[64];
  size_t size;
  char* text;
  uint8_t rc;

  GetTempPathA(MAX_PATH, tempDir);
  snprintf(path, sizeof path, "%storsvit-sep-%lu.txt", tempDir, GetCurrentProcessId());
  SetString(&name, path);
  SomeSpring(&spring);
  rc = lib->SaveUse(TORSVIT_SPRING_REC_SIZE, spring, 0, &name);
  CHECK(rc == 1, "ECTQNPSAVEUSE gave %u", rc);
  text = ReadFileText(path, &size);
  CHECK(text != NULL && size > 0, "%s was not written", path);
  if (text != NULL) {
    snprintf(want, sizeof want, "\r\nDpr1 2%c5\r\n", separator);
    CHECK(strstr(text, want) != NULL, "no line \"Dpr1 2%c5\" ended by CR LF in %s", separator,
          path);
    snprintf(want, sizeof want, "\r\nN_Spire 22%c5\r\n", separator);
    CHECK(strstr(text, want) != NULL, "no line \"N_Spire 22%c5\" ended by CR LF in %s", separator,
          path);
    CHECK(size >= 3 && strcmp(text + size - 3, "#\r\n") == 0, "%s does not end with \"#\" CR LF",
          path);
  }
  free(text);
  DeleteFileA(path);
}

/* ---- abi_host places ----------------------------------------------------- */

/* What the library asked MessageBoxW to show. */
typedef struct TBox {
  wchar_t Caption[64];
  wchar_t Text[128];
  UINT Flags;
  int HasOwner;
} TBox;

#define MAX_BOXES 8
static TBox gBoxes[MAX_BOXES];
static int gBoxCount;

static int WINAPI CatchMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  if (gBoxCount < MAX_BOXES) {
    TBox* b = &gBoxes[gBoxCount];
    lstrcpynW(b->Text, text != NULL ? text : L"(null)", 128);
    lstrcpynW(b->Caption, caption != NULL ? caption : L"(null)", 64);
    b->Flags = flags;
    b->HasOwner = owner != NULL;
  }
  ++gBoxCount;
  return IDOK;
}

/* Points the module's import of dll!name at hook. 1 when it was found. */
static int HookImport(HMODULE module, const char* dll, const char* name, FARPROC hook) {
  unsigned char* base = (unsigned char*)module;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY* dir = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir->VirtualAddress);
  if (dir->VirtualAddress == 0) return 0;
  for (; d->Name != 0; ++d) {
    const IMAGE_THUNK_DATA* names;
    IMAGE_THUNK_DATA* slots;
    if (lstrcmpiA((const char*)(base + d->Name), dll) != 0) continue;
    names = (const IMAGE_THUNK_DATA*)(base + (d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk
                                                                         : d->FirstThunk));
    slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      const IMAGE_IMPORT_BY_NAME* byName;
      DWORD old;
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      byName = (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
      if (strcmp((const char*)byName->Name, name) != 0) continue;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
        return 0;
      memcpy(&slots->u1.Function, &hook, sizeof hook);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return 1;
    }
  }
  return 0;
}

static const wchar_t* const kTables[5] = {L"spces000.DBF", L"spces001.DBF", L"spces002.DBF",
                                          L"spces003.DBF", L"spces004.DBF"};

/* "База SPCES000.DBF не доступна" and "База SPCES001.DBF не доступна". */
#define NOT_AVAILABLE L" \x043D\x0435 \x0434\x043E\x0441\x0442\x0443\x043F\x043D\x0430"
static const wchar_t kNoCatalogue[] = L"\x0411\x0430\x0437\x0430 SPCES000.DBF" NOT_AVAILABLE;
static const wchar_t kNoGeneral[] = L"\x0411\x0430\x0437\x0430 SPCES001.DBF" NOT_AVAILABLE;

static void JoinW(wchar_t* out, size_t size, const wchar_t* dir, const wchar_t* name) {
  swprintf(out, size, L"%ls%ls", dir, name);
  out[size - 1] = L'\0';
}

/* Makes dir (ending in a backslash) and every folder above it. */
static int MakeFolders(const wchar_t* dir) {
  wchar_t part[1024];
  size_t i, n = wcslen(dir);
  /* Past the \\?\ prefix and the drive, which exist. */
  size_t from = wcsncmp(dir, L"\\\\?\\", 4) == 0 ? 7 : 3;
  if (n >= COUNT_OF(part)) return 0;
  for (i = from; i < n; ++i) {
    if (dir[i] != L'\\') continue;
    wmemcpy(part, dir, i);
    part[i] = L'\0';
    if (!CreateDirectoryW(part, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  }
  return 1;
}

static int CopyBeside(const wchar_t* from, const wchar_t* to, const wchar_t* name) {
  wchar_t a[1024], b[1024];
  JoinW(a, COUNT_OF(a), from, name);
  JoinW(b, COUNT_OF(b), to, name);
  return CopyFileW(a, b, FALSE) != 0;
}

static void DeleteBeside(const wchar_t* dir, const wchar_t* name) {
  wchar_t p[1024];
  JoinW(p, COUNT_OF(p), dir, name);
  DeleteFileW(p);
}

/* Whether dir\name exists and holds needle. */
static int WideFileHolds(const wchar_t* dir, const wchar_t* name, const char* needle) {
  wchar_t p[1024];
  char text[8192];
  DWORD got = 0;
  HANDLE h;
  JoinW(p, COUNT_OF(p), dir, name);
  h = CreateFileW(p, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  if (!ReadFile(h, text, sizeof text - 1, &got, NULL)) got = 0;
  CloseHandle(h);
  text[got] = '\0';
  return strstr(text, needle) != NULL;
}

/* The host's title as the library captions its plain message: the
   program's file name without its extension. */
static void HostTitle(wchar_t* title, size_t size) {
  wchar_t file[MAX_PATH];
  const wchar_t* name;
  wchar_t* dot;
  GetModuleFileNameW(NULL, file, MAX_PATH);
  name = wcsrchr(file, L'\\');
  name = name != NULL ? name + 1 : file;
  lstrcpynW(title, name, (int)size);
  dot = wcsrchr(title, L'.');
  if (dot != NULL) *dot = L'\0';
}

static TSpringRec gPlaceRows[TORSVIT_DESIGN_ROWS];
static int gPlaceRowsKept;

/* The library installed in dir with its tables, as a host finds it there:
   its own folder is where it reads the tables and writes torsvit.tmp,
   whatever the folder's name and length; and with a table gone it says so
   in the box that belongs to that table. */
static void CheckPlace(const wchar_t* own, const wchar_t* dir, const char* what) {
  TProjektFn projekt;
  TSaveTmpFn saveTmp;
  FARPROC p, s;
  HMODULE module;
  TInputRec in;
  TSpringRec rows[TORSVIT_DESIGN_ROWS], spring;
  wchar_t dll[1024], title[MAX_PATH];
  uint8_t rc;
  int i, ok;

  ok = MakeFolders(dir) && CopyBeside(own, dir, L"torsvit.dll");
  for (i = 0; i < 5; ++i) ok = ok && CopyBeside(own, dir, kTables[i]);
  CHECK(ok, "%s: installing the library failed, error %lu", what, GetLastError());
  if (!ok) return;
  JoinW(dll, COUNT_OF(dll), dir, L"torsvit.dll");
  module = LoadLibraryW(dll);
  CHECK(module != NULL, "%s: LoadLibraryW failed, error %lu", what, GetLastError());
  if (module == NULL) return;
  p = GetProcAddress(module, "ECTQNPROJEKT");
  s = GetProcAddress(module, "ECTQNPSAVETMP");
  CHECK(p != NULL && s != NULL, "%s: functions not found", what);
  ok = HookImport(module, "user32.dll", "MessageBoxW", (FARPROC)CatchMessageBox);
  CHECK(ok, "%s: the DLL imports no MessageBoxW from USER32", what);
  if (p == NULL || s == NULL || !ok) {
    FreeLibrary(module);
    return;
  }
  ASSIGN_FN(projekt, p);
  ASSIGN_FN(saveTmp, s);
  WorkedExample(&in);
  SomeSpring(&spring);

  gBoxCount = 0;
  rc = projekt(TORSVIT_INPUT_REC_SIZE, in, rows, 0);
  CHECK(rc == TORSVIT_PROJEKT_OK && rows[0].Dpr1 > 0.0001,
        "%s: the worked example gave code %u and a %g mm wire", what, rc, rows[0].Dpr1);
  /* The same tables give the same rows wherever they lie. */
  if (gPlaceRowsKept)
    CHECK(memcmp(rows, gPlaceRows, sizeof rows) == 0, "%s: other rows than in the first place",
          what);
  memcpy(gPlaceRows, rows, sizeof rows);
  gPlaceRowsKept = 1;
  CHECK(gBoxCount == 0, "%s: %d boxes with every table in place", what, gBoxCount);

  DeleteBeside(dir, L"torsvit.tmp");
  rc = saveTmp(TORSVIT_SPRING_REC_SIZE, spring, 0);
  CHECK(rc == 1, "%s: ECTQNPSAVETMP gave %u", what, rc);
  CHECK(WideFileHolds(dir, L"torsvit.tmp", "ABI-MAT-7"), "%s: torsvit.tmp is not beside the DLL",
        what);
  DeleteBeside(dir, L"torsvit.tmp");

  DeleteBeside(dir, kTables[0]);
  gBoxCount = 0;
  rc = projekt(TORSVIT_INPUT_REC_SIZE, in, rows, 0);
  CHECK(rc == TORSVIT_PROJEKT_NONE, "%s: without the catalogue the design gave %u", what, rc);
  CHECK(gBoxCount == 1, "%s: %d boxes without the catalogue", what, gBoxCount);
  if (gBoxCount >= 1) {
    CHECK(wcscmp(gBoxes[0].Caption, L"TORSIVA") == 0, "%s: caption \"%ls\"", what,
          gBoxes[0].Caption);
    CHECK(wcscmp(gBoxes[0].Text, kNoCatalogue) == 0, "%s: text \"%ls\"", what, gBoxes[0].Text);
    CHECK(gBoxes[0].Flags == (MB_OK | MB_ICONEXCLAMATION), "%s: flags %u", what, gBoxes[0].Flags);
    CHECK(!gBoxes[0].HasOwner, "%s: the warning box has an owner window", what);
  }

  ok = CopyBeside(own, dir, kTables[0]);
  DeleteBeside(dir, kTables[1]);
  HostTitle(title, COUNT_OF(title));
  gBoxCount = 0;
  rc = projekt(TORSVIT_INPUT_REC_SIZE, in, rows, 0);
  CHECK(ok && rc == TORSVIT_PROJEKT_NONE, "%s: without the strength table the design gave %u", what,
        rc);
  CHECK(gBoxCount == 1, "%s: %d boxes without the strength table", what, gBoxCount);
  if (gBoxCount >= 1) {
    CHECK(wcscmp(gBoxes[0].Caption, title) == 0, "%s: caption \"%ls\", the host's title is \"%ls\"",
          what, gBoxes[0].Caption, title);
    CHECK(wcscmp(gBoxes[0].Text, kNoGeneral) == 0, "%s: text \"%ls\"", what, gBoxes[0].Text);
    CHECK((gBoxes[0].Flags & (MB_TYPEMASK | MB_ICONMASK)) == MB_OK,
          "%s: the plain message has flags %u", what, gBoxes[0].Flags);
  }

  FreeLibrary(module);
  DeleteBeside(dir, L"torsvit.dll");
  for (i = 0; i < 5; ++i) DeleteBeside(dir, kTables[i]);
}

/* Removes dir and the folders above it down to (not including) stop. */
static void RemoveFolders(const wchar_t* dir, size_t stop) {
  wchar_t part[1024];
  size_t n = wcslen(dir);
  if (n >= COUNT_OF(part)) return;
  wcscpy(part, dir);
  while (n > stop) {
    part[n - 1] = L'\0'; /* the trailing backslash */
    RemoveDirectoryW(part);
    while (n > stop && part[n - 1] != L'\\') --n;
    part[n] = L'\0';
  }
}

static void RunPlaces(void) {
  wchar_t own[MAX_PATH], temp[MAX_PATH], root[MAX_PATH + 64], cyrillic[MAX_PATH + 96];
  wchar_t deep[1024];
  wchar_t* cut;
  size_t rootLength;
  int i;

  GetModuleFileNameW(NULL, own, MAX_PATH);
  cut = wcsrchr(own, L'\\');
  if (cut != NULL) cut[1] = L'\0';
  GetTempPathW(MAX_PATH, temp);
  swprintf(root, COUNT_OF(root), L"%lstorsvit-abi-%lu\\", temp, GetCurrentProcessId());
  rootLength = wcslen(root);

  /* "Пружины\Расчёт\" */
  swprintf(cyrillic, COUNT_OF(cyrillic),
           L"%ls\x041F\x0440\x0443\x0436\x0438\x043D\x044B\\\x0420\x0430\x0441\x0447\x0451\x0442\\",
           root);
  CheckPlace(own, cyrillic, "a folder with a Cyrillic name");
  RemoveFolders(cyrillic, rootLength);

  /* Six folders of 60 letters: the DLL's own file name is past MAX_PATH,
     where a fixed 260-character buffer would cut it. */
  swprintf(deep, COUNT_OF(deep), L"\\\\?\\%ls", root);
  for (i = 0; i < 6; ++i) {
    size_t n = wcslen(deep);
    wmemset(deep + n, (wchar_t)(L'a' + i), 60);
    deep[n + 60] = L'\\';
    deep[n + 61] = L'\0';
  }
  CHECK(wcslen(deep) - 4 > MAX_PATH, "the deep folder is only %u characters long",
        (unsigned)wcslen(deep));
  CheckPlace(own, deep, "a folder path longer than MAX_PATH");
  RemoveFolders(deep, rootLength + 4);
  root[rootLength - 1] = L'\0';
  CHECK(RemoveDirectoryW(root), "%ls was left behind (error %lu)", root, GetLastError());
}

int main(int argc, char** argv) {
  TLib lib;
  int ok;
  const char* mode = argc > 1 ? argv[1] : "";
  int calls = strcmp(mode, "calls") == 0;
  int fpu = strcmp(mode, "fpu") == 0;
  int separator = strcmp(mode, "separator") == 0 && argc > 2 && strlen(argv[2]) == 1;
  setvbuf(stdout, NULL, _IONBF, 0);
  if (!calls && !fpu && !separator && strcmp(mode, "places") != 0) {
    fprintf(stderr, "usage: abi_host calls|fpu|places|separator C\n");
    return 2;
  }
  WriteFpu(kMasked);
  if (calls) SelfTestMeasurement();
  if (strcmp(mode, "places") == 0) {
    RunPlaces();
  } else {
    /* Loading and unloading the library runs its start-up and clean-up
       code in the host's floating-point environment. */
    if (fpu) {
      AddVectoredExceptionHandler(1, OnTrap);
      WriteFpu(kUnmaskedAtLoad);
    }
    ok = LoadLib(&lib);
    if (fpu) {
      CheckWordsAround("after LoadLibrary", kUnmaskedAtLoad);
      WriteFpu(kMasked);
      CHECK(gTraps == 0, "loading the library trapped (exception %08lx)", (unsigned long)gLastTrap);
    }
    if (ok) {
      if (calls)
        RunCalls(&lib);
      else if (fpu)
        RunFpu(&lib);
      else
        RunSeparator(&lib, argv[2][0]);
      if (fpu) WriteFpu(kUnmaskedAtLoad);
      FreeLibrary(lib.Module);
      if (fpu) {
        CheckWordsAround("after FreeLibrary", kUnmaskedAtLoad);
        WriteFpu(kMasked);
      }
    }
  }
  printf("%d checks, %d failed\n", gChecks, gFailures);
  return gFailures == 0 ? 0 : 1;
}

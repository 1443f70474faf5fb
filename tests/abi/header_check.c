/* SPDX-License-Identifier: MIT */
/* The public header as a host compiles it: C99 or C++, 32 or 64 bits. The
   layout checks inside the header fail the compile if any offset moves;
   here the five declarations are held against the function types a host
   writes from the documentation, and on a 32-bit target against the
   argument bytes each function removes. */
#include "torsvit/torsvit.h"

typedef uint8_t(TORSVIT_CALL* TProjektFn)(int32_t, TInputRec, TSpringRec*, int32_t);
typedef uint8_t(TORSVIT_CALL* TVerifyFn)(int32_t, TInputRec, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TUserFn)(int32_t, TInputRec, int32_t, TSpringRec*);
typedef uint8_t(TORSVIT_CALL* TSaveTmpFn)(int32_t, TSpringRec, int32_t);
typedef uint8_t(TORSVIT_CALL* TSaveUseFn)(int32_t, TSpringRec, int32_t, const TRecString*);

TProjektFn header_check_projekt(void);
TVerifyFn header_check_verify(void);
TUserFn header_check_user(void);
TSaveTmpFn header_check_savetmp(void);
TSaveUseFn header_check_saveuse(void);
TProjektFn header_check_projekt(void) { return ECTQNPROJEKT; }
TVerifyFn header_check_verify(void) { return ECTQNVERIFY; }
TUserFn header_check_user(void) { return ECTQNUSER; }
TSaveTmpFn header_check_savetmp(void) { return ECTQNPSAVETMP; }
TSaveUseFn header_check_saveuse(void) { return ECTQNPSAVEUSE; }

#if UINTPTR_MAX == 0xFFFFFFFFu
/* Every argument takes its own size on the stack, rounded to 4. */
#define ARG4(n) ((((n) + 3) / 4) * 4)
TORSVIT_CHECK(user_bytes, ARG4(sizeof(int32_t)) + ARG4(sizeof(TInputRec)) + ARG4(sizeof(int32_t)) +
                                  ARG4(sizeof(TSpringRec*)) ==
                              1492);
TORSVIT_CHECK(verify_bytes,
              ARG4(sizeof(int32_t)) + ARG4(sizeof(TInputRec)) + ARG4(sizeof(TSpringRec*)) == 1488);
TORSVIT_CHECK(projekt_bytes, ARG4(sizeof(int32_t)) + ARG4(sizeof(TInputRec)) +
                                     ARG4(sizeof(TSpringRec*)) + ARG4(sizeof(int32_t)) ==
                                 1492);
TORSVIT_CHECK(savetmp_bytes,
              ARG4(sizeof(int32_t)) + ARG4(sizeof(TSpringRec)) + ARG4(sizeof(int32_t)) == 1112);
TORSVIT_CHECK(saveuse_bytes, ARG4(sizeof(int32_t)) + ARG4(sizeof(TSpringRec)) +
                                     ARG4(sizeof(int32_t)) + ARG4(sizeof(TRecString*)) ==
                                 1116);
#endif

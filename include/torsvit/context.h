/* SPDX-License-Identifier: MIT */
/*
 * torsvit/context.h — the context interface of the torsion spring library,
 * for new hosts: libtorsvitctx.so (Linux) and torsvitctx.dll (Win32).
 *
 * It computes what the five classic functions of torsvit.h compute, on the
 * same records (TInputRec in, TSpringRec out) and with the same figures, byte
 * for byte, but without their limits:
 *
 *   - every call works in a context that the host makes and frees; a
 *     context has its own tables folder and its own working records, so a
 *     process may hold any number of them, each used from its own thread;
 *   - the design search says how many candidates it found and writes only
 *     those rows;
 *   - a table the library cannot open is reported as data (the warnings of
 *     the context's last call), never in a message box or on stderr;
 *   - saves go to a path the caller names in UTF-8, never beside the library;
 *   - every result code has a text (torsvit_message), and the library's
 *     version can be asked at run time (torsvit_version,
 *     torsvit_version_number).
 *
 * Units everywhere: lengths and diameters in mm, moments in N·mm, angles in
 * degrees of twist, stresses and moduli in N/mm², stiffness in N·mm per
 * degree, density in kg/m³. The record fields, their units and which step
 * fills them are documented in torsvit.h.
 *
 * Result codes: every function that can fail returns an int; 0 (or a count,
 * for torsvit_design) means success, a negative TORSVIT_E_* code failure.
 * The codes are the same for every function; torsvit_message(code) gives
 * the text.
 *
 * Structs that grow: every struct the host passes in or gets filled
 * begins with an int32_t Size, which the host sets to sizeof the struct
 * as its header declares it. A later library appends fields at the end
 * and never moves one, so that:
 *   - a struct the library reads (torsvit_standard_task, torsvit_many)
 *     is read for its first Size bytes; the fields past them are taken
 *     as 0, which means "not given" for every field added later;
 *   - a struct the library fills is written for its first Size bytes at
 *     most, never further, and its Size is set to the bytes written: a
 *     host built against a later header learns which of its fields this
 *     library knew;
 *   - a Size below that of the struct's first version (or a negative
 *     one) is refused with TORSVIT_E_SIZE and nothing is read or written.
 * A row array (the rows of torsvit_design, torsvit_many.Rows) comes with
 * its capacity in records; the library writes no row past it.
 *
 * On Linux the exports carry the symbol version TORSVITCTX_1.0, and those
 * version 1.2 added (torsvit_size) TORSVITCTX_1.1, so that a host built against
 * a newer library is refused at load time by an older one instead of
 * failing at the first call.
 *
 * Ownership: the host owns every record it passes; the library reads input
 * records and writes output records only during the call and keeps no
 * pointer to them. Texts the library returns (const char *) belong to the
 * library: those of torsvit_version and torsvit_message live as long as
 * the library stays loaded, those of a context until the next call on that
 * context or its torsvit_context_free.
 *
 * Threads: a context is used by one thread at a time (the host keeps two
 * threads off the same context); different contexts may be used from
 * different threads at the same time, with no lock between them.
 * torsvit_version and torsvit_message may be called from any thread.
 *
 * Floating point: every call masks the floating-point exceptions for its
 * own duration and gives the caller's control words back; no C++ exception
 * and no trap leaves the library. A fault inside a call answers
 * TORSVIT_E_INTERNAL (or TORSVIT_E_NO_MEMORY).
 *
 * Calling convention: the platform's C convention (cdecl on 32-bit
 * Windows), exported by name.
 *
 * Worked example (design, strength given, catalogue from the shipped tables
 * beside the library):
 *
 *   torsvit_context *ctx;
 *   TInputRec in;  TSpringRec rows[TORSVIT_DESIGN_ROWS];
 *   if (torsvit_context_new(NULL, &ctx) != TORSVIT_OK) return 1;
 *   memset(&in, 0, sizeof in);
 *   in.M1 = 500; in.M2 = 1000; in.AngleN = 90; in.D1 = 20; in.rGhd = 1000;
 *   in.E = 200000; in.Ro = 7850; in.Clearance = 0.5; in.ScrolBarNs = 3;
 *   in.Klass_Spring = 1; in.Typ_Spring = 1; in.UseInpTau = 1; in.InpTau = 1800;
 *   int n = torsvit_design(ctx, &in, rows, TORSVIT_DESIGN_ROWS);
 *     n is 2: rows[0] a 2.5 mm wire with 22.5 coils and M3 = 1363.54 N·mm,
 *     rows[1] a 2.8 mm wire with 35.5 coils; rows[2..19] are not written.
 *   if (n < 0) puts(torsvit_message(n));
 *   torsvit_context_free(ctx);
 */
#ifndef TORSVIT_CONTEXT_H
#define TORSVIT_CONTEXT_H

#include "torsvit/torsvit.h"
#include "torsvit/version.h"

#if defined(_WIN32)
#if defined(TORSVIT_CTX_BUILDING)
#define TORSVIT_CTX_EXPORT __declspec(dllexport)
#else
#define TORSVIT_CTX_EXPORT __declspec(dllimport)
#endif
#else
#if defined(TORSVIT_CTX_BUILDING)
#define TORSVIT_CTX_EXPORT __attribute__((visibility("default")))
#else
#define TORSVIT_CTX_EXPORT
#endif
#endif

#ifdef __cplusplus
#define TORSVIT_CTX_API extern "C" TORSVIT_CTX_EXPORT
#else
#define TORSVIT_CTX_API extern TORSVIT_CTX_EXPORT
#endif

/* ---- Result codes ------------------------------------------------------- */

#define TORSVIT_OK 0
/* A required pointer is NULL. */
#define TORSVIT_E_ARGUMENT (-1)
/* The library ran out of memory; nothing was computed or written. */
#define TORSVIT_E_NO_MEMORY (-2)
/* An internal fault; the input was not processed (classic code 2 of
   ECTQNPROJEKT and ECTQNVERIFY). */
#define TORSVIT_E_INTERNAL (-3)
/* The tables folder given to torsvit_context_new is not a folder. */
#define TORSVIT_E_TABLES_DIR (-4)
/* No allowable stress: rGhd is 0.0001 or less (classic code 4 of
   ECTQNPROJEKT, 6 of ECTQNVERIFY). */
#define TORSVIT_E_NO_STRESS (-5)
/* Spring index above 10 (classic code 4 of ECTQNVERIFY). */
#define TORSVIT_E_INDEX_HIGH (-6)
/* Spring index below 3 (classic code 5 of ECTQNVERIFY). */
#define TORSVIT_E_INDEX_LOW (-7)
/* No stress correction factor for the index (classic code 7 of
   ECTQNVERIFY). */
#define TORSVIT_E_NO_FACTOR (-8)
/* The twist-angle test failed: the twist at the limit moment is too large
   for the number of coils (classic code 8 of ECTQNVERIFY). */
#define TORSVIT_E_TWIST (-9)
/* The user calculation found the spring inadmissible, or could not process
   the input (classic code 1 of ECTQNUSER with a valid mode). */
#define TORSVIT_E_INADMISSIBLE (-10)
/* The user calculation's mode is not TORSVIT_USER_MODE_WIRE, _PITCH or
   _COILS. */
#define TORSVIT_E_MODE (-11)
/* A save was given an empty path. */
#define TORSVIT_E_PATH (-12)
/* The parameter file could not be written; an earlier file at the path is
   left as it was. */
#define TORSVIT_E_WRITE (-13)
/* The task breaks a rule of its fields (a number that is none, a negative
   or out-of-choice value, a required input left out, a strength the
   library cannot give); nothing was computed or written. The refusal
   says which field and why: torsvit_context_refusal (after a call on a
   context) or torsvit_task_refusal (after a call on a task draft). */
#define TORSVIT_E_TASK (-14)
/* A struct's Size is below that of the struct's first version (or
   negative): the host did not set it. Nothing was read or written. */
#define TORSVIT_E_SIZE (-15)

/* ---- Version ------------------------------------------------------------ */

/* The version of the loaded library as "MAJOR.MINOR.PATCH", e.g. "1.0.0".
   Compare it with TORSVIT_VERSION, the version the host was built against:
   a host runs with any library of the same major version and at least its
   minor version. The text is static. Any thread. */
TORSVIT_CTX_API const char* torsvit_version(void);

/* The same version as a number, MAJOR * 10000 + MINOR * 100 + PATCH
   (10000 for "1.0.0"), to compare with TORSVIT_VERSION_NUMBER:
     if (torsvit_version_number() / 10000 != TORSVIT_VERSION_MAJOR ||
         torsvit_version_number() < TORSVIT_VERSION_NUMBER / 100 * 100)
       the loaded library is too old or of another major version.
   Any thread. */
TORSVIT_CTX_API int torsvit_version_number(void);

/* The text of a result code in English, e.g. "spring index above 10 (the
   wire is too thin for the outer diameter)" for TORSVIT_E_INDEX_HIGH;
   "success" for TORSVIT_OK and for a count (any code above 0); "unknown
   result code" for a negative code not defined above. The text is static.
   Any thread. */
TORSVIT_CTX_API const char* torsvit_message(int code);

/* ---- Contexts ----------------------------------------------------------- */

typedef struct torsvit_context torsvit_context;

/* Makes a context whose calculations read their material tables
   (spces000.DBF, the wire catalogue, and spces001.DBF to spces004.DBF, the
   strength tables) from the folder `tables`, a UTF-8 path with or without
   a trailing separator. A relative path is taken from the current
   directory once, here: a later change of directory does not move it.
   NULL or "" means the folder of the library file itself, where the
   shipped tables lie. The folder must exist when the context is made. A
   context keeps what it read of the tables from call to call, and before
   each call looks at the files it read (the whole stat: both times to the
   nanosecond, size, file number and mode; on Windows the volume and file
   number, both times and the attributes): once any of them differs, all
   kept tables are forgotten and read again. So a table edited between two
   calls (in place, within the same second, or replaced), deleted, brought
   back or in a folder made unreadable shows in the second call, as it
   does for the classic functions, which read the tables in every call.
   A file changed less than 0.1 s before it was read (2 s on a file system
   of whole seconds, and on Windows) cannot vouch for itself yet and is
   read again in every call until it has settled. On a network file
   system a change made by another machine shows once this machine's
   cache of the file's attributes has been renewed. A missing table gives
   a warning in every call that needs it (the calculation goes on as the
   classic one does).
   On TORSVIT_OK *out holds the new context, to be freed with
   torsvit_context_free. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (out is
   NULL); TORSVIT_E_TABLES_DIR (tables names no folder);
   TORSVIT_E_NO_MEMORY. On failure *out is NULL (when out is not NULL).
   Any thread. */
TORSVIT_CTX_API int torsvit_context_new(const char* tables, torsvit_context** out);

/* Frees a context and every text it gave out. NULL is allowed and does
   nothing. No call may be running on the context. */
TORSVIT_CTX_API void torsvit_context_free(torsvit_context* ctx);

/* The tables folder of the context as a UTF-8 path with its trailing
   separator ("/" on Linux, "\" on Windows), as the calls use it. Owned by
   the context, valid until it is freed. NULL when ctx is NULL. */
TORSVIT_CTX_API const char* torsvit_context_tables(const torsvit_context* ctx);

/* ---- Calculations ------------------------------------------------------- */

/* Design search: walks up the wire catalogue of the context's tables from
   the wire the task needs, and keeps up to 20 candidate springs for the
   working moments M1 < M2 (N·mm), the working angle AngleN between them
   (°) and the outer diameter D1 (mm) of *input; the strength of the wire
   comes from Klass_Spring and Typ_Spring (strength tables or fixed
   figures) or from InpTau when UseInpTau is nonzero, and the allowable
   stress is capped by rGhd. Reads the same fields of TInputRec as
   ECTQNPROJEKT (see torsvit.h).
   Returns the number n of candidates found, 0 to TORSVIT_DESIGN_ROWS, and
   writes rows[0] to rows[m-1], m the smaller of n and capacity, each byte
   for byte the row ECTQNPROJEKT gives for the same task and tables;
   rows[m] and beyond are not written, and neither is any row when n is 0
   or the result is negative. capacity is the number of records rows has
   room for: TORSVIT_DESIGN_ROWS holds every search; fewer keep the best
   (thinnest) m candidates and n still says how many there were; 0 with
   rows NULL only counts them. The record is checked first
   as torsvit_check_input checks it for "design". Codes: n >= 0;
   TORSVIT_E_ARGUMENT (a NULL pointer); TORSVIT_E_TASK (the record breaks a
   rule of the task, nothing computed: torsvit_context_refusal says which
   field and why); TORSVIT_E_NO_STRESS (rGhd 0.0001 or less, no trial
   made); TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY. TORSVIT_E_ARGUMENT
   also for a negative capacity, or rows NULL with a capacity above 0.
   Warnings: those of this call (torsvit_warning_count). Ownership: input
   and rows are the caller's and only used during the call. Threads: one
   call at a time on ctx; other contexts may run meanwhile. */
TORSVIT_CTX_API int torsvit_design(torsvit_context* ctx, const TInputRec* input, TSpringRec* rows,
                                   int capacity);

/* Verification of a spring of given geometry: wire Dpr1 and outer
   diameter D1 (mm), N_Spire coils plus N_SpireX and N_SpireA, working
   moment M0 (N·mm), rGhd, E, Ro, the strength as for the design. Reads the
   same fields as ECTQNVERIFY. On TORSVIT_OK writes *row, byte for byte the
   record ECTQNVERIFY gives; on failure *row is not written. The record is
   checked first as torsvit_check_input checks it for "verify". Codes:
   TORSVIT_OK; TORSVIT_E_ARGUMENT; TORSVIT_E_TASK (as for torsvit_design);
   TORSVIT_E_INDEX_HIGH; TORSVIT_E_INDEX_LOW;
   TORSVIT_E_NO_STRESS; TORSVIT_E_NO_FACTOR; TORSVIT_E_TWIST;
   TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY. Warnings, ownership and
   threads as for torsvit_design. Tests: each test made, the deciding one
   last (torsvit_test_count). */
TORSVIT_CTX_API int torsvit_verify(torsvit_context* ctx, const TInputRec* input, TSpringRec* row);

/* User calculation: completes a spring from what the designer fixed, by
   mode: TORSVIT_USER_MODE_WIRE (D1, Dpr1, N_Spire given),
   TORSVIT_USER_MODE_PITCH (D1, pitch T, Clearance, N_Spire given; the wire
   is T - Clearance) or TORSVIT_USER_MODE_COILS (D1, Dpr1, limit moment M3
   and its twist T3 given), each with M1, M2, rGhd, E, Ro and the strength
   as for the design. Reads the same fields as ECTQNUSER. On TORSVIT_OK
   writes *row, byte for byte the record ECTQNUSER gives in that mode; on
   failure *row is not written. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT;
   TORSVIT_E_MODE (checked first: nothing is computed); TORSVIT_E_TASK
   (the record checked next, as torsvit_check_input checks it for "user"
   in that mode; as for torsvit_design); TORSVIT_E_INADMISSIBLE;
   TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY. Warnings, ownership and
   threads as for torsvit_design. Tests as for torsvit_verify: on
   TORSVIT_E_INADMISSIBLE the last says why. */
TORSVIT_CTX_API int torsvit_user(torsvit_context* ctx, const TInputRec* input, int mode,
                                 TSpringRec* row);

/* ---- Saving ------------------------------------------------------------- */

/* Writes *spring as the 43-line parameter file (Windows-1251, CR LF line
   ends, the general-format numbers with the user's regional decimal
   separator), the same bytes as ECTQNPSAVEUSE writes for that record, to
   `path`, a UTF-8 path (relative to the current directory when not
   absolute; a name with characters Windows-1251 lacks is fine). The file
   is written whole under a temporary name in the same folder and then put
   in place of path, so path holds either the earlier file or the whole new
   one, never a part, and no temporary file is left behind. Nothing is
   ever written beside the library. Codes: TORSVIT_OK (the whole file was
   written and closed); TORSVIT_E_ARGUMENT (a NULL pointer); TORSVIT_E_PATH (an empty path);
   TORSVIT_E_WRITE (the file could not be written, e.g. a missing folder:
   torsvit_os_error says why); TORSVIT_E_NO_MEMORY.
   Warnings: none; the save clears those of the call before it. Threads:
   one call at a time on ctx. Saves of two contexts to one path at the
   same time leave one whole file or the other; on Windows one of them may
   then fail with TORSVIT_E_WRITE. */
TORSVIT_CTX_API int torsvit_save(torsvit_context* ctx, const TSpringRec* spring, const char* path);

/* Why the context's last call failed on the operating system's side:
   after a torsvit_save that answered TORSVIT_E_WRITE, the system's error
   number (errno on Linux, e.g. ENOENT for a missing folder, EACCES, ENOSPC,
   EISDIR for a folder at the path, EINVAL for a device or pipe there; the
   GetLastError code on Windows); 0 after any other call, and for a new
   context; -1 when ctx is NULL. Read it before the next call on ctx. */
TORSVIT_CTX_API int torsvit_os_error(const torsvit_context* ctx);

/* The same as a sentence in English and UTF-8, e.g. "No such file or
   directory"; "" when torsvit_os_error is 0 or -1. Owned by the context,
   valid until its next call or its free; NULL when ctx is NULL. */
TORSVIT_CTX_API const char* torsvit_os_error_text(const torsvit_context* ctx);

/* ---- The engineer's verdict (EN 13906-3) --------------------------------- */

/* Beside the library's own answer, and never mixed with it: the figures
   of a spring by EN 13906-3 and the checks a designer makes before
   ordering it, worked with their own formulas (the library's index
   window, stress table and length and mass figures play no part). */

/* What a spring record does not hold. All zero but Size (or a NULL
   pointer) is a bare spring with no legs, arbor or space given. */
typedef struct torsvit_standard_task {
  int32_t Size;       /* set by the caller: sizeof(torsvit_standard_task) */
  int32_t ShotPeened; /* nonzero: shot-peened wire, for the fatigue check */
  double Leg1;        /* leg lengths from the body to the load point, mm; 0: none */
  double Leg2;
  double Arbor;       /* arbor diameter, mm; 0: not given, not checked */
  double BodySpace;   /* body length available, mm; 0: not given, not checked */
  double Rm;          /* tensile strength of the wire, N/mm²; 0: the "RM" of the
                         strength table the record's class, type and material
                         pick, read from the context's folder */
  int32_t Winding;    /* TORSVIT_WINDING_*; carried, no figure depends on it */
  int32_t LimitGiven; /* nonzero: the record's M3 and T3 are the designer's
                         limit moment and its angle (user mode coils) */
  /* Service and method. */
  double Temperature;       /* working temperature, °C, when TemperatureGiven */
  double Frequency;         /* working frequency, Hz; 0: not given */
  int32_t Method;           /* TORSVIT_METHOD_* */
  int32_t TemperatureGiven; /* nonzero: Temperature is given (0 °C is a temperature) */
  /* The load's direction, the housing, the legs' bends and their angle. */
  int32_t Load;          /* TORSVIT_LOAD_*: closing (0, the default) or opening */
  int32_t LegAngleGiven; /* nonzero: LegAngle is given (0° is an angle too) */
  double Bore;           /* bore (housing) diameter, mm; 0: not given, not checked */
  double LegRadius1;     /* inner bend radius of each leg, mm; 0: not given */
  double LegRadius2;
  double LegAngle; /* angle between the legs, free, °; the coils' fraction must give it */
  /* A named wire grade, UTF-8 ("EN 10270-1 SH", "music wire"; the command's
     `torsvit materials` lists them); NULL or "": none. Its minimum Rm for
     the record's wire (unless Rm is given), E and density (where the record
     holds none) and wire kind replace the strength table's. A name that is
     no grade: TORSVIT_E_ARGUMENT. */
  const char* Material;
  /* The made spring's tolerances, each ± about the nominal figure: wire
     diameter (mm), outer diameter (mm), body coils, each leg's length
     (mm), free angle between the legs (°). All 0: no bands. A negative
     or not finite one: TORSVIT_E_ARGUMENT. */
  double TolWire;
  double TolDe;
  double TolCoils;
  double TolLeg;
  double TolLegAngle;
} torsvit_standard_task;

#define TORSVIT_METHOD_EN13906 0 /* EN 13906-3 */
#define TORSVIT_METHOD_SHIGLEY 1 /* Shigley/SMI inch practice */

#define TORSVIT_LOAD_CLOSING 0
#define TORSVIT_LOAD_OPENING 1

#define TORSVIT_WINDING_UNKNOWN 0
#define TORSVIT_WINDING_LEFT 1
#define TORSVIT_WINDING_RIGHT 2

#define TORSVIT_VERDICT_PASS 0        /* every check asked for ran and passed */
#define TORSVIT_VERDICT_FAIL 1        /* a check failed */
#define TORSVIT_VERDICT_NOT_CHECKED 2 /* none failed, but one asked for could not run */
#define TORSVIT_VERDICT_OUTSIDE_SCOPE           \
  3 /* none failed, but the spring lies outside \
       the standard's scope */

#define TORSVIT_CHECK_PASS 0
#define TORSVIT_CHECK_FAIL 1
#define TORSVIT_CHECK_WARNING 2
#define TORSVIT_CHECK_NOT_CHECKED 3

/* The figures; NaN where one cannot be formed (no tensile strength, no
   fatigue data). */
typedef struct torsvit_standard_result {
  int32_t Size;              /* set by the caller: sizeof(torsvit_standard_result) */
  int32_t Verdict;           /* TORSVIT_VERDICT_* */
  double MeanDiameter;       /* D = D1 - d, mm */
  double Index;              /* w = D/d */
  double Coils;              /* body coils used */
  double ActiveCoils;        /* with the legs' share */
  double Rate;               /* N·mm per degree */
  double StressFactor;       /* q */
  double Allowable;          /* static allowable 0.7·Rm, N/mm² */
  double LimitMoment;        /* moment at the allowable, N·mm */
  double InnerFree;          /* inner diameter unloaded, mm */
  double BodyFree;           /* body length unloaded at the record's Clearance, mm */
  double BodyCloseWound;     /* the same body close-wound, mm */
  double WireLength;         /* developed wire length, mm */
  double Mass;               /* kg */
  double FatiguePermissible; /* permissible stroke for the life, N/mm² */
  int32_t Winding;           /* TORSVIT_WINDING_* as given */
  int32_t PointCount;        /* working points: torsvit_standard_point */
  int32_t CheckCount;        /* checks, failures first: torsvit_standard_check */
  int32_t Reserved1;         /* 0 */
  double FatigueStroke;      /* the stroke the task asks for, N/mm² */
  double FatigueSafety;      /* permissible stroke over the actual */
  double Modulus;            /* E the rate is worked with, at the working temperature */
  double StaticShare;        /* the static allowable's share of Rm */
  int32_t Method;            /* TORSVIT_METHOD_* that spoke */
  int32_t Reserved2;         /* 0 */
  const char* FatigueSource; /* the table the fatigue share comes from; "" when none.
                                Valid until the next torsvit_standard call */
  int32_t Load;              /* TORSVIT_LOAD_* as given */
  int32_t Reserved3;         /* 0 */
  double OuterFree;          /* outer diameter unloaded, mm */
  double LegFactor1;         /* stress correction at each leg's bend; NaN without its radius */
  double LegFactor2;
  double LegAngleOfCoils; /* free leg angle the coils' fraction gives, ° */
  /* The named grade of the task's Material and its figures: */
  const char* Grade;            /* the grade ("" for none); valid until the next call */
  double Rm;                    /* tensile strength used, N/mm² */
  double GradeRm;               /* the grade's minimum for this wire, N/mm² */
  double RmMax;                 /* the grade's maximum where published, N/mm² */
  double E;                     /* elastic modulus used, N/mm² */
  double G;                     /* the grade's shear modulus, N/mm² */
  double MaxServiceTemperature; /* the grade's, °C */
  /* Under the task's tolerances, worst case: the softest and the stiffest
     rate, N·mm per degree; NaN without tolerances (each working point
     then has no band either). */
  double RateMin;
  double RateMax;
} torsvit_standard_result;

/* One working point ("M0" to "M3") with its figures. */
typedef struct torsvit_standard_point {
  int32_t Size; /* set by the caller: sizeof(torsvit_standard_point) */
  const char* Name;
  double Moment;        /* N·mm */
  double Angle;         /* twist from free, ° */
  double Stress;        /* corrected bending stress, N/mm² */
  double Ratio;         /* stress over the allowable */
  double InnerDiameter; /* mm, at that twist */
  double BodyLength;    /* mm, at that twist */
  double PlainStress;   /* the same stress without the correction (q = 1), N/mm² */
  double OuterDiameter; /* mm, at that twist */
  double LegStress;     /* the larger leg's bend stress, N/mm²; NaN without a bend radius */
  /* The point's band under the task's tolerances, worst case: the moment
     the spring gives at the point's angle, and the angle at which it
     gives the point's moment. NaN without tolerances, and for M3. */
  double MomentMin; /* N·mm */
  double MomentMax;
  double AngleMin; /* ° */
  double AngleMax;
} torsvit_standard_point;

/* One check: Name (e.g. "stress at M1"), Value against Limit by Relation
   ("<=", "<", ">=", "inside") in Unit, its Status (TORSVIT_CHECK_*),
   Reason (why not checked, or what a failure means), Sentence (the check
   in one line, e.g. "stress at M1 1043 N/mm² is within 1120 N/mm²"), and
   Asked (0 for a check the task does not call for, whose "not checked"
   leaves the verdict alone). Texts in UTF-8; Value NaN when not checked. */
typedef struct torsvit_standard_check {
  int32_t Size; /* set by the caller: sizeof(torsvit_standard_check) */
  int32_t Status;
  const char* Name;
  const char* Relation;
  const char* Unit;
  const char* Reason;
  const char* Sentence;
  double Value;
  double Limit;
  int32_t Asked;
} torsvit_standard_check;

/* The engineer's verdict on *spring, any spring record (a design row, a
   verified or completed spring, or one the host filled in): wire Dpr1,
   outer diameter D1, N_Spire body coils, E, Ro, Clearance and ResursN of
   the record; its working moments M0, M1 and M2 where above 0.0001 (a
   moment equal to one before it is the same working point, as M1 = M0 in
   a verified record, and is not repeated), and M3 with T3 when
   task->LimitGiven (the body coils then follow from them, not from
   N_Spire). task may be NULL. On TORSVIT_OK writes *out; its
   points and checks are read with torsvit_standard_point_at and
   torsvit_standard_check_at. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT;
   TORSVIT_E_SIZE (task->Size or out->Size too small: nothing computed);
   TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY. Warnings: none (a strength table that cannot be
   read shows in the checks' reasons). Threads as for torsvit_design. */
TORSVIT_CTX_API int torsvit_standard(torsvit_context* ctx, const TSpringRec* spring,
                                     const torsvit_standard_task* task,
                                     torsvit_standard_result* out);

/* Point or check `index` (0 to PointCount or CheckCount - 1) of the last
   torsvit_standard call on ctx into *out, whose Size the caller sets.
   Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (a NULL pointer, or an index out
   of range, which every index is after another call); TORSVIT_E_SIZE.
   The texts are owned by the context until its next call or its free. */
TORSVIT_CTX_API int torsvit_standard_point_at(const torsvit_context* ctx, int index,
                                              torsvit_standard_point* out);
TORSVIT_CTX_API int torsvit_standard_check_at(const torsvit_context* ctx, int index,
                                              torsvit_standard_check* out);

/* ---- The tests of the last verification or user calculation ------------ */

/* Why torsvit_verify or torsvit_user answered as it did: each test the
   calculation made, in the order it made them, up to the one that refused
   the spring (the last, then, with Passed 0). A test two calculations make
   alike has one identifier; the numbers never change. */
#define TORSVIT_TEST_ALLOWABLE_GIVEN 1 /* verify: rGhd not below 0.0001 */
#define TORSVIT_TEST_LIMIT_MOMENT 2    /* user coils: the given M3 above 0.0001 */
#define TORSVIT_TEST_LIMIT_TWIST 3     /* user coils: the given T3 above 0.0001 */
#define TORSVIT_TEST_WIRE 4            /* user wire, coils: a wire Dpr1 */
#define TORSVIT_TEST_PITCH_WIRE 5      /* user pitch: a wire T - Clearance */
#define TORSVIT_TEST_INDEX_CLOSED 6    /* verify: 3 <= D1/Dpr1 - 1 <= 10 */
#define TORSVIT_TEST_INDEX_OPEN 7      /* user: 3 < D1/Dpr1 - 1 <= 10 */
#define TORSVIT_TEST_FACTOR 8          /* a correction factor K for the index */
#define TORSVIT_TEST_TWIST 9           /* verify: T3 within 123.1·n^(1/4) degrees */
#define TORSVIT_TEST_CARRIES_M2 10     /* user wire, pitch: M3 above M2 */
#define TORSVIT_TEST_COIL_STIFFNESS 11 /* user pitch, coils: one coil's stiffness */
#define TORSVIT_TEST_COILS 12          /* user: the coils above 0.0001 */
#define TORSVIT_TEST_STIFFNESS 13      /* user: the spring's stiffness above 0.0001 */
#define TORSVIT_TEST_FULL_TURN 14      /* user wire, pitch: T3 within 360 degrees */
#define TORSVIT_TEST_OWN_STRENGTH 15   /* user coils: rGhd not below the material's limit */
#define TORSVIT_TEST_STRESS_AT_M3 16   /* user coils: the stress at M3 below that limit */

/* One test; Size as every struct's (see the top of this header). */
typedef struct torsvit_test {
  int32_t Size;     /* sizeof(torsvit_test), set by the host */
  int32_t Id;       /* TORSVIT_TEST_* */
  int32_t Passed;   /* 1 passed; 0 refused the spring */
  int32_t Reserved; /* 0 */
  double Value;     /* what the test looked at (the index, T3 in degrees, ...) */
  double Limit;     /* what it held that against; for the index the bound on
                       its side of the window: 10 above it, else 3 */
  const char* Name; /* short, UTF-8: "index", "K", "T3", "M3 > M2", ... */
  const char* Text; /* the test in one sentence with its value and limit,
                       UTF-8, e.g. "index D1/Dpr1 - 1 = 19 is above the
                       library's 10 (a thicker wire or a smaller D1 helps)" */
} torsvit_test;

/* The number of tests the context's last call made: those of its
   torsvit_verify or torsvit_user (0 when it refused the input before
   computing, as TORSVIT_E_MODE), 0 after any other call and for a new
   context; -1 when ctx is NULL. */
TORSVIT_CTX_API int torsvit_test_count(const torsvit_context* ctx);

/* Test `index` (0 to count - 1) of the last call into *out. Codes:
   TORSVIT_OK; TORSVIT_E_ARGUMENT (a NULL pointer or an index out of
   range); TORSVIT_E_SIZE; TORSVIT_E_NO_MEMORY (no room for the sentences, which are made at the
   first ask after a call). Name and Text are owned by the context, valid
   until its next call or its free. Read from the thread that uses ctx,
   before its next call. */
TORSVIT_CTX_API int torsvit_test_at(const torsvit_context* ctx, int index, torsvit_test* out);

/* ---- Warnings of the last call ------------------------------------------ */

/* What the context's last call (calculation or save) had to tell the user:
   each table it could not open, once per call, in the order met. Nothing
   is shown or printed; the host decides what to do with them. The count
   is 0 after a call that met no trouble and for a new context; -1 when
   ctx is NULL. These four functions read what the last call left: call
   them from the thread that uses ctx, before its next call. */
TORSVIT_CTX_API int torsvit_warning_count(const torsvit_context* ctx);

/* Warning `index` (0 to count - 1) of the last call, as the classic
   library would have shown it, in UTF-8, e.g. "База SPCES001.DBF не
   доступна". NULL for an index out of range or a NULL ctx. Owned by the
   context, valid until its next call or its free. */
TORSVIT_CTX_API const char* torsvit_warning_text(const torsvit_context* ctx, int index);

/* The same warning in English, e.g. "table SPCES001.DBF is not available".
   Ownership and NULL as torsvit_warning_text. */
TORSVIT_CTX_API const char* torsvit_warning_english(const torsvit_context* ctx, int index);

/* The same warning in its original Windows-1251 bytes, NUL-terminated (the
   texts hold no NUL byte). Ownership and NULL as torsvit_warning_text. */
TORSVIT_CTX_API const char* torsvit_warning_cp1251(const torsvit_context* ctx, int index);

/* ---- The rules of a task ------------------------------------------------ */

/* The library's own rule book of a task: the fields of TInputRec and the
   engineering keys of the EN 13906-3 check, what each means, which
   calculations read it, which it needs, and the rules its values keep.
   The torsvit command, its batch and its web designer check their tasks
   with these very rules, so a task one door refuses every door refuses,
   for the same field and in the same words. */

/* Why a task is refused (torsvit_task_message.Reason). */
#define TORSVIT_TASK_UNKNOWN_FIELD 1     /* no field of that name (Text may say "did you mean") */
#define TORSVIT_TASK_NOT_A_NUMBER 2      /* a text that is no number, for a number field */
#define TORSVIT_TASK_TOO_SMALL 3         /* a number too small for a double: it would read as 0 */
#define TORSVIT_TASK_TOO_LARGE 4         /* a number too large for a double */
#define TORSVIT_TASK_NOT_FINITE 5        /* NaN or an infinity */
#define TORSVIT_TASK_NEGATIVE 6          /* below 0: the library would take it as not given */
#define TORSVIT_TASK_NOT_WHOLE 7         /* a fraction for a whole-number field */
#define TORSVIT_TASK_NOT_A_CHOICE 8      /* a whole number outside the field's choices */
#define TORSVIT_TASK_OUT_OF_32_BITS 9    /* a whole number a 32-bit field cannot hold */
#define TORSVIT_TASK_NOT_0_OR_1 10       /* a flag that is neither 0 nor 1 */
#define TORSVIT_TASK_NOT_A_TEXT 11       /* a number for a text field */
#define TORSVIT_TASK_TEXT_FORM 12        /* not UTF-8, or a character Windows-1251 lacks */
#define TORSVIT_TASK_TEXT_TOO_LONG 13    /* over 255 bytes in Windows-1251 */
#define TORSVIT_TASK_MISSING 14          /* a required input left out (or 0.0001 or less) */
#define TORSVIT_TASK_NO_STRENGTH_RULE 15 /* a class and type the library has no strength for */
#define TORSVIT_TASK_NO_MATERIAL 16      /* type 2 with a material that has no strength table */
#define TORSVIT_TASK_CONFLICT 17         /* keys that do not go together (F1 with M1, Arm alone) */
#define TORSVIT_TASK_COMMAND 18          /* an unknown calculation or user mode */
#define TORSVIT_TASK_NOT_READ 19         /* (a warning) an input the calculation leaves unread */

/* What a refusal, a warning or a note says; Size as every struct's (see
   the top of this header). Texts are UTF-8, owned by the task or context
   they came from, valid until its next call or its free. */
typedef struct torsvit_task_message {
  int32_t Size;      /* set by the caller: sizeof(torsvit_task_message) */
  int32_t Reason;    /* TORSVIT_TASK_*; 0 for a note and when there is no refusal */
  const char* Field; /* the field or key concerned, e.g. "D1"; "" for none */
  const char* Text;  /* the whole sentence, e.g. "D1: must not be negative" */
} torsvit_task_message;

typedef struct torsvit_task torsvit_task;

/* A new task draft for calculation `command`, "design", "verify" or
   "user"; mode is the user calculation's TORSVIT_USER_MODE_* (ignored by
   design and verify; -1 for a user task whose mode is not known yet,
   which then cannot finish). Fields are set one by one and the draft
   finished into a TInputRec. On TORSVIT_OK *out holds the draft, to be
   freed with torsvit_task_free. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT
   (command or out NULL, or command no calculation); TORSVIT_E_MODE (user
   with a mode other than -1, 0, 1, 2); TORSVIT_E_NO_MEMORY. Any thread;
   a draft is used by one thread at a time. */
TORSVIT_CTX_API int torsvit_task_new(const char* command, int mode, torsvit_task** out);

/* Frees a draft and every text it gave out. NULL does nothing. */
TORSVIT_CTX_API void torsvit_task_free(torsvit_task* task);

/* Sets field `field` (a name of TInputRec, e.g. "D1", or an engineering
   key: "Leg1", "F1", "Rm", "ShotPeened" ...) from a number, in the field's
   unit (torsvit_field_at). A number field takes any finite number not
   below 0; a whole-number field a whole number within its choices and 32
   bits; a flag 0 or 1. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (a NULL
   pointer); TORSVIT_E_TASK (the value breaks a rule, or the field is
   unknown or a text: torsvit_task_refusal says which; the field keeps its
   earlier value and the draft can no longer finish). */
TORSVIT_CTX_API int torsvit_task_set_number(torsvit_task* task, const char* field, double value);

/* The same for a whole number, so that a 64-bit figure is judged as it is
   given (e.g. "must be a whole number from 1 to 3, not 4294967297"). */
TORSVIT_CTX_API int torsvit_task_set_whole(torsvit_task* task, const char* field, int64_t value);

/* Sets a field from UTF-8 text as a designer types it: a text field
   (Mat_Spring, InpMat_Spring, Winding "left"/"right") takes it as it is,
   converted to Windows-1251 (at most 255 bytes), and Material a wire
   grade's name (refused with the nearest grade); a number field reads
   it by the command's number rule ("1e3", "2.5"; a point is the decimal
   separator; "20mm" is refused with the field's unit); a flag takes "0",
   "1", "false", "true", "no", "yes". Codes as torsvit_task_set_number. */
TORSVIT_CTX_API int torsvit_task_set_text(torsvit_task* task, const char* field, const char* utf8);

/* Whether field was set on the draft: 1 yes, 0 no, -1 unknown field or a
   NULL pointer. */
TORSVIT_CTX_API int torsvit_task_given(const torsvit_task* task, const char* field);

/* Finishes the draft: every required input of the calculation given (the
   strength inputs Klass_Spring and Typ_Spring, or InpTau with UseInpTau
   1, among them), forces at their arm made the moments (M1 = F1·Arm),
   the class, type and material checked for a strength the library can
   give. On TORSVIT_OK writes *out, the record the calculation takes
   (fields not set are 0), and the warnings (torsvit_task_warning_at: the
   inputs given that the calculation does not read, with why) and notes
   are ready. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT; TORSVIT_E_TASK (an
   earlier set was refused, or the task is not complete or has no
   strength: torsvit_task_refusal); TORSVIT_E_NO_MEMORY. *out is not
   written on failure. A draft may be finished again after more sets. */
TORSVIT_CTX_API int torsvit_task_finish(torsvit_task* task, TInputRec* out);

/* After a successful finish: the engineering keys of the task as the
   EN 13906-3 check takes them (Leg1, Leg2, Arbor, BodySpace, Rm,
   ShotPeened, Winding, Load, Bore, LegRadius1, LegRadius2, LegAngle with
   LegAngleGiven; LimitGiven for user mode coils; Material, the grade's own
   name, owned by the task), *out's Size set by the caller. Codes:
   TORSVIT_OK; TORSVIT_E_ARGUMENT; TORSVIT_E_TASK (not finished);
   TORSVIT_E_SIZE. */
TORSVIT_CTX_API int torsvit_task_standard(const torsvit_task* task, torsvit_standard_task* out);

/* The refusal of the draft's last refused call: TORSVIT_E_TASK with *out
   written, or TORSVIT_OK with Reason 0, Field and Text "" when nothing
   was refused. TORSVIT_E_ARGUMENT for a NULL pointer; TORSVIT_E_SIZE. */
TORSVIT_CTX_API int torsvit_task_refusal(const torsvit_task* task, torsvit_task_message* out);

/* The warnings of the last finish (Reason TORSVIT_TASK_NOT_READ, e.g.
   "M3 is ignored by verify: verify works out the limit moment") and its
   notes (what was taken on the designer's behalf, Reason 0). Count: -1
   for a NULL task. At: TORSVIT_OK; TORSVIT_E_ARGUMENT for an index out
   of range or a NULL pointer; TORSVIT_E_SIZE. */
TORSVIT_CTX_API int torsvit_task_warning_count(const torsvit_task* task);
TORSVIT_CTX_API int torsvit_task_warning_at(const torsvit_task* task, int index,
                                            torsvit_task_message* out);
TORSVIT_CTX_API int torsvit_task_note_count(const torsvit_task* task);
TORSVIT_CTX_API int torsvit_task_note_at(const torsvit_task* task, int index,
                                         torsvit_task_message* out);

/* Checks a record the host filled itself for calculation `command`
   ("design", "verify", "user"; mode as for torsvit_user), with the rules
   a record can show: every number finite and not below 0; Klass_Spring,
   Typ_Spring and ScrolBarNs 0 or within their choices, UseInpTau 0 or 1;
   each required input above 0.0001 (a whole-number one not 0); a class
   and type with a strength rule, and for type 2 a material with a table.
   An rGhd of 0.0001 or less passes: the calculations answer it with
   TORSVIT_E_NO_STRESS, and M1 above M2 is the design's own answer too.
   torsvit_design, torsvit_verify and torsvit_user make this check first.
   Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (a NULL pointer or an unknown
   command); TORSVIT_E_MODE (user with another mode); TORSVIT_E_TASK (the
   refusal: torsvit_context_refusal). Warnings: none. */
TORSVIT_CTX_API int torsvit_check_input(torsvit_context* ctx, const TInputRec* input,
                                        const char* command, int mode);

/* The refusal of the context's last call when it answered TORSVIT_E_TASK:
   TORSVIT_E_TASK with *out written; otherwise TORSVIT_OK with Reason 0,
   Field and Text "". TORSVIT_E_ARGUMENT and TORSVIT_E_SIZE as for
   torsvit_task_refusal. */
TORSVIT_CTX_API int torsvit_context_refusal(const torsvit_context* ctx, torsvit_task_message* out);

/* ---- The fields a task has ---------------------------------------------- */

#define TORSVIT_FIELD_NUMBER 0 /* double */
#define TORSVIT_FIELD_WHOLE 1  /* 32-bit whole number, maybe a choice Low..High */
#define TORSVIT_FIELD_FLAG 2   /* 0 or 1 */
#define TORSVIT_FIELD_TEXT 3   /* Windows-1251 record string, UTF-8 at this interface */

/* Calculations, as bits of torsvit_field_info.ReadBy and RequiredBy. */
#define TORSVIT_CALC_DESIGN 1
#define TORSVIT_CALC_VERIFY 2
#define TORSVIT_CALC_USER_WIRE 4
#define TORSVIT_CALC_USER_PITCH 8
#define TORSVIT_CALC_USER_COILS 16

/* Which strength the field gives (torsvit_field_info.Strength). */
#define TORSVIT_STRENGTH_NONE 0
#define TORSVIT_STRENGTH_RULES 1 /* required when UseInpTau is 0: Klass_Spring, Typ_Spring */
#define TORSVIT_STRENGTH_OWN 2   /* required when UseInpTau is 1: InpTau */

/* One field. Size as for torsvit_task_message. Texts are static. */
typedef struct torsvit_field_info {
  int32_t Size;            /* set by the caller: sizeof(torsvit_field_info) */
  int32_t Kind;            /* TORSVIT_FIELD_* */
  const char* Name;        /* "D1" */
  const char* Unit;        /* "mm"; "" for none */
  const char* Meaning;     /* one line: "outer diameter of the spring" */
  const char* Explanation; /* more, when the meaning does not say it all; "" */
  double Low, High;        /* WHOLE with choices: Low..High; otherwise 0 and +infinity */
  int32_t Offset;          /* byte offset in TInputRec; -1 for an engineering key */
  int32_t ReadBy;          /* TORSVIT_CALC_* bits of the calculations that read it
                              (an engineering key: those whose EN 13906-3 check does) */
  int32_t RequiredBy;      /* TORSVIT_CALC_* bits of those that need it */
  int32_t Strength;        /* TORSVIT_STRENGTH_* */
  int32_t ChoiceCount;     /* texts it takes, torsvit_field_choice; 0 for any */
  int32_t Reserved;        /* 0 */
} torsvit_field_info;

/* The number of fields: those of TInputRec in record order, then the
   engineering keys. Static; any thread. */
TORSVIT_CTX_API int torsvit_field_count(void);

/* Field `index` (0 to count - 1). Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT
   (out NULL or index out of range); TORSVIT_E_SIZE. */
TORSVIT_CTX_API int torsvit_field_at(int index, torsvit_field_info* out);

/* The index of the field named exactly `name`, or -1. */
TORSVIT_CTX_API int torsvit_field_find(const char* name);

/* Text choice `choice` of field `index` (Mat_Spring for type 2: the
   materials with a strength table; Winding: "left", "right"), UTF-8,
   static; NULL out of range. */
TORSVIT_CTX_API const char* torsvit_field_choice(int index, int choice);

/* Why calculation `calc` (one TORSVIT_CALC_* bit) does not read field
   `index`, e.g. "design picks the wire from the catalogue": the warning's
   reason when the field is given anyway. NULL when the calculation reads
   it (or for an index or calculation out of range). Static. */
TORSVIT_CTX_API const char* torsvit_field_unread(int index, int calc);

/* Required input `at` (0, 1, ...) of calculation `calc` (one TORSVIT_CALC_*
   bit) in the order a task is checked, the strength inputs last (InpTau
   when ownStrength is nonzero, else Klass_Spring and Typ_Spring): the
   field's index, or -1 past the last. */
TORSVIT_CTX_API int torsvit_required_input(int calc, int ownStrength, int at);

/* ---- Units ----------------------------------------------------------------
   The rule book's one table of units: every number of a record is in its
   field's unit (torsvit_field_info.Unit), and a host that shows inch-pound
   figures converts by this table, as the torsvit command and its designer
   page do. A text set with torsvit_task_set_text may carry its own unit
   ("0.75in", "3lbf", "1500MPa"), converted by the same table; one of
   another kind than the field's is refused (TORSVIT_TASK_NOT_A_NUMBER). */

/* One kind of quantity. Size as for torsvit_task_message. Texts are static. */
typedef struct torsvit_quantity_info {
  int32_t Size;     /* set by the caller: sizeof(torsvit_quantity_info) */
  int32_t Reserved; /* 0 */
  const char* Kind; /* "length" */
  const char* Si;   /* the record's unit: "mm" (a field's Unit names it) */
  const char* Us;   /* the inch-pound unit: "in" */
  double UsInSi;    /* record units in one of Us: 25.4 (exact) */
} torsvit_quantity_info;

/* Quantity `index` (0, 1, ...). Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (out
   NULL, or index past the last); TORSVIT_E_SIZE (out->Size too small).
   Static; any thread. */
TORSVIT_CTX_API int torsvit_quantity_at(int index, torsvit_quantity_info* out);

/* ---- Many calculations in one call ----------------------------------------
   A list of records, each calculated as torsvit_design, torsvit_verify or
   torsvit_user would, on threads of the library: a host whose threads
   cannot run side by side around every call (an interpreter with one lock
   handed over at each call) hands the list over once. */

#define TORSVIT_MANY_DESIGN 0
#define TORSVIT_MANY_VERIFY 1
#define TORSVIT_MANY_USER 2

typedef struct torsvit_many {
  int32_t Size;            /* set by the caller: sizeof(torsvit_many) */
  int32_t Command;         /* TORSVIT_MANY_DESIGN, _VERIFY or _USER */
  int32_t Mode;            /* of TORSVIT_MANY_USER: a TORSVIT_USER_MODE_* */
  int32_t Jobs;            /* threads to run on; 0: one a processor */
  int32_t Count;           /* records in Inputs */
  int32_t RowCapacity;     /* rows for each record in Rows, at least 1: a
                              design keeps as many of its candidates as
                              torsvit_design with that capacity, and its
                              code is still the count found */
  const TInputRec* Inputs; /* Count records */
  TSpringRec* Rows;        /* Count * RowCapacity records: record i's rows from
                              i * RowCapacity, as its own call writes them */
  int32_t* Codes;          /* Count codes: record i's, as its own call answers */
  int32_t* Warnings;       /* NULL, or Count counts: the table warnings record
                              i's calculation gave (torsvit_warning_count) */
} torsvit_many;

/* Calculates every record of many on up to many->Jobs threads, each thread
   beyond the caller's with a context of its own on ctx's tables folder
   (kept on ctx, with its tables, for the next run), and returns when all
   are done. Each context looks at its tables' files once, as the run
   begins, and calculates the whole run on what it holds then: a table
   changed during a run shows in the next. Each record's code and rows are
   those its own call on a fresh context gives; its texts (a refusal, a
   warning) are
   not kept: call it alone for them. The contexts' last results are left
   undefined. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (a NULL pointer, a
   negative Count or Jobs, an unknown Command, RowCapacity below 1);
   TORSVIT_E_SIZE; TORSVIT_E_MODE (a user calculation's unknown mode);
   TORSVIT_E_NO_MEMORY, or what torsvit_context_new answers for a thread's
   context. */
TORSVIT_CTX_API int torsvit_run_many(torsvit_context* ctx, const torsvit_many* many);

/* ---- Sizing by the standard -----------------------------------------------
   The torsvit command's own search (torsvit size): every catalogue wire,
   outer diameter of a grid and coil count, for each material asked,
   judged by the EN 13906-3 checks of torsvit_standard and ranked; not the
   library's design walk. Added in version 1.2 (symbol version
   TORSVITCTX_1.1). */

/* One spring of the ranked list, in the record's units. Size as every
   struct's (see the top of this header). */
typedef struct torsvit_size_row {
  int32_t Size;           /* set by the caller: sizeof(torsvit_size_row) */
  int32_t Verdict;        /* TORSVIT_VERDICT_*: a pass, or outside the standard's
                             scope where the options ask for such springs */
  const char* Material;   /* "spces001.DBF", a grade's name, "own Rm 1800"; UTF-8,
                             owned by the context until its next call */
  double Wire;            /* mm */
  double OuterDiameter;   /* D1, mm */
  double Coils;           /* body coils */
  double Index;           /* D/d */
  double Rate;            /* N·mm per degree */
  double WorkingAngle;    /* from M1 to M2, degrees */
  double AngleDeviation;  /* from the asked working angle, signed percent */
  double AngleM2;         /* twist at M2, degrees */
  double StressM2;        /* N/mm² */
  double Allowable;       /* 0.7·Rm, N/mm²; NaN without a strength */
  double InnerDiameterM2; /* mm, wound up to M2 */
  double BodyLengthM2;    /* mm */
  double Mass;            /* kg */
} torsvit_size_row;

/* What the search found beside its rows. Size as every struct's. */
typedef struct torsvit_size_result {
  int32_t Size;        /* set by the caller: sizeof(torsvit_size_result) */
  int32_t Count;       /* springs listed (at most --top), as the call answered */
  int64_t Tried;       /* combinations of material, wire, diameter and coils */
  int64_t Admissible;  /* those that passed every check */
  int64_t NoSpring;    /* those that are no spring: the wire does not fit D1 */
  const char* Binding; /* with no spring admissible, the check that refuses the
                          most springs alone ("stress", "fatigue", ...); ""
                          when a spring passes or no check binds alone */
  const char* LeftOut; /* the grades a group brought in that the search left
                          out, each with why, "; " between; "" for none */
} torsvit_size_result;

/* Sizes springs for the options given, the torsvit size command's by the
   same names and texts (without "--"), read by the same rules: options
   is a list of UTF-8 texts, name then value, ended by a NULL name, e.g.
   {"M2", "1000", "AngleN", "90", "D1-max", "30", "D1-min", "15",
   "materials", "stainless", NULL}; a flag ("outside-scope") takes "1".
   The tables are the context's folder's. Options of the command's output
   (--format, --report, --drawing, --all, --explain, --verify-with-library
   and theirs, --task, --tables) are refused. Writes the first
   min(count, capacity) springs of the ranked list to rows, each
   rows[0].Size bytes apart (the caller sets rows[0].Size; each row written
   gets its Size), and *out when out is not NULL. Codes: n >= 0, the
   springs listed (0 when none passes: out->Binding says what binds);
   TORSVIT_E_ARGUMENT (options NULL, a NULL value, rows NULL with a
   capacity above 0, a negative capacity); TORSVIT_E_SIZE; TORSVIT_E_TASK
   (an option refused, in the command's words, with the option's name as
   the refusal's Field, e.g. "--Load: must be \"closing\" or \"opening\",
   not \"up\"": torsvit_context_refusal; Reason TORSVIT_TASK_UNKNOWN_FIELD
   for a name size has no option of, _CONFLICT for options that do not go
   together, _MISSING, _NOT_A_CHOICE, _NO_MATERIAL for a material or
   table the search cannot read, _TOO_LARGE for a search of more
   combinations than --max-combinations allows, and the number rule's own
   reasons); TORSVIT_E_NO_MEMORY (not even the calling thread could
   search). The search runs on --jobs threads (one per processor by
   default), at most as many as a limit of the address space (ulimit -v)
   leaves room for; a thread the system does not start leaves its share
   to the others, the calling thread searching alone when none starts.
   It returns when it is done: --max-combinations (10^10 by default)
   bounds how long. Threads as for torsvit_design. */
TORSVIT_CTX_API int torsvit_size(torsvit_context* ctx, const char* const* options,
                                 torsvit_size_row* rows, int capacity, torsvit_size_result* out);

/* One option of torsvit_size, as `torsvit size --help` lists them. Size
   as every struct's. Texts are static. */
typedef struct torsvit_size_option_info {
  int32_t Size;        /* set by the caller: sizeof(torsvit_size_option_info) */
  int32_t Searched;    /* 1: torsvit_size takes it; 0: the command's output's */
  const char* Name;    /* "D1-min", without the leading "--" */
  const char* Value;   /* what it takes: "NUMBER", "N", "LIST", "closing|opening"
                          ...; "" for a flag (given as "1") */
  const char* Meaning; /* one line */
  const char* Group;   /* "Working points", "Constraints", "Search", "Output" */
  const char* Unit;    /* the record's unit of its number, "mm"; "" for none */
  /* Added in version 1.2 (a Size that ends before them leaves them out): */
  int32_t Least; /* a whole-number option ("top"): the least it takes */
  int32_t Most;  /* ... and the most; both 0 for any other option */
} torsvit_size_option_info;

/* Option `index` (0, 1, ...) of torsvit_size and the command. Codes:
   TORSVIT_OK; TORSVIT_E_ARGUMENT (out NULL, or index past the last);
   TORSVIT_E_SIZE. Static; any thread. Added in version 1.2. */
TORSVIT_CTX_API int torsvit_size_option_at(int index, torsvit_size_option_info* out);

#endif /* TORSVIT_CONTEXT_H */

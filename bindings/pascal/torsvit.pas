{ SPDX-License-Identifier: MIT }
{ torsvit: calculation library for cylindrical helical torsion springs wound
  from round wire, for hosts written in Object Pascal (Free Pascal, Delphi).

  The records are the library's binary layout byte for byte: packed, every
  padding byte and unused area declared, the record strings as ShortString
  (a length byte and 255 Windows-1251 characters). Pass the task record by
  value, as declared; the library never writes to it.

  Int32 rather than LongInt: LongInt is 64 bits wide for some compilers on
  64-bit POSIX systems, and the records' integers are 32 bits everywhere.

  Units: lengths and diameters in mm, moments in N*mm, angles in degrees of
  twist, stresses and moduli in N/mm2, stiffness in N*mm per degree.

  The library reads its material tables (spces000.DBF to spces004.DBF) from
  its own folder. It keeps one set of working records per process: call it
  from one thread at a time.

  Example (design):
    FillChar(Task, SizeOf(Task), 0);
    Task.M1 := 500; Task.M2 := 1000; Task.AngleN := 90; Task.D1 := 20;
    Task.rGhd := 1000; Task.E := 200000; Task.Ro := 7850;
    Task.Clearance := 0.5; Task.Klass_Spring := 1; Task.Typ_Spring := 1;
    Task.ScrolBarNs := 3;
    if ECTQNPROJEKT(SizeOf(Task), Task, @Rows[0], 0) = TORSVIT_PROJEKT_OK then
      ... Rows[0] is the thinnest admissible wire }
unit torsvit;

{$IFDEF FPC}
{$MODE OBJFPC}
{$ENDIF}
{$ALIGN 1}

interface

const
{$IFDEF MSWINDOWS}
  TorsvitLibrary = 'torsvit.dll';
{$ELSE}
  TorsvitLibrary = 'torsvit';
{$ENDIF}

  TORSVIT_SPRING_REC_SIZE = 1104;
  TORSVIT_INPUT_REC_SIZE = 1480;
  TORSVIT_DESIGN_ROWS = 20;

  { ECTQNPROJEKT }
  TORSVIT_PROJEKT_OK = 0;        { Rows holds all 20 rows of the search state }
  TORSVIT_PROJEKT_NONE = 1;      { the search kept no candidate }
  TORSVIT_PROJEKT_TRANSFER = 2;  { input not processed }
  TORSVIT_PROJEKT_SIZE = 3;      { Size is not 1480 }
  TORSVIT_PROJEKT_NO_STRESS = 4; { rGhd is 0.0001 or less; no trial made }

  { ECTQNVERIFY }
  TORSVIT_VERIFY_OK = 0;         { the spring is admissible; Row holds it }
  TORSVIT_VERIFY_TRANSFER = 2;   { input not processed }
  TORSVIT_VERIFY_SIZE = 3;       { Size is not 1480 }
  TORSVIT_VERIFY_INDEX_HIGH = 4; { spring index above 10 }
  TORSVIT_VERIFY_INDEX_LOW = 5;  { spring index below 3 }
  TORSVIT_VERIFY_NO_STRESS = 6;  { rGhd below 0.0001 }
  TORSVIT_VERIFY_NO_FACTOR = 7;  { no stress correction factor for the index }
  TORSVIT_VERIFY_TWIST = 8;      { the twist-angle test failed }

  { ECTQNUSER }
  TORSVIT_USER_OK = 0;     { the spring is admissible; Row holds it }
  TORSVIT_USER_FAILED = 1; { input not processed, Mode not 0..2, or inadmissible }
  TORSVIT_USER_SIZE = 2;   { Size is not 1480 }

  { ECTQNUSER modes }
  TORSVIT_USER_MODE_WIRE = 0;  { D1, Dpr1, N_Spire given }
  TORSVIT_USER_MODE_PITCH = 1; { D1, T, N_Spire given; Dpr1 = T - Clearance }
  TORSVIT_USER_MODE_COILS = 2; { D1, Dpr1, M3 and T3 given }

type
  { The record of every result and of every save, 1104 bytes. The comment
    gives the offset and who fills the field in a returned record:
    transfer = copied from TInputRec (doubles of 0.0001 or less become 0),
    calc = computed, none = always 0 (the host's value travels only through
    the saves). }
  TSpringRec = packed record
    Tau: Double;                     {    0 stress value of the task (transfer) }
    RTau: Double;                    {    8 stress value of the task (transfer) }
    InpTau: Double;                  {   16 strength the designer entered (transfer) }
    G: Double;                       {   24 shear modulus, carried (transfer) }
    Ro: Double;                      {   32 density of the mass formula (transfer) }
    E: Double;                       {   40 elastic modulus (transfer) }
    Mu: Double;                      {   48 material constant, carried (transfer) }
    rGhd: Double;                    {   56 allowable stress the designer gives (transfer) }
    Ghd: Double;                     {   64 allowable stress used / reported (transfer, calc) }
    Coef_Z: Double;                  {   72 stiffness of the whole spring (calc) }
    Klass_Spring: Int32;             {   80 spring class 1..3 (transfer) }
    Typ_Spring: Int32;               {   84 spring type 1..4 (transfer) }
    UserMaterial: Int32;             {   88 host's field, saved only (none) }
    typCalc: Int32;                  {   92 host's kind of calculation (transfer) }
    Unused1: array[0..255] of Byte;  {   96 (none) }
    Clearance: Double;               {  352 gap between neighbouring coils (transfer) }
    T: Double;                       {  360 pitch, Dpr1 + Clearance (transfer, calc) }
    Dpr1: Double;                    {  368 wire diameter (transfer, calc) }
    D1: Double;                      {  376 outer diameter (transfer) }
    AngleN: Double;                  {  384 working angle as given (transfer) }
    SpringN: Double;                 {  392 service figure from ResursN (calc) }
    ResursN: Double;                 {  400 required number of load cycles (transfer) }
    Ho: Double;                      {  408 body length free, N_Spire * T (calc) }
    AngleI: Int32;                   {  416 host's field, saved only (none) }
    Pad1: array[0..3] of Byte;       {  420 (none) }
    M0: Double;                      {  424 moment the verification starts from (transfer) }
    M1: Double;                      {  432 first working moment (transfer, calc) }
    M2: Double;                      {  440 second working moment (transfer, calc) }
    M3: Double;                      {  448 limit moment (transfer, calc) }
    T0: Double;                      {  456 twist at M0 (transfer, calc) }
    T1: Double;                      {  464 twist at M1 (transfer, calc) }
    T2: Double;                      {  472 twist at M2 (calc) }
    T3: Double;                      {  480 twist at M3 (transfer, calc) }
    T2p: Double;                     {  488 working angle between M1 and M2 (transfer) }
    N_Spire: Double;                 {  496 number of coils (transfer, calc) }
    N_SpireA: Double;                {  504 additional coils (transfer) }
    N_SpireX: Double;                {  512 additional coils (transfer) }
    Mass_Spring: Double;             {  520 mass figure (calc) }
    Lr_Spring: Double;               {  528 wire length figure (calc) }
    C_Spring: Double;                {  536 stiffness of one coil (calc) }
    Mat_Spring: ShortString;         {  544 material name, Windows-1251 (transfer) }
    InpMat_Spring: ShortString;      {  800 material name entered (transfer) }
    Other_Material: ByteBool;        { 1056 host's flag, saved only (none) }
    Pad2: array[0..2] of Byte;       { 1057 (none) }
    ScrolBarNs: Int32;               { 1060 coil fraction: 1->0, 2->1/4, 3->1/2, 4->3/4 (transfer) }
    Unused2: array[0..39] of Byte;   { 1064 (none) }
  end;
  PSpringRec = ^TSpringRec;

  TSpringRows = array[0..TORSVIT_DESIGN_ROWS - 1] of TSpringRec;

  { The designer's task, 1480 bytes. The NotRead areas are never looked at. }
  TInputRec = packed record
    Tau: Double;                     {    0 }
    RTau: Double;                    {    8 }
    InpTau: Double;                  {   16 own strength; used as it stands when UseInpTau }
    G: Double;                       {   24 }
    Ro: Double;                      {   32 density }
    E: Double;                       {   40 elastic modulus }
    Mu: Double;                      {   48 }
    rGhd: Double;                    {   56 allowable stress }
    Ghd: Double;                     {   64 }
    NotRead1: array[0..7] of Byte;   {   72 }
    Mat_Spring: ShortString;         {   80 material name, Windows-1251 }
    NotRead2: array[0..255] of Byte; {  336 }
    typCalc: Int32;                  {  592 }
    NotRead3: array[0..259] of Byte; {  596 }
    Klass_Spring: Int32;             {  856 spring class 1..3 }
    Typ_Spring: Int32;               {  860 spring type 1..4 }
    UseInpTau: ByteBool;             {  864 true: strength = InpTau, no table read }
    NotRead4: array[0..6] of Byte;   {  865 }
    Clearance: Double;               {  872 gap between coils }
    Dpr1: Double;                    {  880 wire diameter (verify, user modes 0 and 2) }
    NotRead5: array[0..7] of Byte;   {  888 }
    D1: Double;                      {  896 outer diameter }
    NotRead6: array[0..15] of Byte;  {  904 }
    AngleN: Double;                  {  920 working angle between M1 and M2 }
    N_Spire: Double;                 {  928 number of coils (verify, user modes 0 and 1) }
    T: Double;                       {  936 pitch (user mode 1) }
    ResursN: Double;                 {  944 required load cycles }
    NotRead7: array[0..7] of Byte;   {  952 }
    M0: Double;                      {  960 working moment of the verification }
    M1: Double;                      {  968 first working moment }
    M2: Double;                      {  976 second working moment }
    M3: Double;                      {  984 limit moment (user mode 2) }
    T0: Double;                      {  992 }
    T1: Double;                      { 1000 }
    NotRead8: array[0..7] of Byte;   { 1008 }
    T3: Double;                      { 1016 twist at M3 (user mode 2) }
    NotRead9: array[0..87] of Byte;  { 1024 }
    InpMat_Spring: ShortString;      { 1112 }
    NotRead10: array[0..23] of Byte; { 1368 }
    N_SpireX: Double;                { 1392 additional coils (design, verify) }
    NotRead11: array[0..7] of Byte;  { 1400 }
    N_SpireA: Double;                { 1408 additional coils (verify) }
    NotRead12: array[0..11] of Byte; { 1416 }
    ScrolBarNs: Int32;               { 1428 coil fraction choice 1..4 (design) }
    NotRead13: array[0..47] of Byte; { 1432 }
  end;

{ Design: up to 20 candidate springs. Rows points to 20 consecutive records;
  on a good Size the first is cleared, on code 0 all 20 are written (rows the
  search did not write this time keep what earlier searches put there).
  Unused is not read. }
function ECTQNPROJEKT(Size: Int32; Input: TInputRec; Rows: PSpringRec;
  Unused: Int32): Byte;
  {$IFDEF MSWINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}
  external TorsvitLibrary name 'ECTQNPROJEKT';

{ Verification: on code 0 Row holds the completed spring; on codes 4..8 it
  is all zeros; on codes 2 and 3 it is untouched. }
function ECTQNVERIFY(Size: Int32; Input: TInputRec; Row: PSpringRec): Byte;
  {$IFDEF MSWINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}
  external TorsvitLibrary name 'ECTQNVERIFY';

{ User calculation in Mode (TORSVIT_USER_MODE_*): on a good Size Row is
  cleared; on code 0 it holds the spring. }
function ECTQNUSER(Size: Int32; Input: TInputRec; Mode: Int32; Row: PSpringRec): Byte;
  {$IFDEF MSWINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}
  external TorsvitLibrary name 'ECTQNUSER';

{ Saves Spring as "torsvit.tmp" beside the library. True when Size is 1104
  and the whole file was written; an earlier file is otherwise kept. }
function ECTQNPSAVETMP(Size: Int32; Spring: TSpringRec; Extra: Int32): ByteBool;
  {$IFDEF MSWINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}
  external TorsvitLibrary name 'ECTQNPSAVETMP';

{ Saves Spring under FileName (a relative name is relative to the current
  folder). True when Size is 1104 and the whole file was written; an
  earlier file is otherwise kept. }
function ECTQNPSAVEUSE(Size: Int32; Spring: TSpringRec; Extra: Int32;
  FileName: PShortString): ByteBool;
  {$IFDEF MSWINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}
  external TorsvitLibrary name 'ECTQNPSAVEUSE';

implementation

end.

{ SPDX-License-Identifier: MIT }
{ The Pascal unit against the real library: the record layout the compiler
  gives the unit's records is the layout of torsvit.h (every field, from a
  list made out of the header's own layout checks), and records travel by
  value through the calling convention the unit declares.
    test_torsvit SCRATCH-FOLDER }
program test_torsvit;

{$MODE OBJFPC}

uses
  SysUtils, Classes, torsvit;

var
  Failures: Integer = 0;

procedure Fail(const What: string);
begin
  WriteLn('FAIL: ', What);
  Inc(Failures);
end;

procedure At(const Field: string; Actual, Expected: PtrUInt);
begin
  if Actual <> Expected then
    Fail(Format('%s lies at %d, the header says %d', [Field, Actual, Expected]));
end;

procedure Near(const What: string; Actual, Expected, Tolerance: Double);
begin
  if Abs(Actual - Expected) > Tolerance then
    Fail(Format('%s is %.9g, expected %.9g', [What, Actual, Expected]));
end;

procedure Equal(const What: string; Actual, Expected: LongInt);
begin
  if Actual <> Expected then
    Fail(Format('%s is %d, expected %d', [What, Actual, Expected]));
end;

procedure CheckLayout;
var
  S: TSpringRec;
  I: TInputRec;
begin
  Equal('SizeOf(TSpringRec)', SizeOf(TSpringRec), TORSVIT_SPRING_REC_SIZE);
  Equal('SizeOf(TInputRec)', SizeOf(TInputRec), TORSVIT_INPUT_REC_SIZE);
  Equal('SizeOf(ShortString)', SizeOf(ShortString), 256);
  { One At(...) a field, written at configure time from torsvit.h. }
  {$I layout.inc}
end;

{ The design task of the worked example, with the designer's own strength
  of 1800 N/mm2 so that no table decides the result. }
procedure DesignTask(out Task: TInputRec);
begin
  FillChar(Task, SizeOf(Task), 0);
  Task.M1 := 500;
  Task.M2 := 1000;
  Task.AngleN := 90;
  Task.D1 := 20;
  Task.rGhd := 1000;
  Task.E := 200000;
  Task.Ro := 7850;
  Task.Clearance := 0.5;
  Task.ScrolBarNs := 3;
  Task.UseInpTau := True;
  Task.InpTau := 1800;
end;

procedure CheckDesign;
var
  Task: TInputRec;
  Rows: TSpringRows;
  Code: Byte;
begin
  DesignTask(Task);
  FillChar(Rows, SizeOf(Rows), 0);
  Code := ECTQNPROJEKT(SizeOf(Task), Task, @Rows[0], 0);
  Equal('design code', Code, TORSVIT_PROJEKT_OK);
  Near('design Dpr1', Rows[0].Dpr1, 2.5, 1e-12);
  Near('design M3', Rows[0].M3, 1363.54, 0.01);
  Near('design C_Spring', Rows[0].C_Spring, 121.4286, 1e-4);
  Near('design T', Rows[0].T, 3.0, 1e-12);
  Near('design N_Spire', Rows[0].N_Spire, 22.5, 1e-12);
  Near('design Coef_Z', Rows[0].Coef_Z, 5.39683, 1e-5);
  Near('design T1', Rows[0].T1, 92.647, 1e-3);
  Near('design T2', Rows[0].T2, 185.294, 1e-3);
  Near('design T3', Rows[0].T3, 252.656, 1e-3);
  Near('design Ho', Rows[0].Ho, 67.5, 1e-9);
  Near('design Lr_Spring', Rows[0].Lr_Spring, 1260, 1e-9);
  Near('design Mass_Spring', Rows[0].Mass_Spring, 0.0247275, 1e-9);
  Near('design Ghd', Rows[0].Ghd, 1000, 1e-12);
  { The transfer's fields come back where the unit expects them. }
  Equal('design ScrolBarNs', Rows[0].ScrolBarNs, 3);
  Near('design T2p', Rows[0].T2p, 90, 0);
  if not (Rows[1].Dpr1 > Rows[0].Dpr1) then
    Fail('the second candidate does not have the next thicker wire');

  { A declared size other than the record's is refused. }
  Code := ECTQNPROJEKT(TORSVIT_SPRING_REC_SIZE, Task, @Rows[0], 0);
  Equal('design code for a wrong size', Code, TORSVIT_PROJEKT_SIZE);
  Task.rGhd := 0;
  Code := ECTQNPROJEKT(SizeOf(Task), Task, @Rows[0], 0);
  Equal('design code without allowable stress', Code, TORSVIT_PROJEKT_NO_STRESS);
end;

procedure VerifyTask(out Task: TInputRec);
begin
  FillChar(Task, SizeOf(Task), 0);
  Task.D1 := 20;
  Task.Dpr1 := 2;
  Task.Clearance := 0.5;
  Task.N_Spire := 8;
  Task.N_SpireA := 1.5;
  Task.N_SpireX := 0.5;
  Task.E := 200000;
  Task.M0 := 500;
  Task.rGhd := 1000;
  Task.Ro := 7850;
  Task.Typ_Spring := 1;
  Task.ResursN := 1000000;
  Task.UseInpTau := True;
  Task.InpTau := 1600;
  Task.Mat_Spring := 'Steel 2';
end;

procedure CheckVerify(const Scratch: string);
var
  Task: TInputRec;
  Row: TSpringRec;
  Code: Byte;
  Name: ShortString;
  Lines: TStringList;
begin
  VerifyTask(Task);
  FillChar(Row, SizeOf(Row), $AA);
  Code := ECTQNVERIFY(SizeOf(Task), Task, @Row);
  Equal('verify code', Code, TORSVIT_VERIFY_OK);
  Near('verify T', Row.T, 2.5, 1e-12);
  Near('verify N_Spire', Row.N_Spire, 10, 1e-12);
  Near('verify C_Spring', Row.C_Spring, 48.3556, 1e-4);
  Near('verify Coef_Z', Row.Coef_Z, 4.83556, 1e-5);
  Near('verify Ho', Row.Ho, 25, 1e-12);
  Near('verify Lr_Spring', Row.Lr_Spring, 576, 1e-9);
  Near('verify T0', Row.T0, 103.401, 1e-3);
  Near('verify T1', Row.T1, 103.401, 1e-3);
  Near('verify M1', Row.M1, 500, 1e-12);
  Near('verify M3', Row.M3, 718.111, 1e-3);
  Near('verify T3', Row.T3, 148.506, 1e-3);
  Near('verify M2', Row.M2, 0, 0);
  Near('verify Mass_Spring', Row.Mass_Spring, 0.0090432, 1e-10);
  Near('verify SpringN', Row.SpringN, 9, 0);
  if Row.Mat_Spring <> 'Steel 2' then
    Fail('verify Mat_Spring is ''' + Row.Mat_Spring + '''');
  if Row.Other_Material then
    Fail('verify Other_Material is set');

  Task.Dpr1 := 1.5; { index 12.3 }
  Code := ECTQNVERIFY(SizeOf(Task), Task, @Row);
  Equal('verify code for a thin wire', Code, TORSVIT_VERIFY_INDEX_HIGH);

  { The verified spring saved under a name the unit passes as ShortString. }
  VerifyTask(Task);
  Code := ECTQNVERIFY(SizeOf(Task), Task, @Row);
  Name := Scratch + '/verified.txt';
  if not ECTQNPSAVEUSE(SizeOf(Row), Row, 0, @Name) then
    Fail('ECTQNPSAVEUSE refused ' + Name)
  else
  begin
    Lines := TStringList.Create;
    try
      Lines.LoadFromFile(Name);
      Equal('lines of the parameter file', Lines.Count, 43);
    finally
      Lines.Free;
    end;
  end;
  if ECTQNPSAVEUSE(TORSVIT_INPUT_REC_SIZE, Row, 0, @Name) then
    Fail('ECTQNPSAVEUSE accepted a wrong size');
end;

begin
  if ParamCount <> 1 then
  begin
    WriteLn('usage: test_torsvit SCRATCH-FOLDER');
    Halt(2);
  end;
  ForceDirectories(ParamStr(1));
  CheckLayout;
  CheckDesign;
  CheckVerify(ParamStr(1));
  if Failures > 0 then
  begin
    WriteLn(Failures, ' check(s) failed');
    Halt(1);
  end;
  WriteLn('all checks passed');
end.

"""The Python module against the real built library.

    TORSVIT_TEST_LIBRARY=.../libtorsvit.so TORSVIT_TEST_HEADER=.../torsvit.h \
        python3 -m unittest -v test_torsvit

Each test class works on its own copy of the library with the shipped
tables beside it, in a scratch folder, so that the files a save writes
beside the library land there and the tables are found the way an installed
copy finds them: in the library's own folder.
"""

import ctypes
import glob
import math
import os
import re
import shutil
import tempfile
import unittest

import torsvit

LIBRARY = os.environ.get("TORSVIT_TEST_LIBRARY")
HEADER = os.environ.get("TORSVIT_TEST_HEADER")


def copy_of_library(folder, with_tables=True):
    """A copy of the built library in folder, with the tables beside it."""
    real = os.path.realpath(LIBRARY)
    target = os.path.join(folder, os.path.basename(LIBRARY))
    shutil.copy(real, target)
    if with_tables:
        for table in glob.glob(os.path.join(os.path.dirname(real), "spces*.DBF")):
            shutil.copy(table, folder)
    return target


# The worked examples' tasks. The designer's own strength (UseInpTau) makes
# the strength lookup give the examples' figures whatever the tables hold.
DESIGN_TASK = dict(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=200000, Ro=7850,
                   Clearance=0.5, ScrolBarNs=3, UseInpTau=True, InpTau=1800)
VERIFY_TASK = dict(D1=20, Dpr1=2, Clearance=0.5, N_Spire=8, N_SpireA=1.5, N_SpireX=0.5,
                   E=200000, M0=500, rGhd=1000, Ro=7850, Typ_Spring=1, ResursN=1000000,
                   UseInpTau=True, InpTau=1600)
WIRE_TASK = dict(D1=20, Dpr1=2, N_Spire=10, Clearance=0.5, E=200000, M1=200, M2=500,
                 rGhd=1000, Ro=7850, UseInpTau=True, InpTau=1600)
COILS_TASK = dict(D1=20, Dpr1=2, Clearance=0.5, M3=600, T3=120, M1=200, M2=400, E=200000,
                  rGhd=1200, Ro=7850, UseInpTau=True, InpTau=1600)


@unittest.skipUnless(HEADER, "TORSVIT_TEST_HEADER names torsvit.h")
class LayoutTest(unittest.TestCase):
    """Every field where the header's own compile-time checks put it."""

    def test_every_field_at_the_header_offset(self):
        with open(HEADER, encoding="utf-8") as f:
            text = f.read()
        checks = re.findall(r"^TORSVIT_AT\((\w+), (\w+), (\d+)\);", text, re.MULTILINE)
        records = {"TSpringRec": torsvit.TSpringRec, "TInputRec": torsvit.TInputRec}
        self.assertGreater(len(checks), 80)
        for record, field, offset in checks:
            with self.subTest(field=f"{record}.{field}"):
                self.assertEqual(getattr(records[record], field).offset, int(offset))

    def test_record_sizes(self):
        with open(HEADER, encoding="utf-8") as f:
            sizes = dict(re.findall(r"#define (TORSVIT_\w+_REC_SIZE) (\d+)", f.read()))
        self.assertEqual(ctypes.sizeof(torsvit.TSpringRec), int(sizes["TORSVIT_SPRING_REC_SIZE"]))
        self.assertEqual(ctypes.sizeof(torsvit.TInputRec), int(sizes["TORSVIT_INPUT_REC_SIZE"]))
        self.assertEqual(ctypes.sizeof(torsvit.TRecString), 256)


@unittest.skipUnless(LIBRARY, "TORSVIT_TEST_LIBRARY names the built library")
class LibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="torsvit-py-")
        cls.lib = torsvit.Library(copy_of_library(cls.folder))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assertFigures(self, spring, expected):
        for name, (value, tolerance) in expected.items():
            with self.subTest(field=name):
                self.assertAlmostEqual(getattr(spring, name), value, delta=tolerance)


class DesignTest(LibraryTest):
    def test_worked_example(self):
        r = self.lib.design(**DESIGN_TASK)
        self.assertEqual((r.code, r.meaning, r.ok), (0, "at least one candidate kept", True))
        self.assertEqual(len(r.rows), 20)
        self.assertFigures(r.candidates[0], {
            "Dpr1": (2.5, 0), "M3": (1363.54, 0.01), "C_Spring": (121.4286, 1e-4),
            "T": (3.0, 0), "N_Spire": (22.5, 0), "Coef_Z": (5.39683, 1e-5),
            "T1": (92.647, 1e-3), "T2": (185.294, 1e-3), "T3": (252.656, 1e-3),
            "Ho": (67.5, 1e-9), "Lr_Spring": (1260, 1e-9), "Mass_Spring": (0.0247275, 1e-10),
            "Ghd": (1000, 0), "T2p": (90, 0), "ScrolBarNs": (3, 0)})
        diameters = [s.Dpr1 for s in r.candidates]
        self.assertEqual(diameters, sorted(set(diameters)))
        self.assertTrue(all(s.M3 > s.M2 for s in r.candidates))

    def test_candidates_leave_out_rows_of_an_earlier_search(self):
        # The library never clears its rows: a search that keeps fewer
        # candidates than the one before returns the earlier one's springs
        # behind its own.
        # Here the earlier task differs in the strength alone, and its next
        # row has the next thicker wire: only InpTau tells it apart.
        first = self.lib.design(**dict(DESIGN_TASK, InpTau=1200))
        second = self.lib.design(**DESIGN_TASK)
        self.assertEqual((first.code, second.code), (0, 0))
        self.assertLess(len(second.candidates), len(first.candidates))
        self.assertTrue(all(s.InpTau == 1800 for s in second.candidates))
        stale = second.rows[len(second.candidates)]
        self.assertEqual(stale.InpTau, 1200)
        self.assertGreater(stale.Dpr1, second.candidates[-1].Dpr1)

    def test_codes_with_their_meanings(self):
        cases = [
            (dict(DESIGN_TASK, rGhd=0), 4, "no allowable stress"),
            (dict(DESIGN_TASK, M2=500), 1, "kept no candidate"),
        ]
        for task, code, words in cases:
            with self.subTest(code=code):
                r = self.lib.design(**task)
                self.assertEqual(r.code, code)
                self.assertIn(words, r.meaning)
                self.assertFalse(r.ok)
                self.assertEqual((r.rows, r.candidates), ([], []))

    def test_shipped_tables_beside_the_library_are_read(self):
        task = dict(DESIGN_TASK, UseInpTau=False, InpTau=0, Klass_Spring=1, Typ_Spring=1)
        self.assertEqual(self.lib.design(**task).code, 0)
        # The same library without its tables has no strength for any wire.
        with tempfile.TemporaryDirectory() as bare:
            alone = torsvit.Library(copy_of_library(bare, with_tables=False))
            self.assertEqual(alone.design(**task).code, 1)


class VerifyTest(LibraryTest):
    def test_worked_example(self):
        r = self.lib.verify(**VERIFY_TASK, Mat_Spring="Проволока Б-2")
        self.assertEqual((r.code, r.meaning), (0, "the spring is admissible"))
        self.assertFigures(r.spring, {
            "T": (2.5, 0), "N_Spire": (10, 0), "C_Spring": (48.3556, 1e-4),
            "Coef_Z": (4.83556, 1e-5), "Ho": (25, 1e-12), "Lr_Spring": (576, 1e-9),
            "T0": (103.401, 1e-3), "T1": (103.401, 1e-3), "M1": (500, 0),
            "M3": (718.111, 1e-3), "T3": (148.506, 1e-3), "M2": (0, 0), "T2": (0, 0),
            "T2p": (0, 0), "Mass_Spring": (0.0090432, 1e-10), "SpringN": (9, 0)})
        # The name goes in and comes back as text, held in Windows-1251.
        self.assertEqual(r.spring.Mat_Spring, "Проволока Б-2")
        self.assertEqual(r.spring.raw[544:558], b"\x0d" + "Проволока Б-2".encode("cp1251"))

    def test_codes_with_their_meanings(self):
        cases = [
            (dict(VERIFY_TASK, Dpr1=1.5), 4, "above 10"),
            (dict(VERIFY_TASK, Dpr1=6), 5, "below 3"),
            (dict(VERIFY_TASK, rGhd=0), 6, "allowable stress"),
        ]
        for task, code, words in cases:
            with self.subTest(code=code):
                r = self.lib.verify(**task)
                self.assertEqual(r.code, code)
                self.assertIn(words, r.meaning)
                self.assertIsNone(r.spring)


class UserTest(LibraryTest):
    WIRE_FIGURES = {
        "Dpr1": (2, 0), "M3": (718.111, 1e-3), "C_Spring": (48.3556, 1e-4),
        "Coef_Z": (4.83556, 1e-5), "T1": (41.3603, 1e-4), "T2": (103.401, 1e-3),
        "T3": (148.506, 1e-3), "T": (2.5, 0), "Ho": (25, 1e-12), "Lr_Spring": (576, 1e-9),
        "Mass_Spring": (0.0090432, 1e-10), "Ghd": (1000, 0)}

    def test_wire_given(self):
        r = self.lib.user(torsvit.USER_MODE_WIRE, **WIRE_TASK)
        self.assertEqual(r.code, 0)
        self.assertFigures(r.spring, self.WIRE_FIGURES)

    def test_pitch_given(self):
        task = dict(WIRE_TASK, T=2.5)
        del task["Dpr1"]
        r = self.lib.user(torsvit.USER_MODE_PITCH, **task)
        self.assertEqual(r.code, 0)
        self.assertFigures(r.spring, self.WIRE_FIGURES)

    def test_limit_moment_and_angle_given(self):
        r = self.lib.user(torsvit.USER_MODE_COILS, **COILS_TASK)
        self.assertEqual(r.code, 0)
        self.assertFigures(r.spring, {
            "Coef_Z": (5, 1e-12), "T1": (40, 1e-12), "T2": (80, 1e-12), "Ghd": (835.525, 1e-3),
            "C_Spring": (48.3556, 1e-4), "N_Spire": (10, 0), "Ho": (25, 1e-12),
            "Lr_Spring": (576, 1e-9), "Mass_Spring": (0.0090432, 1e-10)})

    def test_inadmissible_springs_and_modes(self):
        cases = [
            ("M2 not below M3", torsvit.USER_MODE_WIRE, dict(WIRE_TASK, M2=720)),
            ("rGhd below the stress limit", torsvit.USER_MODE_COILS, dict(COILS_TASK, rGhd=1000)),
            ("no such mode", 3, WIRE_TASK),
        ]
        for why, mode, task in cases:
            with self.subTest(why):
                r = self.lib.user(mode, **task)
                self.assertEqual(r.code, 1)
                self.assertIn("inadmissible", r.meaning)
                self.assertIsNone(r.spring)


class SaveTest(LibraryTest):
    def spring(self):
        r = self.lib.verify(**VERIFY_TASK)
        self.assertEqual(r.code, 0)
        return r.spring

    @staticmethod
    def lines(path):
        with open(path, "rb") as f:
            data = f.read()
        return data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")

    def test_under_a_given_name(self):
        path = os.path.join(self.folder, "пружина.txt")
        s = self.spring()
        s.Mat_Spring = "65Г"
        r = self.lib.save(s, path)
        self.assertEqual((r.ok, r.path), (True, path))
        lines = self.lines(path)
        self.assertEqual(len(lines), 43)
        self.assertEqual(lines[-1], b"#")
        self.assertIn(b"Mat_Spring 65\xc3", lines)
        self.assertIn(b"Ro 7850", lines)

    def test_beside_the_library(self):
        r = self.lib.save(self.spring())
        self.assertTrue(r.ok)
        self.assertEqual(r.path, os.path.join(os.path.realpath(self.folder), "torsvit.tmp"))
        self.assertEqual(len(self.lines(r.path)), 43)

    def test_a_folder_that_is_not_there(self):
        r = self.lib.save(self.spring(), os.path.join(self.folder, "no", "such", "x.txt"))
        self.assertFalse(r.ok)
        self.assertIn("not written", r.meaning)

    def test_a_spring_goes_back_byte_for_byte(self):
        s = self.spring()
        self.assertEqual(bytes(s.to_record()), s.raw)
        s.N_Spire = 11
        changed = s.to_record()
        self.assertEqual(changed.N_Spire, 11)
        self.assertEqual(bytes(changed)[:496], s.raw[:496])


class SpringRecordTest(unittest.TestCase):
    def test_a_name_without_characters_goes_back_unchanged(self):
        # 0x98 has no character in Windows-1251: the name reads as U+FFFD,
        # which would not encode back, and the spring could not be saved.
        rec = torsvit.TSpringRec()
        rec.Mat_Spring.Length = 2
        rec.Mat_Spring.Chars[0:2] = [0x98, 0xC3]
        s = torsvit.Spring.from_record(rec)
        self.assertEqual(s.Mat_Spring, "\ufffdГ")
        self.assertEqual(bytes(s.to_record()), bytes(rec))
        s.Mat_Spring = "65Г"
        self.assertEqual(bytes(s.to_record().Mat_Spring)[:4], b"\x0365\xc3")


class InputTest(unittest.TestCase):
    """Bad input is refused before any call, with the field named."""

    def test_refused_values(self):
        cases = [
            (dict(M9=1), TypeError, "'M9' is not a field"),
            (dict(D1="20"), TypeError, "D1: '20' is not a number"),
            (dict(Klass_Spring=1.5), TypeError, "Klass_Spring: 1.5 is not a whole number"),
            # 2**32 + 1 would arrive as class 1 if only its low bits went in.
            (dict(Klass_Spring=2**32 + 1), ValueError, "does not fit a 32-bit integer"),
            (dict(Mat_Spring="钢"), ValueError, "Windows-1251 cannot hold"),
            (dict(Mat_Spring="x" * 256), ValueError, "at most 255 fit"),
        ]
        for task, error, words in cases:
            with self.subTest(task=task):
                with self.assertRaises(error) as caught:
                    torsvit.make_input(**task)
                self.assertIn(words, str(caught.exception))

    def test_accepted_values(self):
        rec = torsvit.make_input(Klass_Spring=2.0, D1=20, UseInpTau=True, AngleN=math.inf,
                                 Mat_Spring="x" * 255)
        self.assertEqual((rec.Klass_Spring, rec.D1, rec.UseInpTau), (2, 20.0, 1))
        self.assertEqual(rec.AngleN, math.inf)
        self.assertEqual(rec.Mat_Spring.Length, 255)


if __name__ == "__main__":
    unittest.main()

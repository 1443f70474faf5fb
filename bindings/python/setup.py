# SPDX-License-Identifier: MIT
"""Bundles the native context library and the shipped tables into the
package, so that an installed torsvit needs nothing from the environment.

Where the native files come from, first found:
  TORSVIT_NATIVE_DIR   a folder holding libtorsvitctx.so.1 (torsvitctx.dll)
                       and the spces00N.DBF tables, such as build/native/out
  <repository>/build/native/out, when this package sits in the repository
  a CMake build of the torsvit_context target made here, from the
  repository's sources (needs cmake and a C++ compiler)
"""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
LIBRARY = "torsvitctx.dll" if sys.platform == "win32" else "libtorsvitctx.so.1"


def has_native(folder):
    return os.path.exists(os.path.join(folder, LIBRARY)) and \
        glob.glob(os.path.join(folder, "spces00*.DBF"))


def native_folder():
    given = os.environ.get("TORSVIT_NATIVE_DIR")
    if given:
        if not has_native(given):
            sys.exit(f"TORSVIT_NATIVE_DIR={given} holds no {LIBRARY} with its tables")
        return given
    built = os.path.join(REPO, "build", "native", "out")
    if has_native(built):
        return built
    if not os.path.exists(os.path.join(REPO, "src", "api", "context.cpp")):
        sys.exit(f"no native library: set TORSVIT_NATIVE_DIR to a folder with {LIBRARY}")
    tree = os.path.join(HERE, "build", "native")
    subprocess.check_call(["cmake", "-S", REPO, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                           "-DTORSVIT_TESTS=OFF", "-DTORSVIT_CLI=OFF"])
    subprocess.check_call(["cmake", "--build", tree, "--target", "torsvit_context", "-j", "4"])
    return os.path.join(tree, "out")


class BuildWithNative(build_py):
    def run(self):
        super().run()
        source = native_folder()
        target = os.path.join(self.build_lib, "torsvit", "_native")
        os.makedirs(target, exist_ok=True)
        # The real file under the name the loader asks for: the library
        # finds its tables in the folder of that file.
        shutil.copyfile(os.path.realpath(os.path.join(source, LIBRARY)),
                        os.path.join(target, LIBRARY))
        for table in glob.glob(os.path.join(source, "spces00*.DBF")):
            shutil.copyfile(table, os.path.join(target, os.path.basename(table)))


class NativeDistribution(Distribution):
    # The package carries a native library: its wheel is for one platform.
    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithNative}, distclass=NativeDistribution)

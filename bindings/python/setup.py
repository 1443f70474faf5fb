# SPDX-License-Identifier: MIT
"""Bundles the native context library and the shipped tables into the
package, so that an installed torsvit needs nothing from the environment.

Where the native files come from, first found:
  TORSVIT_NATIVE_DIR   a folder holding libtorsvitctx.so.1 (torsvitctx.dll)
                       and the spces00N.DBF tables, such as build/native/out
  <repository>/build/native/out, when this package sits in the repository
  a CMake build of the torsvit_context target made here, from the
  repository's sources or from those an sdist carries in native/ (needs
  cmake and a C++ compiler)

The wheel holds no extension module, only a library loaded with ctypes: it
suits any Python 3 of its platform (py3-none-<platform>).

TORSVIT_SYSTEM_LIBRARY=1 bundles nothing: the package then loads the
system's libtorsvitctx.so.1 through the loader, as a distribution's package
does beside the library's own package, and its wheel is pure Python
(py3-none-any).
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist
from setuptools.dist import Distribution

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70 borrows it from wheel
    from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
LIBRARY = "torsvitctx.dll" if sys.platform == "win32" else "libtorsvitctx.so.1"
# What building the context library reads of the repository: an sdist
# carries it in native/, so that it builds a wheel by itself.
NATIVE_PARTS = ("CMakeLists.txt", "LICENSE", "cmake", "include", "src", "data", "man", "packaging",
                "tools")
CARRIED = os.path.join(HERE, "native")


def project_version():
    """The project's one version, from the project() line of the
    CMakeLists.txt that the native library is built from (the sdist's
    copy, the repository named by TORSVIT_SOURCE_DIR, or this package's
    repository): the package's metadata and its library then agree."""
    for folder in (CARRIED, os.environ.get("TORSVIT_SOURCE_DIR"), REPO):
        if not folder:
            continue
        path = os.path.join(folder, "CMakeLists.txt")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                found = re.search(r"^project\(torsvit VERSION (\d+\.\d+\.\d+)\b", f.read(),
                                  re.MULTILINE)
            if found:
                return found.group(1)
    sys.exit("no version: set TORSVIT_SOURCE_DIR to the repository (its CMakeLists.txt)")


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
    sources = next((folder for folder in (CARRIED, REPO)
                    if os.path.exists(os.path.join(folder, "src", "api", "context.cpp"))), None)
    if sources is None:
        sys.exit(f"no native library: set TORSVIT_NATIVE_DIR to a folder with {LIBRARY}")
    tree = os.path.join(HERE, "build", "native")
    subprocess.check_call(["cmake", "-S", sources, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                           "-DTORSVIT_TESTS=OFF", "-DTORSVIT_CLI=OFF"])
    jobs = os.environ.get("TORSVIT_BUILD_JOBS", "3")
    subprocess.check_call(["cmake", "--build", tree, "--target", "torsvit_context",
                           "torsvit_tables", "-j", jobs])
    if not has_native(os.path.join(tree, "out")):
        sys.exit(f"the build in {tree} made no {LIBRARY} with its tables")
    return os.path.join(tree, "out")


SYSTEM_LIBRARY = os.environ.get("TORSVIT_SYSTEM_LIBRARY", "") not in ("", "0")


class BuildWithNative(build_py):
    def run(self):
        super().run()
        if SYSTEM_LIBRARY:
            return
        source = native_folder()
        target = os.path.join(self.build_lib, "torsvit", "_native")
        os.makedirs(target, exist_ok=True)
        # The real file under the name the loader asks for: the library
        # finds its tables in the folder of that file.
        shutil.copyfile(os.path.realpath(os.path.join(source, LIBRARY)),
                        os.path.join(target, LIBRARY))
        for table in glob.glob(os.path.join(source, "spces00*.DBF")):
            shutil.copyfile(table, os.path.join(target, os.path.basename(table)))


class SdistWithSources(sdist):
    """The sdist with the native library's sources in native/ and LICENSE
    as a file (in the repository it is a link to the project's)."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        license_file = os.path.join(base_dir, "LICENSE")
        if os.path.lexists(license_file):
            os.remove(license_file)
        shutil.copyfile(os.path.join(HERE, "LICENSE"), license_file)
        # TORSVIT_SOURCE_DIR: the repository, for an sdist made from a copy
        # of this folder.
        origin = CARRIED if os.path.isdir(CARRIED) else os.environ.get("TORSVIT_SOURCE_DIR", REPO)
        target = os.path.join(base_dir, "native")
        for part in NATIVE_PARTS:
            source = os.path.join(origin, part)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(target, part),
                                ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
            elif os.path.exists(source):
                os.makedirs(target, exist_ok=True)
                shutil.copyfile(source, os.path.join(target, part))
            else:
                sys.exit(f"the sdist needs {source}")


class PlatformWheel(bdist_wheel):
    """Tagged py3-none-<platform>: the library is the platform's, the
    Python code any Python 3's."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", "any" if SYSTEM_LIBRARY else platform


class NativeDistribution(Distribution):
    # The package carries a native library: its wheel is for one platform.
    def has_ext_modules(self):
        return not SYSTEM_LIBRARY


setup(version=project_version(),
      cmdclass={"build_py": BuildWithNative, "sdist": SdistWithSources,
                "bdist_wheel": PlatformWheel}, distclass=NativeDistribution)

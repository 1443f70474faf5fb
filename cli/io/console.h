/* SPDX-License-Identifier: MIT */
// The command's arguments and console in Unicode, whatever the system's
// code page.
#pragma once

namespace torsvit::cli {

// Called once, first thing in main. On Windows the arguments are taken
// again from the wide command line, as UTF-8 (the C runtime's argv is in
// the ANSI code page, where "51ХФА-Ш" or a folder named 春 is lost on a
// Western system), and the console reads and shows UTF-8, which is what
// the command writes (its code pages are given back at exit). The
// program's manifest makes UTF-8 its ANSI code page as well, so that file
// names in UTF-8 open as they are (Windows 10 version 1903 and later).
// Elsewhere it changes nothing.
void TakeUnicodeArguments(int& argc, char**& argv);

}  // namespace torsvit::cli

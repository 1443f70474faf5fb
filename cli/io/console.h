/* SPDX-License-Identifier: MIT */
// The command's arguments and console in Unicode, whatever the system's
// code page.
#pragma once

#include <string>

namespace torsvit::cli {

// The choices of --color, in the order its help names them.
constexpr const char* kColourChoices = "auto|always|never";

// Whether standard output gets colour, for --color `when`: "always" and
// "never" decide, whatever the environment says (the command line is the
// user's latest word); "auto" (also "") colours a terminal only, and not
// when NO_COLOR is set to anything but "" (https://no-color.org) or TERM
// is "dumb", a terminal that shows escape sequences as text. Throws
// TInputError for another word.
bool ColourWanted(const std::string& when);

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

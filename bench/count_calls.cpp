// SPDX-License-Identifier: MIT
// Makes one library call a given number of times and nothing else, so that
// a system-call count over the whole program (strace -c -f), less that of
// a run with no calls, divided by the number, is what one call costs.
//   torsvit_count_calls <call> <number>   make the calls
//   torsvit_count_calls --tables <call>   the tables the call reads
//   torsvit_count_calls --list            the calls there are
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tasks.h"

namespace tb = torsvit::bench;

namespace {

const tb::TCallCase* Find(std::string_view name) {
  for (const auto& c : tb::CallCases())
    if (name == c.Name) return &c;
  return nullptr;
}

int Usage() {
  std::fputs("usage: torsvit_count_calls <call> <number> | --tables <call> | --list\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const auto& c : tb::CallCases()) std::printf("%s\n", c.Name);
    return 0;
  }
  if (argc != 3) return Usage();
  if (std::string_view(argv[1]) == "--tables") {
    const tb::TCallCase* c = Find(argv[2]);
    if (c == nullptr) return Usage();
    std::printf("%zu\n", c->Tables.size());
    return 0;
  }
  const tb::TCallCase* c = Find(argv[1]);
  char* end = nullptr;
  const long count = std::strtol(argv[2], &end, 10);
  if (c == nullptr || *end != '\0' || count < 0) return Usage();

  // Made in a run of no calls too, so that they drop out of the
  // difference: the design call that gives the spring the save writes (the
  // worked example's first), and one call of the kind counted, since the
  // first call in a process finds out once where the library lies.
  tb::TCallBuffers b;
  if (tb::MakeCall("projekt_example", b) != TORSVIT_PROJEKT_OK) return 1;
  b.Spring = b.Rows[0];
  if (tb::MakeCall(c->Name, b) != c->Expected) return 1;
  for (long i = 0; i < count; ++i) {
    const uint8_t code = tb::MakeCall(c->Name, b);
    if (code != c->Expected) {
      std::fprintf(stderr, "%s: result code %u, not %u\n", c->Name, code, c->Expected);
      return 1;
    }
  }
  return 0;
}

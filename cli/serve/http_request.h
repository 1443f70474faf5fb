/* SPDX-License-Identifier: MIT */
// The strict reading of one HTTP/1.x request from the bytes a connection
// has sent so far. The server sits on the loopback address but may still
// be reached through a proxy or by a hostile local program, so a request
// whose framing two readers could take apart differently (two lengths, a
// length beside chunked coding, a folded or bare-LF line) is refused
// rather than guessed at. Pure: no socket, no clock, so the fuzzer and the
// tests feed it bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torsvit::cli {

struct THttpLimits {
  std::size_t LineBytes = 8 * 1024;     // the request line
  std::size_t HeaderBytes = 16 * 1024;  // every header line together
  std::size_t Headers = 64;             // header lines
  std::size_t BodyBytes = 64 * 1024;    // a task is a few hundred bytes
};

struct THttpHeader {
  std::string Name;   // lower case
  std::string Value;  // without the white space around it
};

struct THttpRequest {
  std::string Method;     // as sent: methods are case-sensitive
  std::string Target;     // the request line's second word
  std::string Authority;  // the host of an absolute address ("http://host:port/path"), else empty
  std::string Path;       // the target's path, without the query
  int Minor = 1;          // HTTP/1.0 or HTTP/1.1
  std::vector<THttpHeader> Headers;
  std::string Body;
  bool KeepAlive = true;  // the client did not ask to close

  // The values of a header (name in lower case) in the order sent.
  std::vector<std::string_view> Values(std::string_view name) const;
  // The only value of a header; empty when there is none or more than one.
  std::string Value(std::string_view name) const;
};

enum class THttpState {
  More,     // not whole yet: wait for more bytes
  Done,     // Request is whole; Used bytes of the input belong to it
  Refused,  // Status and Why say what is wrong; the connection must close
};

struct THttpParse {
  THttpState State = THttpState::More;
  std::size_t Used = 0;
  THttpRequest Request;
  int Status = 0;
  std::string Why;
  bool HeadDone = false;        // More: the header is whole, the body is on its way (Used
                                // is then the size the whole request will have)
  bool ExpectContinue = false;  // ... and the client waits for "100 Continue" before sending it
};

// Reads the request at the start of data (at most a few empty lines may
// come before it). A refusal names the fault in a short text that quotes
// none of the client's bytes beyond a header's name.
THttpParse ParseHttpRequest(std::string_view data, const THttpLimits& limits = {});

// A client's text as a message may quote it: its printable ASCII only
// (any other byte as '?'), at most `most` bytes and "…".
std::string HttpShown(std::string_view text, std::size_t most);

// Whether a method is one HTTP defines (a server answers 405 to those it
// does not take, 501 to any other).
bool KnownHttpMethod(std::string_view method);

}  // namespace torsvit::cli

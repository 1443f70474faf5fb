// SPDX-License-Identifier: MIT
#include "serve/http_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace torsvit::cli {

namespace {

// The characters of a method or header name (a "token").
bool TokenChar(unsigned char c) {
  if (std::isalnum(c) != 0) return true;
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return c < 0x80 && kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty string is no token, so a request line with no method and a header line that starts with
// its colon both fail here.
bool Token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return TokenChar(static_cast<unsigned char>(c)); });
}

// The cast through unsigned char matters: std::tolower is undefined for a negative char, which a
// byte from 0x80 up is where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's bytes, so it lives no longer than they do.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

THttpParse Refuse(int status, std::string why) {
  THttpParse p;
  p.State = THttpState::Refused;
  p.Status = status;
  p.Why = "the request: " + std::move(why);
  return p;
}

// A client's word in a message: short.
std::string Quoted(std::string_view name) { return HttpShown(name, 40); }

// The line from `from` to its LF, without CR LF; npos when not whole yet.
// A line must end in CR LF: readers that also take a bare LF (or a bare
// CR) would see other lines than this one.
struct TLine {
  // npos with Bad unset means more bytes are needed. Bad can be set while End is still npos, so
  // callers test Bad first.
  std::size_t End = std::string_view::npos;  // just past the LF
  std::string_view Text;
  bool Bad = false;
};

TLine LineAt(std::string_view data, std::size_t from) {
  TLine l;
  const std::size_t nl = data.find('\n', from);
  if (nl == std::string_view::npos) {
    // A CR as the very last byte is left alone, since its LF may come with the next read; "GET
    // /\rX" is refused at once without waiting for an LF.
    l.Bad = data.find('\r', from) != std::string_view::npos &&
            data.find('\r', from) + 1 < data.size();  // a CR followed by anything but LF
    return l;
  }
  l.End = nl + 1;
  // The test for nl == from comes first: at from 0, data[nl - 1] would lie before the buffer, and
  // later on it would read the previous line's LF.
  if (nl == from || data[nl - 1] != '\r') {
    l.Bad = true;
    return l;
  }
  // For "Host: a\r\n" at from 0, nl is 8, End becomes 9 and Text is the 7 bytes before the CR.
  l.Text = data.substr(from, nl - 1 - from);
  l.Bad = l.Text.find('\r') != std::string_view::npos;
  return l;
}

// The request line: METHOD SP TARGET SP HTTP/1.x, one space each.
THttpParse RequestLine(std::string_view line, THttpRequest& r) {
  const std::size_t a = line.find(' ');
  // A missing first space passes its npos on to b, so the one test of b below covers both spaces.
  const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos)
    return Refuse(400, "the request line is not METHOD ADDRESS HTTP/1.1");
  r.Method = std::string(line.substr(0, a));
  r.Target = std::string(line.substr(a + 1, b - a - 1));
  const std::string_view version = line.substr(b + 1);
  if (!Token(r.Method)) return Refuse(400, "the method is not a word");
  if (version == "HTTP/1.1") {
    r.Minor = 1;
  } else if (version == "HTTP/1.0") {
    r.Minor = 0;
  } else if (version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
             std::isdigit(static_cast<unsigned char>(version[5])) != 0 && version[6] == '.' &&
             std::isdigit(static_cast<unsigned char>(version[7])) != 0) {
    // Reached by a well-formed version of other digits, such as HTTP/2.0 or HTTP/1.2; anything
    // less regular gets 400 instead.
    return Refuse(505, "this server speaks HTTP/1.1 and HTTP/1.0 only");
  } else {
    return Refuse(400, "the request line does not end in HTTP/1.1");
  }
  if (!KnownHttpMethod(r.Method))
    return Refuse(501, "the method " + Quoted(r.Method) + " is none that HTTP defines");
  // Bytes from 0x80 up fail whichever sign char has: as negative values they are not above 0x20,
  // as positive ones not below 0x7f. The test for empty also makes target.front() below valid.
  if (r.Target.empty() ||
      !std::all_of(r.Target.begin(), r.Target.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
    return Refuse(400, "the address holds a byte that an address cannot hold");
  std::string_view target = r.Target;
  if (target == "*") {
    r.Path = "*";
    return {};
  }
  const std::string scheme = Lower(target.substr(0, std::min<std::size_t>(target.size(), 8)));
  if (scheme.rfind("http://", 0) == 0) {
    // The absolute form a client sends to a proxy; a server takes it too,
    // with the host it names in place of the Host header's.
    target.remove_prefix(7);
    const std::size_t end = std::min(target.find('/'), target.find('?'));
    r.Authority = Lower(target.substr(0, end));
    if (r.Authority.empty() || r.Authority.find('@') != std::string::npos)
      return Refuse(400, "the absolute address names no host (or a user)");
    target = end == std::string_view::npos ? std::string_view("/") : target.substr(end);
    if (target.front() == '?') {
      r.Path = "/";
      return {};
    }
  } else if (target.front() != '/') {
    return Refuse(400, scheme.rfind("https://", 0) == 0
                           ? "this server speaks plain HTTP: the address must be a path (/…)"
                           : "the address must be a path (/…) or an http:// address");
  }
  // Path loses the query, while Target keeps the address as it was sent.
  r.Path = std::string(target.substr(0, target.find('?')));
  return {};
}

// One header line: NAME ":" VALUE, the name a token right up to the
// colon, the value visible characters, spaces and tabs.
THttpParse HeaderLine(std::string_view line, THttpRequest& r) {
  // front() needs a line that isn't empty; the caller's loop ends at the empty line before it gets
  // here.
  if (line.front() == ' ' || line.front() == '\t')
    return Refuse(400, "a header line is folded onto the one before (that form is obsolete)");
  // The first colon divides the line, so a value such as "localhost:80" keeps its own.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Refuse(400, "a header line has no colon");
  const std::string_view name = line.substr(0, colon);
  if (!Token(name))
    return Refuse(400, name.empty() ? "a header line has no name"
                                    : "a header name holds a space or another byte a name "
                                      "cannot hold");
  const std::string_view value = Trim(line.substr(colon + 1));
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7f)
      return Refuse(400, "the header " + Quoted(name) + " holds a control character");
  }
  // Names are stored in lower case because Values compares them exactly; lookups must therefore
  // pass lower-case names. A repeated header stays as separate entries, which lets later checks
  // count them.
  r.Headers.push_back({Lower(name), std::string(value)});
  return {};
}

// Only the list's items are lowered, so token must already be lower case. "Keep-Alive, Close"
// holds both "keep-alive" and "close".
bool HasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (Lower(Trim(list.substr(0, comma))) == token) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// How long the body is, from the header alone, or why no one can tell.
THttpParse BodyFraming(const THttpRequest& r, const THttpLimits& limits, std::size_t& length) {
  const auto te = r.Values("transfer-encoding");
  const auto cl = r.Values("content-length");
  if (!te.empty() && !cl.empty())
    return Refuse(400,
                  "Content-Length and Transfer-Encoding together: the body's end is "
                  "ambiguous");
  if (!te.empty())
    return Refuse(411,
                  "a body in transfer coding (chunked) is not taken: send it with a "
                  "Content-Length");
  length = 0;
  if (cl.size() > 1) return Refuse(400, "more than one Content-Length");
  if (cl.size() == 1) {
    const std::string_view v = cl.front();
    // Fifteen digits stay below 10^15, so the sum below cannot wrap in a 64-bit size_t. Signs and
    // lists such as "5, 5" fail the digit test.
    if (v.empty() || v.size() > 15 ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return Refuse(400, "the Content-Length is not a number of bytes (digits only)");
    for (const char c : v) length = length * 10 + static_cast<std::size_t>(c - '0');
    // Judged on the announced length, so an oversized body is refused before its bytes are
    // awaited.
    if (length > limits.BodyBytes)
      return Refuse(413, "body larger than " + std::to_string(limits.BodyBytes >> 10) +
                             " KiB; a task is a few hundred bytes");
  }
  for (const std::string_view e : r.Values("content-encoding"))
    if (Lower(e) != "identity")
      return Refuse(415, "an encoded body (Content-Encoding " + Quoted(e) +
                             ") is not taken: send the task as plain JSON");
  return {};
}

}  // namespace

// The views point into Headers and become invalid once that list changes or the request is gone.
std::vector<std::string_view> THttpRequest::Values(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const THttpHeader& h : Headers)
    if (h.Name == name) out.push_back(h.Value);
  return out;
}

// A header given twice reads as empty, just like a missing one, so neither copy is picked
// silently; use Values where the two cases must differ.
std::string THttpRequest::Value(std::string_view name) const {
  const auto all = Values(name);
  return all.size() == 1 ? std::string(all.front()) : std::string();
}

// Counts bytes, not characters: each byte of a UTF-8 letter becomes its own '?', and the ellipsis
// comes on top of `most`.
std::string HttpShown(std::string_view text, std::size_t most) {
  std::string out;
  for (const char c : text.substr(0, most)) out += c >= 0x20 && c < 0x7f ? c : '?';
  return text.size() > most ? out + "…" : out;
}

// Case counts: "get" is unknown. A known method the server doesn't serve, such as PUT, passes here
// and gets its 405 from ScreenRequest.
bool KnownHttpMethod(std::string_view method) {
  constexpr std::array<std::string_view, 9> kMethods = {
      "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
  return std::find(kMethods.begin(), kMethods.end(), method) != kMethods.end();
}

// Keeps nothing between calls: each starts at the first byte of data, so bytes received earlier
// must be handed in again along with the new ones.
THttpParse ParseHttpRequest(std::string_view data, const THttpLimits& limits) {
  std::size_t pos = 0;
  // A client may end its previous body with a CR LF too many.
  for (int i = 0; i < 4 && data.substr(pos, 2) == "\r\n"; ++i) pos += 2;
  THttpParse p;
  TLine line = LineAt(data, pos);
  if (line.Bad) return Refuse(400, "a line ends without CR LF, or holds a lone CR");
  if (line.End == std::string_view::npos) {
    // The line's CR may have come, its LF not yet.
    if (data.size() - pos > limits.LineBytes + 1)
      return Refuse(414, "the request line is longer than " +
                             std::to_string(limits.LineBytes >> 10) + " KiB");
    return p;
  }
  // Tested again because a long line can arrive whole in one read and so skip the check above.
  if (line.Text.size() > limits.LineBytes)
    return Refuse(
        414, "the request line is longer than " + std::to_string(limits.LineBytes >> 10) + " KiB");
  THttpRequest& r = p.Request;
  if (THttpParse bad = RequestLine(line.Text, r); bad.State == THttpState::Refused) return bad;

  const std::size_t headerStart = line.End;
  pos = line.End;
  const auto tooLarge = [&] {
    return Refuse(431, "the header is larger than " + std::to_string(limits.HeaderBytes >> 10) +
                           " KiB or has more than " + std::to_string(limits.Headers) + " lines");
  };
  for (;;) {
    line = LineAt(data, pos);
    if (line.Bad) return Refuse(400, "a line ends without CR LF, or holds a lone CR");
    if (line.End == std::string_view::npos) {
      // ... and the empty line that ends the header may be on its way.
      if (data.size() - headerStart > limits.HeaderBytes + 2) return tooLarge();
      return p;
    }
    pos = line.End;
    if (line.Text.empty()) break;
    // Counts the bytes up to the end of this line, CR LF included, and runs before the line is
    // stored, so Headers never grows past its limit.
    if (pos - headerStart > limits.HeaderBytes || r.Headers.size() >= limits.Headers)
      return tooLarge();
    if (THttpParse bad = HeaderLine(line.Text, r); bad.State == THttpState::Refused) return bad;
  }

  std::size_t length = 0;
  if (THttpParse bad = BodyFraming(r, limits, length); bad.State == THttpState::Refused) return bad;
  // KeepAlive is only ever cleared here. "close" wins over "keep-alive", and HTTP/1.0 needs
  // "keep-alive" in each Connection line, or the connection ends.
  for (const std::string_view c : r.Values("connection")) {
    if (HasToken(c, "close")) r.KeepAlive = false;
    if (r.Minor == 0 && !HasToken(c, "keep-alive")) r.KeepAlive = false;
  }
  if (r.Minor == 0 && r.Values("connection").empty()) r.KeepAlive = false;
  const auto expect = r.Values("expect");
  if (expect.size() > 1 || (expect.size() == 1 && Lower(expect.front()) != "100-continue"))
    return Refuse(417, "of Expect, only 100-continue is taken");
  // Subtracting is safe as pos never passes data.size(). With the header ending at 200, a length
  // of 50 and 220 bytes present, 20 < 50 returns Used 250, the total to wait for.
  if (data.size() - pos < length) {
    p.HeadDone = true;
    p.Used = pos + length;
    // Set only while no body byte has arrived: a client already sending isn't waiting for the
    // interim answer. A length of 0 never gets into this branch.
    p.ExpectContinue = expect.size() == 1 && r.Minor == 1 && data.size() == pos;
    return p;
  }
  // Takes exactly length bytes; whatever follows in data lies past Used and isn't part of this
  // request.
  r.Body = std::string(data.substr(pos, length));
  p.Used = pos + length;
  p.State = THttpState::Done;
  return p;
}

}  // namespace torsvit::cli

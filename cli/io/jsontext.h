/* SPDX-License-Identifier: MIT */
// JSON as the command reads and writes it from and to the outside: a
// reader that refuses what would overrun it (nesting without end, numbers
// that vanish, bytes after the document), values quoted in messages at a
// bounded length, and output that survives names that are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace torsvit::cli {

using TJson = nlohmann::ordered_json;

// Deeper than any task, spring or result of the command (three levels);
// a document nested deeper is refused while it is read.
constexpr int kMaxJsonDepth = 32;

// A JSON document from text; throws TInputError naming `where` when it is
// not JSON, is nested deeper than kMaxJsonDepth, holds a number whose
// text is not 0 but which reads as 0 (too small for a double) or is
// followed by anything but white space (a NUL byte among it).
nlohmann::json ParseJson(const std::string& text, const std::string& where);

// A value as a message may show it: its JSON text, cut to a short prefix
// (on a character boundary, "..." marking the cut) so that no message
// grows with its input.
std::string Quoted(const nlohmann::json& v);

// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// text with each byte that is not part of a well-formed UTF-8 sequence
// written as \xNN (two hex digits), and a backslash that would read as
// such an escape written as \x5C: valid UTF-8 that says the same bytes.
std::string EscapeNonUtf8(std::string_view text);

// The JSON text of j, every string and key that is not UTF-8 through
// EscapeNonUtf8 first, so that a path in another code page cannot make
// the output fail; one that is UTF-8 is written as it is. Writers of
// single texts (AppendJsonText) follow the same rule.
template <class TJsonType>
std::string DumpJson(const TJsonType& j, int indent = -1);

// Writers of JSON text straight into a buffer, for answers written without
// a tree: each value in the very bytes DumpJson gives for it, so that the
// text is the same whichever way it was made.
//
// text as a JSON string, quotes included: not UTF-8 through EscapeNonUtf8
// first, as DumpJson does; a control character as \n, \r, \t (and \b,
// \f with `shortControls`, as DumpJson has them) or \u00xx.
void AppendJsonString(std::string& out, std::string_view text, bool shortControls = true);
// A double as DumpJson writes it: the JSON library's own digits ("20.0"
// for a whole number, "1e-05"), null when it is not finite.
void AppendJsonDouble(std::string& out, double v);
void AppendJsonInt(std::string& out, long long v);
inline void AppendJsonBool(std::string& out, bool v) { out += v ? "true" : "false"; }

// The members of an object, commas between them: Key writes the name and
// its colon, the value follows in `out`.
class TJsonObject {
 public:
  explicit TJsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~TJsonObject() { out_ += '}'; }
  TJsonObject(const TJsonObject&) = delete;
  TJsonObject& operator=(const TJsonObject&) = delete;
  std::string& Key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    AppendJsonString(out_, name);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Compact JSON text laid out as DumpJson(j, indent) lays out j: a member
// or element a line, `indent` spaces a level, ": " after a name, empty
// objects and arrays as {} and [].
std::string IndentJson(std::string_view compact, int indent);

}  // namespace torsvit::cli

// SPDX-License-Identifier: MIT
#include "io/jsontext.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "engine.h"
#include "io/task.h"

namespace torsvit::cli {

namespace {

using TDom = nlohmann::json;

// The library's own builder of a document, with a count of the open
// levels in front of it and a look at each number's own text.
class TBoundedSax {
 public:
  explicit TBoundedSax(TDom& into) : dom_(into, true) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(TDom::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(TDom::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(TDom::number_float_t v, const TDom::string_t& text) {
    // The reader gives 0 for a number too small for a double; the
    // command's options refuse it, and so does a task file.
    if (const auto range = task::NumberRangeProblem(text); v == 0 && range)
      throw TInputError(Where() + Short(text) + " " + range->Text, key_);
    return dom_.number_float(v, text);
  }
  bool string(TDom::string_t& v) { return dom_.string(v); }
  bool binary(TDom::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) {
    keys_.emplace_back();
    return Enter() && dom_.start_object(n);
  }
  bool key(TDom::string_t& k) {
    key_ = k;
    // The reader keeps the last of two equal keys; the command line
    // refuses an option given twice, and so does a task.
    if (!keys_.back().insert(k).second)
      throw TInputError("\"" + Short(k) + "\" is given twice; give each key once");
    return dom_.key(k);
  }
  bool end_object() {
    keys_.pop_back();
    return Leave() && dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() { return Leave() && dom_.end_array(); }
  bool parse_error(std::size_t at, const std::string& last, const nlohmann::detail::exception& e) {
    return dom_.parse_error(at, last, e);
  }

 private:
  static std::string Short(const std::string& text) {
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
  }
  std::string Where() const { return key_.empty() ? std::string() : Short(key_) + ": "; }
  bool Enter() {
    if (++depth_ > kMaxJsonDepth)
      throw TInputError("nested deeper than " + std::to_string(kMaxJsonDepth) +
                        " levels; no task, spring or result is");
    return true;
  }
  bool Leave() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<TDom> dom_;
  int depth_ = 0;
  std::string key_;
  std::vector<std::unordered_set<std::string>> keys_;  // of each object open
};

// Each string and key of j that is not UTF-8, escaped; the others as
// they are.
template <class TJsonType>
void EscapeStrings(TJsonType& j) {
  if (j.is_string()) {
    auto& s = j.template get_ref<typename TJsonType::string_t&>();
    if (!IsUtf8(s)) s = EscapeNonUtf8(s);
  } else if (j.is_array()) {
    for (auto& e : j) EscapeStrings(e);
  } else if (j.is_object()) {
    TJsonType fixed = TJsonType::object();
    for (auto& [k, v] : j.items()) {
      EscapeStrings(v);
      fixed[IsUtf8(k) ? k : EscapeNonUtf8(k)] = std::move(v);
    }
    j = std::move(fixed);
  }
}

bool HexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

nlohmann::json ParseJson(const std::string& text, const std::string& where) {
  // The reader stops at a NUL byte as at the end of the text; what
  // follows it would pass unseen.
  if (const auto nul = text.find('\0'); nul != std::string::npos)
    throw TInputError(where + ": not valid JSON: a NUL byte at byte " + std::to_string(nul + 1) +
                      "; a task is text");
  TDom j;
  TBoundedSax sax(j);
  try {
    nlohmann::json::sax_parse(text, &sax);
  } catch (const TInputError& e) {
    throw TInputError(where + ": " + e.what(), e.Field);
  } catch (const nlohmann::json::exception& e) {
    // The library's text begins with its own tag in brackets; the reader
    // needs only what follows it.
    std::string why = e.what();
    const auto tag = why.find("] ");
    if (why.rfind("[json.exception", 0) == 0 && tag != std::string::npos) why.erase(0, tag + 2);
    // The reader quotes the token it stopped at, which may be as long as
    // the input.
    if (why.size() > 200) why = why.substr(0, 200) + "...";
    throw TInputError(where + ": not valid JSON: " + (IsUtf8(why) ? why : EscapeNonUtf8(why)));
  }
  return j;
}

std::string Quoted(const nlohmann::json& v) {
  constexpr std::size_t kShown = 60;
  std::string text;
  if (v.is_structured() && v.size() > 8)
    text = v.is_array() ? "[...]" : "{...}";
  else
    text = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() <= kShown) return text;
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!NextCodePoint(text, i)) return false;
  }
  return true;
}

std::string EscapeNonUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!NextCodePoint(text, i)) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(text[at]));
      out += esc;
      i = at + 1;
    } else if (text[at] == '\\' && text.size() - at >= 4 && text[at + 1] == 'x' &&
               HexDigit(text[at + 2]) && HexDigit(text[at + 3])) {
      out += "\\x5C";
    } else {
      out.append(text.substr(at, i - at));
    }
  }
  return out;
}

template <class TJsonType>
std::string DumpJson(const TJsonType& j, int indent) {
  try {
    return j.dump(indent);
  } catch (const nlohmann::json::type_error&) {
    TJsonType copy = j;
    EscapeStrings(copy);
    return copy.dump(indent);
  }
}

template std::string DumpJson(const nlohmann::json&, int);
template std::string DumpJson(const nlohmann::ordered_json&, int);

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the
// quote and the backslash.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text, bool shortControls) {
  // Most texts (names, units, the verdict's words) are plain ASCII: they
  // go out as they are, between their quotes.
  std::size_t plain = 0;
  while (plain < text.size() && kPlain[static_cast<unsigned char>(text[plain])]) ++plain;
  if (plain == text.size()) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  // The escaped form is UTF-8 itself, so this runs once.
  std::string escaped;
  if (!IsUtf8(text)) {
    escaped = EscapeNonUtf8(text);
    text = escaped;
  }
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (shortControls && c == '\b') {
      out += "\\b";
    } else if (shortControls && c == '\f') {
      out += "\\f";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    }
  }
  out.append(text, from, text.npos);
  out += '"';
}

void AppendJsonDouble(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // The JSON library's own writer of a double, which its dump uses.
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void AppendJsonInt(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

namespace {

// The bytes that lay out compact JSON: the quote of a string, the
// brackets, the comma and the colon; the rest (numbers, literals) goes
// out as it stands.
constexpr auto kLayout = [] {
  std::array<bool, 256> layout{};
  for (const char c : std::string_view("\"{}[],:")) layout[static_cast<unsigned char>(c)] = true;
  return layout;
}();

}  // namespace

std::string IndentJson(std::string_view compact, int indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  std::size_t depth = 0;
  // A line break and the indentation of the deepest level yet, whose
  // beginning each new line copies.
  std::string pad = "\n";
  const auto line = [&] {
    const std::size_t width = 1 + depth * static_cast<std::size_t>(indent);
    if (pad.size() < width) pad.resize(width, ' ');
    out.append(pad, 0, width);
  };
  const std::size_t n = compact.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A run of figures and literals at once.
    std::size_t run = i;
    while (run < n && !kLayout[static_cast<unsigned char>(compact[run])]) ++run;
    if (run != i) {
      out.append(compact, i, run - i);
      if (run == n) break;
      i = run;
    }
    const char c = compact[i];
    switch (c) {
      case '"': {
        // A string as it stands, its escapes with it.
        std::size_t j = i + 1;
        while (j < n && compact[j] != '"') j += compact[j] == '\\' ? 2 : 1;
        out.append(compact, i, j + 1 - i);
        i = j;
        break;
      }
      case '{':
      case '[':
        out += c;
        if (i + 1 < n && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
          break;
        }
        ++depth;
        line();
        break;
      case '}':
      case ']':
        --depth;
        line();
        out += c;
        break;
      case ',':
        out += c;
        line();
        break;
      default: out += ": "; break;  // the colon
    }
  }
  return out;
}

}  // namespace torsvit::cli

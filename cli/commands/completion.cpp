// SPDX-License-Identifier: MIT
#include "commands/completion.h"

#include <algorithm>

#include "io/task.h"

namespace torsvit::cli {

namespace {

// Names reach the scripts unquoted in places (a case pattern, a word
// list); the command's names are all of these characters, and a name of
// any other is left out rather than quoted for three shells.
bool PlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words)
    if (PlainName(w)) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A text in single quotes for a POSIX shell (bash, zsh).
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A text in single quotes for fish, which escapes within them.
std::string FishQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// A description inside zsh's brackets: _arguments reads a backslash
// before a bracket or a colon as the character itself.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

const TCompletedCommand* Program(const std::vector<TCompletedCommand>& commands) {
  for (const TCompletedCommand& c : commands)
    if (c.Name.empty()) return &c;
  return nullptr;
}

std::vector<std::string> OptionWords(const TCompletedCommand& c) {
  std::vector<std::string> words;
  for (const TCompletedOption& o : c.Options) words.push_back("--" + o.Name);
  return words;
}

std::string Bash(const std::vector<TCompletedCommand>& commands) {
  std::vector<std::string> first;
  for (const TCompletedCommand& c : commands)
    if (!c.Name.empty()) first.push_back(c.Name);
  if (const TCompletedCommand* p = Program(commands))
    for (const std::string& w : OptionWords(*p)) first.push_back(w);

  std::string s =
      "# bash completion of torsvit, made by `torsvit completion bash` from the command's own\n"
      "# options.\n"
      "_torsvit() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd= i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      -*) ;;\n"
      "      *) cmd=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  COMPREPLY=()\n"
      "  if [[ -z $cmd ]]; then\n"
      "    COMPREPLY=($(compgen -W \"" +
      Joined(first) +
      "\" -- \"$cur\"))\n"
      "    return 0\n"
      "  fi\n"
      "  case \"$cmd $prev\" in\n";
  const auto patterns = [&](const TCompletedCommand& c, auto pick) {
    std::string p;
    for (const TCompletedOption& o : c.Options)
      if (PlainName(o.Name) && pick(o))
        p += (p.empty() ? "" : " | ") + ("\"" + c.Name + " --" + o.Name + "\"");
    return p;
  };
  for (const TCompletedCommand& c : commands) {
    if (c.Name.empty() || !PlainName(c.Name)) continue;
    for (const TCompletedOption& o : c.Options)
      if (o.Value == TValueKind::Word && !o.Choices.empty() && PlainName(o.Name))
        s += "    \"" + c.Name + " --" + o.Name + "\") COMPREPLY=($(compgen -W \"" +
             Joined(o.Choices) + "\" -- \"$cur\")); return 0 ;;\n";
    const std::string files =
        patterns(c, [](const TCompletedOption& o) { return o.Value == TValueKind::File; });
    if (!files.empty())
      s += "    " + files +
           ")\n      compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); "
           "return 0 ;;\n";
    const std::string folders =
        patterns(c, [](const TCompletedOption& o) { return o.Value == TValueKind::Folder; });
    if (!folders.empty())
      s += "    " + folders +
           ")\n      compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); "
           "return 0 ;;\n";
    // A value to type: nothing to offer, and above all not the options.
    const std::string typed = patterns(c, [](const TCompletedOption& o) {
      return o.Value == TValueKind::Word && o.Choices.empty();
    });
    if (!typed.empty()) s += "    " + typed + ")\n      return 0 ;;\n";
  }
  s += "  esac\n  case $cmd in\n";
  for (const TCompletedCommand& c : commands) {
    if (c.Name.empty() || !PlainName(c.Name)) continue;
    const std::string options =
        "COMPREPLY=($(compgen -W \"" + Joined(OptionWords(c)) + "\" -- \"$cur\"))";
    std::string rest;
    if (c.Files)
      rest = "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    else if (!c.Words.empty())
      rest = "COMPREPLY=($(compgen -W \"" + Joined(c.Words) + "\" -- \"$cur\"))";
    s += "    " + c.Name + ")\n";
    if (rest.empty())
      s += "      " + options + " ;;\n";
    else
      s += "      if [[ $cur == -* ]]; then " + options + "; else " + rest + "; fi ;;\n";
  }
  s += "  esac\n"
       "  return 0\n"
       "}\n"
       "complete -F _torsvit torsvit\n";
  return s;
}

std::string ZshArgument(const TCompletedOption& o) {
  std::string entry = "--" + o.Name + "[" + ZshDescription(o.Help) + "]";
  switch (o.Value) {
    case TValueKind::None: break;
    case TValueKind::File: entry += ":file:_files"; break;
    case TValueKind::Folder: entry += ":folder:_files -/"; break;
    case TValueKind::Word:
      entry += o.Choices.empty() ? ":value: " : ":value:(" + Joined(o.Choices) + ")";
      break;
  }
  return ShellQuoted(entry);
}

std::string Zsh(const std::vector<TCompletedCommand>& commands) {
  std::string s =
      "#compdef torsvit\n"
      "# zsh completion of torsvit, made by `torsvit completion zsh` from the command's own\n"
      "# options.\n"
      "_torsvit() {\n"
      "  if (( CURRENT == 2 )); then\n"
      "    local -a commands\n"
      "    commands=(\n";
  for (const TCompletedCommand& c : commands)
    if (!c.Name.empty() && PlainName(c.Name))
      s += "      " + ShellQuoted(c.Name + ":" + c.Help) + "\n";
  s += "    )\n"
       "    _describe -t commands 'torsvit command' commands\n"
       "    return\n"
       "  fi\n"
       "  local cmd=${words[2]}\n"
       "  shift words\n"
       "  (( CURRENT-- ))\n"
       "  curcontext=\"${curcontext%:*:*}:torsvit-$cmd:\"\n"
       "  case $cmd in\n";
  for (const TCompletedCommand& c : commands) {
    if (c.Name.empty() || !PlainName(c.Name)) continue;
    s += "    " + c.Name + ")\n      _arguments -S";
    for (const TCompletedOption& o : c.Options)
      if (PlainName(o.Name)) s += " \\\n        " + ZshArgument(o);
    if (c.Files) s += " \\\n        '*:file:_files'";
    if (!c.Words.empty()) s += " \\\n        " + ShellQuoted("1:word:(" + Joined(c.Words) + ")");
    s += "\n      ;;\n";
  }
  s += "  esac\n"
       "}\n"
       "_torsvit \"$@\"\n";
  return s;
}

std::string Fish(const std::vector<TCompletedCommand>& commands) {
  std::string s =
      "# fish completion of torsvit, made by `torsvit completion fish` from the command's own\n"
      "# options.\n"
      "complete -c torsvit -f\n";
  for (const TCompletedCommand& c : commands)
    if (!c.Name.empty() && PlainName(c.Name))
      s += "complete -c torsvit -n __fish_use_subcommand -a " + c.Name + " -d " +
           FishQuoted(c.Help) + "\n";
  for (const TCompletedCommand& c : commands) {
    if (!c.Name.empty() && !PlainName(c.Name)) continue;
    const std::string when = c.Name.empty() ? std::string("__fish_use_subcommand")
                                            : FishQuoted("__fish_seen_subcommand_from " + c.Name);
    for (const TCompletedOption& o : c.Options) {
      if (!PlainName(o.Name)) continue;
      std::string line = "complete -c torsvit -n " + when + " -l " + o.Name;
      switch (o.Value) {
        case TValueKind::None: break;
        case TValueKind::File: line += " -r -F"; break;
        case TValueKind::Folder: line += " -x -a '(__fish_complete_directories)'"; break;
        case TValueKind::Word:
          line += " -x";
          if (!o.Choices.empty()) line += " -a " + FishQuoted(Joined(o.Choices));
          break;
      }
      s += line + " -d " + FishQuoted(o.Help) + "\n";
    }
    if (c.Files) s += "complete -c torsvit -n " + when + " -F\n";
    if (!c.Words.empty())
      s += "complete -c torsvit -n " + when + " -x -a " + FishQuoted(Joined(c.Words)) + "\n";
  }
  return s;
}

}  // namespace

std::string ShortHelp(std::string_view help) {
  std::string text(help.substr(0, help.find("; ")));
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  constexpr std::size_t kMost = 70;
  if (text.size() <= kMost) return text;
  std::size_t cut = text.rfind(' ', kMost);
  if (cut == std::string::npos || cut < 20) {
    cut = kMost;
    // Not inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return text.substr(0, cut) + "…";
}

std::string CompletionScript(std::string_view shell,
                             const std::vector<TCompletedCommand>& commands) {
  if (shell == "bash") return Bash(commands);
  if (shell == "zsh") return Zsh(commands);
  if (shell == "fish") return Fish(commands);
  if (shell.empty()) throw TInputError("completion: name the shell: bash, zsh or fish", "shell");
  throw TInputError("completion: the shell is bash, zsh or fish, not \"" +
                        std::string(shell.substr(0, 40)) + "\"",
                    "shell");
}

}  // namespace torsvit::cli

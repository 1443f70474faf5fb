/* SPDX-License-Identifier: MIT */
// torsvit completion bash|zsh|fish: the script that lets a shell complete
// the command's commands, their options and the values an option takes,
// made from the options the command's own parser holds (the task fields
// among them come from the field table), so that it offers what the
// command takes and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torsvit::cli {

// What an option's value is, for the shell to offer.
enum class TValueKind {
  None,    // a flag: no value
  Word,    // a value to type (a number, a name); nothing to offer but Choices
  File,    // a file name
  Folder,  // a folder name
};

struct TCompletedOption {
  std::string Name;  // without its dashes: "M1", "task"
  std::string Help;  // one short line
  TValueKind Value = TValueKind::Word;
  std::vector<std::string> Choices;  // the words a Word may be, when they are few
};

struct TCompletedCommand {
  std::string Name, Help;
  std::vector<TCompletedOption> Options;
  bool Files = false;              // takes a file as an argument (load, batch)
  std::vector<std::string> Words;  // the words it takes as an argument instead
};

// The shells a script is made for, as the command names them.
constexpr const char* kCompletionShells[] = {"bash", "zsh", "fish"};

// The script for a shell of kCompletionShells; throws TInputError naming
// the shells for another name.
std::string CompletionScript(std::string_view shell,
                             const std::vector<TCompletedCommand>& commands);

// An option's help shortened to what a completion menu shows: its first
// clause, at most about 70 characters.
std::string ShortHelp(std::string_view help);

}  // namespace torsvit::cli

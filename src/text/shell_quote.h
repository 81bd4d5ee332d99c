// Command lines to paste into a shell that repeat a launch exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

/// word as one word for a POSIX shell: unchanged when it holds only characters no shell
/// treats specially, otherwise in single quotes with each ' written as '\''. Any byte but NUL
/// survives; no $'...' forms, which not every POSIX shell knows.
std::string QuotePosixShellWord(std::string_view word);

/// A line for a POSIX shell: cd to directory (left out when empty), then env -i with exactly
/// environment's entries, then argv (the program first), every word quoted. What env cannot
/// carry is left out and said in a comment at the line's end: entries without a name before
/// their '=', a name given again (the program reads its first value, as env keeps it), and,
/// when not empty, started_as: the name the program was started under (argv[0]) where argv[0]
/// here had to be its path.
std::string PosixShellCommand(std::string_view directory, const std::vector<std::string>& environment,
                              const std::vector<std::string>& argv, std::string_view started_as = {});

/// What CmdCommand gives for a launch that cmd cannot repeat: a comment, which runs nothing.
inline constexpr std::string_view kCmdCannotRepeat =
    "rem This launch cannot be repeated from cmd: its command line holds a line break";

/// What CmdCommand gives for a raw line whose program name in quotes runs on into more
/// characters ("C:\p\tarvel.exe"x), which CreateProcess starts and cmd reads otherwise.
inline constexpr std::string_view kCmdCannotRepeatJoinedName =
    "rem This launch cannot be repeated from cmd: its quoted program name runs on into more characters";

/// A line for cmd: change to directory (left out when empty), then the raw command line with
/// cmd's own special characters (% among them) outside quotes escaped by ^. The line's program
/// name stays where cmd finds the same program by it (word_finds_program); else the program is
/// started by its full path, program_path, and a rem at the end names the word it was started
/// by. kCmdCannotRepeat when either holds a CR or LF, which would end the line where it is
/// pasted; kCmdCannotRepeatJoinedName for a quoted program name that runs on.
std::string CmdCommand(std::string_view directory, std::string_view raw_command_line,
                       std::string_view program_path = {}, bool word_finds_program = true);

/// The program name at the start of a raw command line, as CreateProcess reads it: up to the
/// closing quote when it starts with one (quotes kept), else up to the first space or tab.
std::string_view CmdProgramWord(std::string_view raw_command_line);

}  // namespace text

// The dawnrun commands. Each takes the words after its name and returns the exit status,
// or throws CliError to refuse.
#pragma once

#include <string>
#include <vector>

using Words = std::vector<std::string>;

int ListCommand(const Words& words);
int AddCommand(const Words& words);
int SetCommand(const Words& words);
int UnsetCommand(const Words& words);
int AddDelayCommand(const Words& words);
int RemoveCommand(const Words& words);
int MoveCommand(const Words& words);
int PathCommand(const Words& words);
int RunCommand(const Words& words);
int LaunchCommand(const Words& words);
int CheckCommand(const Words& words);
int StatusCommand(const Words& words);
int ResetCommand(const Words& words);

// The dawnrun commands. Each gets its words parsed against its row of the command table and
// returns the exit status, or throws CliError to refuse.
#pragma once

#include "cli/CommandLineArgs.h"

int ListCommand(const CommandLineArgs& args);
int AddCommand(const CommandLineArgs& args);
int SetCommand(const CommandLineArgs& args);
int UnsetCommand(const CommandLineArgs& args);
int AddDelayCommand(const CommandLineArgs& args);
int RemoveCommand(const CommandLineArgs& args);
int MoveCommand(const CommandLineArgs& args);
int PathCommand(const CommandLineArgs& args);
int RunCommand(const CommandLineArgs& args);
int LaunchCommand(const CommandLineArgs& args);
int CheckCommand(const CommandLineArgs& args);
int StatusCommand(const CommandLineArgs& args);
int ResetCommand(const CommandLineArgs& args);
int ImportCommand(const CommandLineArgs& args);
int ImportAutostartCommand(const CommandLineArgs& args);
int HelpCommand(const CommandLineArgs& args);
int MenuCommand(const CommandLineArgs& args);
int ReloadCommand(const CommandLineArgs& args);
int ShowCommand(const CommandLineArgs& args);
int EditCommand(const CommandLineArgs& args);

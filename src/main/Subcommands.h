#pragma once
// The table of the cadence program's subcommands, in the order its help lists
// them. Adding a subcommand is adding one row; the entry point reads the table
// for dispatch, the program's help and the usage errors.
#include <string>
#include <vector>

#include "app/CommandLine.h"

const std::vector<Subcommand>& Subcommands();

// The row named name, or nullptr.
const Subcommand* FindSubcommand(const std::string& name);

// The text `--help` prints: usage, the file switches, then every option switch of the options
// table with its description and value labels, then the exit statuses.
#pragma once

#include <string>
#include <vector>

#include "app/options_table.h"

// `program` is the name shown in the usage lines.
std::string CommandLineHelp(const char* program);

// The rows with a switch of `kind`, in their --help order.
std::vector<const OptionRow*> SwitchRows(SwitchKind kind);

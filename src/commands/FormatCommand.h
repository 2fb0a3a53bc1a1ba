#pragma once
// "cadence format [--check] FILE...": rewrites documents in the canonical form
// (loaded as the player loads them, then saved over themselves). With
// --check nothing is written and every document that is not canonical is
// named. A document that does not load cleanly is never rewritten: saving
// what did load would drop what did not.
#include <string>
#include <vector>

// arguments: those after "format". 0 when every document is (or now is)
// canonical, 1 when one is not, does not load or cannot be written, 2 for
// a usage error.
int RunFormatCommand(const std::vector<std::string>& arguments);

#pragma once
// The version the program was built as: the project's version from CMake, and
// the git commit of the checkout it was built from (empty when it was built
// from a source tree without git). Written by the build into a generated file.

extern const char* const CadenceVersion;  // "0.1.0"
extern const char* const CadenceCommit;   // "3e804e5a1b2c", or ""

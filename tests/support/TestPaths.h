#pragma once
// Where tests find their fixtures and helper programs. The checkout's path is
// compiled into one file of the test support only, so that test objects are
// the same in every clone of the tree and the compiler cache can share them.

#include <string>

// tests/data of the source tree, without a trailing '/'.
const char* TestDataDir();

// A helper program built next to the running test executable.
std::string TestProgramPath(const char* Name);

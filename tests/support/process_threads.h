// The threads of this process, for the tests (and the tests' main) that care which threads are
// alive. Windows only; part of every test program (menu_test_main).
#pragma once

#if defined(_WIN32)
#include <vector>

// The ids of this process's threads, sorted; empty when the system cannot list them.
std::vector<unsigned long> ThreadsOfThisProcess();
#endif

#pragma once
// For a case that tests what the first use of a process-wide object does (a store read at
// its first use, a folder taken then): it must start in a process where nothing came
// before it. Run alone (a --gtest_filter naming only it), the case runs here; run beside
// other cases, as ctest runs the program, it runs again alone in a child process of this
// program, as a death test does, and the child's result is this case's result.
//
//     TEST(Stores, FirstStart) {
//         VL_IN_OWN_PROCESS();
//         ...
//     }

namespace vltest {

// True when the case ran in a child process (its failures, or its skip, are reported here)
// and the caller has nothing left to do; false when it is to run in this process.
[[nodiscard]] bool ranInOwnProcess();

} // namespace vltest

#define VL_IN_OWN_PROCESS()                                                                                  \
    do {                                                                                                     \
        if (::vltest::ranInOwnProcess())                                                                     \
            return;                                                                                          \
    } while (false)

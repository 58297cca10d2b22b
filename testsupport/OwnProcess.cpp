#include "OwnProcess.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vltest {

namespace {

// Names the one case a child process was started for.
constexpr const char *kChildVariable = "VL_TEST_OWN_PROCESS";

} // namespace

bool ranInOwnProcess() {
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestInfo *info = unit.current_test_info();
    if (!info)
        return false;
    const std::string name = std::string(info->test_suite_name()) + '.' + info->name();
    if (const char *child = std::getenv(kChildVariable); child && name == child)
        return false;
    if (unit.test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1)
        return false;

    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) {
        ADD_FAILURE() << "cannot find this program to run " << name << " alone: " << error.message();
        return true;
    }
    // The environment of this process goes along (its display, its QT_QPA_PLATFORM); the
    // child makes a home and a data folder of its own.
    const CommandResult result =
        runCommand({"env", "-u", "GTEST_OUTPUT", std::string(kChildVariable) + '=' + name, self,
                    "--gtest_filter=" + name, "--gtest_color=no"});
    const std::string rerun = "(" + self + " --gtest_filter=" + name + " runs it alone)";
    if (result.exitCode == 0 && result.out.find("[  SKIPPED ] 1 test") != std::string::npos) {
        // GTEST_SKIP returns from the function it stands in.
        [&] { GTEST_SKIP() << "skipped in a process of its own " << rerun; }();
        return true;
    }
    if (result.exitCode != 0 || result.out.find("[  PASSED  ] 1 test") == std::string::npos)
        ADD_FAILURE() << "failed in a process of its own, exit code " << result.exitCode << ' ' << rerun
                      << "\n--- its output:\n"
                      << result.out << "\n--- its error output:\n"
                      << result.err;
    return true;
}

} // namespace vltest

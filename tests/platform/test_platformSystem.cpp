// The program run again in its own process, as the racing game asks for it after changed video
// settings: this test program runs itself again in a child with other arguments.

#include "platform/system/platformSystem.h"

#include "support/childProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(PlatformSystem, TheProgramRunsAgainInItsOwnProcessWithTheArgumentsGiven)
{
    ASSERT_TRUE(platform::canRunProgramAgain());
    const tChildResult child = runInChild([] {
        std::printf("before\n");
        std::fflush(stdout);
        char name[] = "again";
        char list[] = "--gtest_list_tests";
        char filter[] = "--gtest_filter=PlatformSystem.*";
        char* const arguments[] = {name, list, filter, nullptr};
        platform::runProgramAgain(arguments);
        std::printf("not run again: %s\n", std::strerror(errno));
        _exit(7);
    });
    // What the child wrote before stays; the listing is this program's, asked for by the new
    // arguments, and its exit is the child's own.
    EXPECT_TRUE(child.exitedWith(0)) << child.out << child.err;
    EXPECT_EQ(child.out.rfind("before\n", 0), 0u) << child.out;
    EXPECT_NE(child.out.find("PlatformSystem.\n  TheProgramRunsAgainInItsOwnProcessWithTheArgumentsGiven"),
              std::string::npos)
        << child.out;
    EXPECT_EQ(child.out.find("not run again"), std::string::npos) << child.out;
}

/*
 * Checks that installing the network module fills the kernel's singletons and factories, that
 * uninstalling empties them again, and that the null Steam object gives fixed answers. The kernel
 * comes from the fixture. Asking it for a singleton id yields the object it holds, while a factory
 * id yields a new object for the caller to own.
 */
#include "engine/network/cGameServer.h"
#include "engine/network/cNetwork.h"
#include "engine/network/cNullSteam.h"
#include "engine/network/networkModule.h"
#include "networkTestSupport.h"

#include <memory>

namespace {

const ClassID kFactories[] = {
    ClassID::NETWORK_CONNECTION,     ClassID::NETWORK_BUILDTOOLCLIENT, ClassID::NETWORK_NATCHECKCLIENT,
    ClassID::NETWORK_MASTERCLIENT,   ClassID::NETWORK_NATCHECKSERVER,  ClassID::NETWORK_SLAVESERVER,
    ClassID::NETWORK_MASTERSERVER,
};

class NetworkModule : public cNetworkTest {};

} // namespace

TEST_F(NetworkModule, InstallMakesTheSingletonsAndFactories)
{
    installNetworkModule();
    EXPECT_NE(dynamic_cast<cNullSteam*>(kernel.get(ClassID::STEAM)), nullptr);
    EXPECT_NE(dynamic_cast<cGameServer*>(kernel.get(ClassID::GAME_SERVER)), nullptr);
    EXPECT_NE(dynamic_cast<cNetwork*>(kernel.get(ClassID::NETWORK_NETWORK)), nullptr);
    EXPECT_EQ(kernel.get(ClassID::GAME_SERVER)->classId, ClassID::GAME_SERVER);
    // The slot id and the object's own id differ here: it is fetched as NETWORK_NETWORK but
    // carries NETWORK.
    EXPECT_EQ(kernel.get(ClassID::NETWORK_NETWORK)->classId, ClassID::NETWORK);
    for (ClassID id : kFactories) {
        // The factory's object belongs to the caller, so it is freed each round; the singletons
        // above are left to uninstallNetworkModule.
        std::unique_ptr<IBase> object(kernel.get(id));
        ASSERT_NE(object, nullptr) << static_cast<int>(id);
        EXPECT_EQ(object->classId, id);
    }
    uninstallNetworkModule();
    for (ClassID id : {ClassID::STEAM, ClassID::GAME_SERVER, ClassID::NETWORK_NETWORK})
        EXPECT_EQ(kernel.get(id), nullptr);
    for (ClassID id : kFactories)
        EXPECT_EQ(kernel.factory(id), nullptr);
}

TEST_F(NetworkModule, UninstallWithoutInstallOnlyClearsEmptyWords)
{
    uninstallNetworkModule();
    EXPECT_EQ(kernel.get(ClassID::GAME_SERVER), nullptr);
}

TEST(NullSteam, AnswersItsConstantsAndNeverCallsBack)
{
    cNullSteam steam;
    EXPECT_EQ(steam.classId, ClassID::STEAM);
    EXPECT_EQ(steam.getConnectionState(), 3);
    EXPECT_EQ(steam.getPlayerName(42), nullptr);
    // Static, so that the lambda can count without a capture and still convert to a plain function
    // pointer.
    static int calls = 0;
    steam.setLeaderboardEntryCallback([](void*, int, uint64_t, int) { ++calls; }, nullptr);
    steam.findLeaderboard("Hall of Fame");
    steam.downloadLeaderboardEntries("Hall of Fame", 0, 12, 0);
    steam.uploadLeaderboardScore("Hall of Fame", 100, 0, 0);
    steam.setAchievement("ACH_WIN");
    EXPECT_TRUE(steam.resolve());
    EXPECT_TRUE(steam.isValid());
    EXPECT_EQ(calls, 0);
}

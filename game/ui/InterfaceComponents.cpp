#include "ui/InterfaceComponents.h"

#include <mutex>

void RegisterInterfaceComponents() {
    // Once per process; a game building on another thread meanwhile waits for it.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterPageReaders();
        RegisterUIManagerReader();
        RegisterButtonReaders();
        RegisterObjectivesReaders();
        RegisterLevelNumberReaders();
        RegisterStarReader();
        RegisterEndWinReaders();
        RegisterEndLoseReaders();
        RegisterWalletReaders();
        RegisterWholeCellListReader();
        // The home screen's own pieces (its level list, tabs, leaderboard and information pages).
        RegisterHomeLevelSelectorReader();
        RegisterHomeCellViewReader();
        RegisterStarsViewReader();
        RegisterHomeScreenManagerReader();
        RegisterPageSelectorReader();
        RegisterPageSelectionControllerReader();
        RegisterStartPlayingButtonReader();
        RegisterTutorialReaders();
        RegisterInformationMenuReaders();
        RegisterLeaderboardPageManagerReader();
        RegisterHomeExtrasReaders();
        RegisterLevelSelectorButtonReader();
        RegisterColourMarkImageReader();
    });
}

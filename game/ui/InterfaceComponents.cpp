#include "ui/InterfaceComponents.h"

void RegisterInterfaceComponents() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterPageReaders();
    RegisterUIManagerReader();
    RegisterButtonReaders();
    RegisterObjectivesReaders();
    RegisterLevelNumberReaders();
    RegisterStarReader();
    RegisterEndWinReaders();
    RegisterEndLoseReaders();
    RegisterWalletReaders();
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
}

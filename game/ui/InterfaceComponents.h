#pragma once
// The game's interface components as page documents name them ("UIGameStatePage",
// "ObjectivesUI", "EndGameContinueButton" …), with the fields the documents author. Register
// them once before building or checking a page document.
void RegisterInterfaceComponents();

// Each registers the readers of the components defined beside it (see
// engine/ui/ComponentReaders.h); RegisterInterfaceComponents calls them all.
void RegisterPageReaders();                    // UIPage.cpp
void RegisterUIManagerReader();                // UIManager.cpp
void RegisterButtonReaders();                  // Buttons.cpp
void RegisterObjectivesReaders();              // ObjectivesUI.cpp
void RegisterLevelNumberReaders();             // LevelNumberUI.cpp
void RegisterStarReader();                     // UIStar.cpp
void RegisterEndWinReaders();                  // UIEndWinController.cpp
void RegisterEndLoseReaders();                 // UIEndLoseController.cpp
void RegisterWalletReaders();                  // WalletLabel.cpp
void RegisterWholeCellListReader();            // WholeCellList.cpp
void RegisterHomeLevelSelectorReader();        // HomeLevelSelector.cpp
void RegisterHomeCellViewReader();             // HomeCellView.cpp
void RegisterStarsViewReader();                // UIStarsView.cpp
void RegisterHomeScreenManagerReader();        // UIHomeScreenManager.cpp
void RegisterPageSelectorReader();             // UIPageSelector.cpp
void RegisterPageSelectionControllerReader();  // UIPageSelectionController.cpp
void RegisterStartPlayingButtonReader();       // StartPlayingButton.cpp
void RegisterTutorialReaders();                // TutorialUI.cpp
void RegisterInformationMenuReaders();         // UIMultiPageInformationMenu.cpp
void RegisterLeaderboardPageManagerReader();   // LeaderboardPageManager.cpp
void RegisterHomeExtrasReaders();              // HomeExtras.cpp
void RegisterLevelSelectorButtonReader();      // LevelSelectorButton.cpp
void RegisterColourMarkImageReader();           // ColourMarkImage.cpp

#pragma once
// The game's interface components as page documents name them ("UIGameStatePage",
// "ObjectivesUI", "EndGameContinueButton" …), with the fields the documents author. Register
// them once before building or checking a page document.
void RegisterInterfaceComponents();

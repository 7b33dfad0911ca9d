#pragma once
// The phone's Back (the gesture, the button, the browser's back): it goes where the on-screen
// controls go. An open popup or information menu closes; in a level, on the win or the loss
// page it does what the page's Home button does. Only on the home page with nothing open does
// it leave the game, as Back leaves any app.
class Game;

// Does what Back does in `game`; false when it is the home page's and the game should leave.
bool GoBack(Game& game);

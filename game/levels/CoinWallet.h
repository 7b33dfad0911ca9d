#pragma once
// The player's coins, kept in the preference store under "Coins": won at the end of a level,
// spent to keep playing a lost one.
#include "engine/core/Event.h"
#include "session/GameSession.h"

class CoinWallet {
public:
    static constexpr const char* PREFS_KEY = "Coins";
    static int Coins();
    static void Add(int coins);
    // Takes `price` coins when the wallet holds that many; false, and nothing taken, otherwise.
    static bool TrySpend(int price);
    // Puts the wallet back to `coins`: a level in progress replayed after a stop spends its
    // coins again from what the wallet held when they were first spent.
    static void Restore(int coins);
    // The new balance, after every change.
    static inline SessionEvent<int> Changed;
};

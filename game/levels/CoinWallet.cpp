/*
 * The balance lives in the preference store alone: the methods read it there, and a write is
 * followed by Changed with the balance read back.
 */
#include "levels/CoinWallet.h"

#include <string_view>

#include "engine/core/Prefs.h"
#include "levels/PreferenceKeys.h"

static_assert(std::string_view(CoinWallet::PREFS_KEY) == PreferenceKeys::COINS);

int CoinWallet::Coins() {
    return Orbel::Prefs::GetInt(PREFS_KEY, 0);
}

void CoinWallet::Add(int coins) {
    if (coins == 0) return;
    Orbel::Prefs::AddInt(PREFS_KEY, coins);
    Changed.Raise(Coins());
}

bool CoinWallet::TrySpend(int price) {
    // A price of 0 succeeds without a write or an event; a negative one fails.
    if (price < 0 || Coins() < price) return false;
    if (price > 0) {
        Orbel::Prefs::AddInt(PREFS_KEY, -price);
        Changed.Raise(Coins());
    }
    return true;
}

void CoinWallet::Restore(int coins) {
    if (coins == Coins()) return;
    Orbel::Prefs::SetInt(PREFS_KEY, coins);
    Changed.Raise(Coins());
}

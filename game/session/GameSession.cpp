/*
 * Resolves the session in effect and numbers the events.
 */
#include "session/GameSession.h"

#include <atomic>

GameSession::~GameSession() = default;

GameSession& GameSession::Current() {
    if (Orbel::Scene* scene = Orbel::Scene::Current()) return Of(*scene);
    thread_local GameSession outsideAnyScene;
    return outsideAnyScene;
}

size_t GameSession::NextEventSlot() {
    // One count for all sessions: an event uses the same slot in each.
    static std::atomic<size_t> next{0};
    return next++;
}

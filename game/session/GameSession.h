#pragma once
// The game's own state in one scene: the state machine's state, the level being played, the
// interface's page, the combo, the counters of pooled things, and the handlers of the game's
// static events. The scene owns it (a scene system, made on first use), as it owns the
// engine's physics, tweens and input; a new scene starts a new game from nothing, so two
// scenes, one after the other or side by side (on one thread or on several), are two
// independent games.
//
// The static accessors of the game (`GameManager::CurrentState()`,
// `LevelManager::CurrentLevelData()`, `GameManager::GameStateChanged` ...) keep their names
// and act on the current scene's session, the way `Time::` reads the current scene's clock;
// while a scene runs anything of its own it is the current one, so a component always meets
// its own game. Outside any scene (a test of one class without a scene) the thread's own
// session stands in.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

class LevelData;
enum class GameState : int;
namespace Orbel::UI {
class UIGameStatePage;
}

class GameSession : public Orbel::SceneSystem {
public:
    GameSession() = default;
    explicit GameSession(Orbel::Scene& scene) : _scene(&scene) {}
    ~GameSession() override;

    // The scene whose game this is (none for the thread's own, outside any scene).
    Orbel::Scene* scene() const { return _scene; }

    // The current scene's session (the thread's own outside any scene).
    static GameSession& Current();
    // The session of `scene`.
    static GameSession& Of(Orbel::Scene& scene) { return scene.GetOrAddSystem<GameSession>(); }

    // GameManager: the state the game is in (None until the state machine starts).
    GameState gameState{};
    // LevelManager: the level loaded last; catalogue levels are held so they outlive their loader.
    std::shared_ptr<LevelData> currentLevelData;
    // UIManager: the interface's width and the game-state page shown.
    float interfaceWidth = 0;
    Orbel::WeakRef<Orbel::UI::UIGameStatePage> currentPage;
    // UIHomeScreenManager: a tab page is sliding in.
    bool homePageInAnimation = false;
    // MatchFeedbackText: matches in a row, and floating counts handed back to the pool.
    int comboCount = 0;
    int matchFeedbackReturned = 0;
    // PooledParticleSystem: effects handed back to the pool.
    int particlesReturned = 0;
    // CardPool: the number the next card is named with.
    int nextCardIndex = 0;

    // The handlers of one SessionEvent in this session, made on first use.
    template <typename... Args>
    Orbel::Event<Args...>& EventAt(size_t slot) {
        if (slot >= _events.size()) _events.resize(slot + 1);
        if (!_events[slot]) _events[slot] = std::make_unique<Held<Args...>>();
        return static_cast<Held<Args...>*>(_events[slot].get())->event;
    }
    // The handlers, or null when nothing ever subscribed.
    template <typename... Args>
    Orbel::Event<Args...>* FindEventAt(size_t slot) const {
        if (slot >= _events.size() || !_events[slot]) return nullptr;
        return &static_cast<Held<Args...>*>(_events[slot].get())->event;
    }
    static size_t NextEventSlot();

    // While set (on this thread), the game's events call their listeners last first: a test
    // plays the game both ways to show that no listener relies on the order it was added in.
    static inline thread_local bool listenersLastFirst = false;
    template <typename... Args>
    static void RaiseIn(const Orbel::Event<Args...>& event, Args... args) {
        if (listenersLastFirst)
            event.RaiseLastFirst(args...);
        else
            event.Raise(args...);
    }

private:
    struct HeldBase {
        virtual ~HeldBase() = default;
    };
    template <typename... Args>
    struct Held : HeldBase {
        Orbel::Event<Args...> event;
    };
    Orbel::Scene* _scene = nullptr;
    std::vector<std::unique_ptr<HeldBase>> _events;  // by the events' slots
};

// A static event of the game whose handlers belong to each scene's session: declared as
// `static inline SessionEvent<GameState> GameStateChanged;` on the class that raises it, used
// like an Orbel::Event (Subscribe, Raise) on the current scene's session, or on a given one
// through In(scene).
template <typename... Args>
class SessionEvent {
public:
    using Handler = typename Orbel::Event<Args...>::Handler;

    SessionEvent() : _slot(GameSession::NextEventSlot()) {}
    SessionEvent(const SessionEvent&) = delete;
    SessionEvent& operator=(const SessionEvent&) = delete;

    // This event in one session: raised there with that session's scene current, so the
    // listeners meet their own game whatever scene was current before.
    class Bound {
    public:
        Bound(Orbel::Event<Args...>& event, Orbel::Scene* scene) : _event(event), _scene(scene) {}
        Orbel::Subscription Subscribe(Handler handler) const { return _event.Subscribe(std::move(handler)); }
        void Raise(Args... args) const {
            if (!_scene) return GameSession::RaiseIn<Args...>(_event, args...);
            Orbel::Scene::CurrentScope current(*_scene);
            GameSession::RaiseIn<Args...>(_event, args...);
        }
        void operator()(Args... args) const { Raise(args...); }
        int SubscriberCount() const { return _event.SubscriberCount(); }

    private:
        Orbel::Event<Args...>& _event;
        Orbel::Scene* _scene;
    };
    Bound In(GameSession& session) const { return Bound(session.EventAt<Args...>(_slot), session.scene()); }
    Bound In(Orbel::Scene& scene) const { return In(GameSession::Of(scene)); }

    // On the current scene's session (see GameSession).
    Orbel::Subscription Subscribe(Handler handler) const {
        return In(GameSession::Current()).Subscribe(std::move(handler));
    }
    void Raise(Args... args) const {
        if (auto* event = GameSession::Current().FindEventAt<Args...>(_slot))
            GameSession::RaiseIn<Args...>(*event, args...);
    }
    void operator()(Args... args) const { Raise(args...); }
    int SubscriberCount() const {
        auto* event = GameSession::Current().FindEventAt<Args...>(_slot);
        return event ? event->SubscriberCount() : 0;
    }
    void Clear() const {
        if (auto* event = GameSession::Current().FindEventAt<Args...>(_slot)) event->Clear();
    }

private:
    size_t _slot;
};

#pragma once
// Multicast events, most of them static members of the class that raises them
// (`LevelController::LevelFail`); engine events that belong to one scene live in its systems
// (`TapInput::OnFingerTap(scene)`).
//
// Subscribing hands back a `Subscription`: a move-only handle that unsubscribes when it is
// destroyed or reset. A component keeps its handles in one `Subscriptions` member, fills it in
// OnEnable and clears it in OnDisable, so what it subscribes and what it unsubscribes cannot
// drift apart:
//
//     void OnEnable() override {
//         _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData* l) { ... });
//     }
//     void OnDisable() override { _subscriptions.Clear(); }
//
// During a raise: a raise calls the subscribers of the moment it began, in subscription order.
// A handler may subscribe, unsubscribe (itself or others), reset handles, destroy objects and
// raise this or other events. Changes to the list take effect from the next raise: a handler
// removed during a raise that has not been reached yet is still called by that raise, and one
// added is not. The list is copied when it changes during a raise (in place otherwise), so
// raising allocates nothing.
//
// Lifetimes: the event owns its handlers (and whatever they captured) until they are
// unsubscribed. A handle may outlive its event: resetting it then does nothing.
// Warning: whatever a handler captures (usually `this`) must outlive the subscription. For a
// static event that means the handle must be reset before the captured object dies, which a
// `Subscriptions` member of that object does by itself.
// Warning: a handler removed during a raise may still be called by that raise (see above); a
// handler that frees the object a later handler captured must not rely on that handler being
// skipped.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Orbel {

// Unsubscribes one handler when destroyed or reset. Move-only; an empty handle does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    ~Subscription() { Reset(); }
    Subscription(Subscription&& other) noexcept
        : _remove(std::exchange(other._remove, nullptr)), _id(std::exchange(other._id, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _remove = std::exchange(other._remove, nullptr);
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Unsubscribes now (no-op when empty, already reset, or the event is gone).
    void Reset() {
        if (auto remove = std::exchange(_remove, nullptr)) remove(_id);
        _id = 0;
    }
    // True while this handle still holds a subscription it will remove.
    bool active() const { return static_cast<bool>(_remove); }

private:
    template <typename...>
    friend class Event;
    Subscription(std::function<void(int)> remove, int id) : _remove(std::move(remove)), _id(id) {}

    std::function<void(int)> _remove;
    int _id = 0;
};

// The handles one component (or one run of a tool) holds. Destroying or clearing it
// unsubscribes them all; adding keeps subscription order.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(Subscriptions&&) noexcept = default;
    Subscriptions& operator=(Subscriptions&&) noexcept = default;
    ~Subscriptions() { Clear(); }

    // Keeps `s` until Clear or destruction.
    Subscriptions& operator+=(Subscription s) {
        _handles.push_back(std::move(s));
        return *this;
    }
    void Add(Subscription s) { _handles.push_back(std::move(s)); }
    // Unsubscribes every handle held, last added first.
    void Clear() {
        while (!_handles.empty()) {
            Subscription last = std::move(_handles.back());
            _handles.pop_back();
            last.Reset();
        }
    }
    bool empty() const { return _handles.empty(); }
    int size() const { return static_cast<int>(_handles.size()); }

private:
    std::vector<Subscription> _handles;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // Adds `handler` after the current subscribers; it stays until the returned handle is
    // destroyed or reset.
    Subscription Subscribe(Handler handler) {
        if (!_state) _state = std::make_shared<State>();
        int id = ++_state->nextId;
        if (List* own = _state->Unshared()) {
            own->push_back({id, std::move(handler)});
        } else {
            auto next = std::make_shared<List>(_state->list ? *_state->list : List{});
            next->push_back({id, std::move(handler)});
            _state->list = std::move(next);
        }
        std::weak_ptr<State> state = _state;
        return Subscription(
            [state](int removeId) {
                if (auto s = state.lock()) s->Remove(removeId);
            },
            id);
    }

    // Drops every subscriber; their handles become no-ops.
    void Clear() {
        if (_state) _state->list.reset();
    }

    // How many handlers the next raise calls.
    int SubscriberCount() const {
        return _state && _state->list ? static_cast<int>(_state->list->size()) : 0;
    }

    // Calls the subscribers of this moment in subscription order (see the top of this file).
    void Raise(Args... args) const {
        if (!_state) return;
        std::shared_ptr<const List> snapshot = _state->list;
        if (!snapshot) return;
        for (const Entry& e : *snapshot) e.handler(args...);
    }
    void operator()(Args... args) const { Raise(args...); }
    // The same, last subscriber first: a test's way to show that no listener relies on being
    // called after another.
    void RaiseLastFirst(Args... args) const {
        if (!_state) return;
        std::shared_ptr<const List> snapshot = _state->list;
        if (!snapshot) return;
        for (auto e = snapshot->rbegin(); e != snapshot->rend(); ++e) e->handler(args...);
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    using List = std::vector<Entry>;

    // Shared with the handles (weakly), so a handle that outlives its event stays harmless.
    struct State {
        std::shared_ptr<const List> list;
        int nextId = 0;

        // The list itself when no raise holds it (only a raise takes a copy of the pointer), so
        // it may change in place: cards subscribe and unsubscribe as they come and go, and
        // copying a long list for each would cost more than the raises it spares.
        List* Unshared() { return list && list.use_count() == 1 ? const_cast<List*>(list.get()) : nullptr; }

        // Drops the entry with this id; the running raises keep their own copy of the list.
        void Remove(int id) {
            if (!list) return;
            const auto at = std::find_if(list->begin(), list->end(), [id](const auto& e) { return e.id == id; });
            if (at == list->end()) return;
            if (List* own = Unshared(); own && own->size() > 1) {
                own->erase(own->begin() + (at - list->begin()));
                return;
            }
            auto next = std::make_shared<List>();
            for (auto& e : *list)
                if (e.id != id) next->push_back(e);
            if (next->empty())
                list.reset();
            else
                list = std::move(next);
        }
    };

    std::shared_ptr<State> _state;
};

}  // namespace Orbel

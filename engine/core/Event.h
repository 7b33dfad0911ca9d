#pragma once
// Static multicast events. A raise calls the subscribers of that moment, in subscription
// order: a subscriber added or removed while an event is being raised does not change that
// raise (the list is copied on write, so raising allocates nothing).
#include <functional>
#include <memory>
#include <vector>

namespace Orbel {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Subscribes `handler` under `owner`; returns a handle that Unsubscribe accepts.
    int Subscribe(const void* owner, Handler handler) {
        auto next = std::make_shared<List>(_list ? *_list : List{});
        int id = ++_nextId;
        next->push_back({id, owner, std::move(handler)});
        _list = std::move(next);
        return id;
    }
    int Subscribe(Handler handler) { return Subscribe(nullptr, std::move(handler)); }

    // Removes the subscription with this handle.
    void Unsubscribe(int handle) {
        RemoveIf([handle](const Entry& e) { return e.id == handle; }, true);
    }
    // Removes every subscription made under `owner`.
    void UnsubscribeAll(const void* owner) {
        RemoveIf([owner](const Entry& e) { return e.owner == owner; }, false);
    }
    void Clear() { _list.reset(); }

    int SubscriberCount() const { return _list ? static_cast<int>(_list->size()) : 0; }
    bool HasSubscriber(const void* owner) const {
        if (!_list) return false;
        for (auto& e : *_list)
            if (e.owner == owner) return true;
        return false;
    }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = _list;
        if (!snapshot) return;
        for (const Entry& e : *snapshot) e.handler(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        int id;
        const void* owner;
        Handler handler;
    };
    using List = std::vector<Entry>;

    template <typename Pred>
    void RemoveIf(Pred pred, bool firstOnly) {
        if (!_list) return;
        bool any = false;
        for (auto& e : *_list)
            if (pred(e)) any = true;
        if (!any) return;
        auto next = std::make_shared<List>();
        bool removed = false;
        for (auto& e : *_list) {
            if (pred(e) && !(firstOnly && removed)) {
                removed = true;
                continue;
            }
            next->push_back(e);
        }
        if (next->empty())
            _list.reset();
        else
            _list = std::move(next);
    }

    std::shared_ptr<const List> _list;
    int _nextId = 0;
};

}  // namespace Orbel

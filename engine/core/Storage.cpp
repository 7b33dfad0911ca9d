/*
 * Keeps the handler in a function-local static, constructed on first use, so static initialisers
 * elsewhere can already set it.
 */
#include "engine/core/Storage.h"

#include <utility>

namespace Orbel::Storage {

namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void Written() {
    if (Handler()) Handler()();
}

void SetWrittenHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

}  // namespace Orbel::Storage

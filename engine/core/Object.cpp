/*
 * Points the life record at its object on construction; clears it on destruction.
 */
#include "engine/core/Object.h"

namespace Orbel {

Object::Object() : _life(std::make_shared<ObjectLife>()) {
    _life->object = this;
}
Object::~Object() {
    _life->object = nullptr;
}

}  // namespace Orbel

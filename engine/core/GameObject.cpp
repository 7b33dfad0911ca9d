// GameObject: components attached, layer and activation passed down the hierarchy.
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace Orbel {

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {
    _transform._gameObject = this;
}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    c->OnAttached();
    if (!_building && _activeInHierarchy && !IsDestroyed()) _scene->ActivateComponent(c);
}

void GameObject::SetLayer(int layer) {
    if (_layer == layer) return;
    _layer = layer;
    for (auto& c : _components) c->OnLayerChanged();
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Transform* p = _transform.parent();
    UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && _activeSelf;
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    // Index loops: a callback may add components or children. A callback may also flip this
    // object back; the nested change then did the rest of the walk, so stop here.
    if (!_building && !IsDestroyed()) {
        for (size_t i = 0; i < _components.size() && _activeInHierarchy == now; ++i) {
            Component* c = _components[i].get();
            if (now)
                _scene->ActivateComponent(c);
            else
                _scene->DisableComponent(c);
        }
    }
    for (size_t i = 0; i < _transform._children.size() && _activeInHierarchy == now; ++i)
        _transform._children[i]->gameObject()->UpdateActiveInHierarchy(now);
}

}  // namespace Orbel

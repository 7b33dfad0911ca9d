#pragma once
// Draws one procedural mesh at its object's transform with the renderer's own materials.
//
// Material slots: every mesh vertex belongs to slot 0 or slot 1 (see Mesh.h: the capsule's
// lower cap and the cylinder's end caps are slot 1, everything else slot 0). Slot i is
// coloured by materials()[i]; with a single material both slots use it. The first material's
// look picks the shader.
//
// A renderer is visible when it is enabled and its object is active in the hierarchy; it keeps
// its state (mesh, colours) in headless runs, so tests read colours without a GPU.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace Orbel {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::string mesh, std::vector<Material> materials = {Material()})
        : _mesh(std::move(mesh)), _materials(std::move(materials)) {}

    // A name of Mesh::Names(); an unknown one draws nothing.
    const std::string& mesh() const { return _mesh; }
    void SetMesh(std::string mesh) { _mesh = std::move(mesh); }

    // This renderer's own materials: changing one changes only this renderer.
    std::vector<Material>& materials() { return _materials; }
    const std::vector<Material>& materials() const { return _materials; }
    void SetMaterials(std::vector<Material> materials) { _materials = std::move(materials); }
    // The first material (none when the list is empty).
    // Warning: the pointer (like a reference into materials()) dangles when the list changes.
    Material* material() { return _materials.empty() ? nullptr : &_materials.front(); }
    const Material* material() const { return _materials.empty() ? nullptr : &_materials.front(); }

    // Whether a soft round shadow is painted on the floor (y = 0) under this renderer.
    bool castShadows() const { return _castShadows; }
    void SetCastShadows(bool v) { _castShadows = v; }

    // A still part of the scene (the floor, walls, the land round the board): the renderer draws
    // the still renderers into a picture it keeps, with their depth, and redraws that picture
    // only when one of them, the camera, the light or the window size changes. Any renderer may
    // be still; one that changes every frame only loses the saving. See-through ones never are.
    bool still() const { return _still; }
    void SetStill(bool v) { _still = v; }

    // Enabled and its object active in the hierarchy.
    bool isVisible() const { return enabled() && gameObject() && gameObject()->activeInHierarchy(); }

    // Every renderer between its OnEnable and OnDisable, of every scene, in no set order: the
    // renderer draws from this list instead of walking the scene.
    // Warning: the list changes as renderers are switched on or off; do not keep it across that.
    static const std::vector<MeshRenderer*>& Active() { return ActiveList(); }

    // Join and leave Active.
    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    static std::vector<MeshRenderer*>& ActiveList();
    void Unregister();
    int _activeSlot = -1;

    std::string _mesh = "box";
    std::vector<Material> _materials{Material()};
    bool _castShadows = true;
    bool _still = false;
};

}  // namespace Orbel

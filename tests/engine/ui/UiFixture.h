#pragma once
// A headless scene with one root canvas on a screen of a chosen size, and helpers to add
// elements under it. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

class UiTest : public ::testing::Test {
protected:
    using RectTransform = Orbel::UI::RectTransform;
    using Vector2 = Orbel::Vector2;

    UiTest() {
        root = scene.CreateGameObject("Interface");
        canvas = root->AddComponent<Orbel::UI::Canvas>();
    }

    // An element under `parent` (the canvas when none) with centre anchors, at `position` with
    // `size`.
    RectTransform* Element(const std::string& name, Vector2 position, Vector2 size,
                           Orbel::GameObject* parent = nullptr) {
        Orbel::GameObject* go = scene.CreateGameObject(name, (parent ? parent : root)->transform());
        auto* r = go->AddComponent<RectTransform>();
        r->SetAnchoredPosition(position);
        r->SetSizeDelta(size);
        return r;
    }
    // An element that catches pointer hits (an image).
    Orbel::UI::Image* Picture(const std::string& name, Vector2 position, Vector2 size,
                              Orbel::GameObject* parent = nullptr) {
        return Element(name, position, size, parent)->gameObject()->AddComponent<Orbel::UI::Image>();
    }
    Orbel::UI::Button* MakeButton(const std::string& name, Vector2 position, Vector2 size,
                                  Orbel::GameObject* parent = nullptr) {
        auto* image = Picture(name, position, size, parent);
        auto* b = image->gameObject()->AddComponent<Orbel::UI::Button>();
        subscriptions += b->onClick.Subscribe([this, name] { clicks.push_back(name); });
        return b;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(1.0f / 60);
    }
    // A finger press and release at screen points (through the interface's routing).
    void Tap(Vector2 p, int64_t id = 1) {
        Orbel::UI::EventSystem::PointerDown(id, p, scene.time().time);
        Orbel::UI::EventSystem::PointerUp(id, p);
    }

    Orbel::Scene scene;
    Orbel::GameObject* root = nullptr;
    Orbel::UI::Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
    Orbel::Subscriptions subscriptions;
};

// Screen centre of 720 × 1280.
inline constexpr Orbel::Vector2 kCentre{360, 640};

#define EXPECT_VEC2_NEAR(a, b, eps)         \
    do {                                    \
        Orbel::Vector2 _a = (a), _b = (b);  \
        EXPECT_NEAR(_a.x, _b.x, eps) << #a; \
        EXPECT_NEAR(_a.y, _b.y, eps) << #a; \
    } while (0)

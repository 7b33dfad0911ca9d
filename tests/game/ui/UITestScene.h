#pragma once
// A headless scene with an interface root (a 720 x 1280 canvas), stepped in frames of 1/16 s
// (exact in floating point, so page timings can be asserted to the frame), and a log capture.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "levels/GameManager.h"

class UISceneTest : public ::testing::Test {
protected:
    static constexpr float Frame = 0.0625f;

    void SetUp() override {
        Orbel::Log::SetConsole(false);
        root = scene.CreateGameObject("Interface");
        root->AddComponent<Orbel::UI::RectTransform>();
        root->AddComponent<Orbel::UI::Canvas>();
    }
    void TearDown() override { Orbel::Log::SetConsole(true); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(Frame);
    }
    void Seconds(double s) { Frames(static_cast<int>(s / Frame + 0.5)); }

    // An interface object under `parent` (the root when none) with the components a page needs.
    Orbel::GameObject* PageObject(const std::string& name, Orbel::GameObject* parent = nullptr,
                                  bool withCanvas = true, bool withGroup = true) {
        Orbel::GameObject* go = scene.CreateGameObject(name, (parent ? parent : root)->transform());
        go->AddComponent<Orbel::UI::RectTransform>()->Stretch();
        if (withCanvas) go->AddComponent<Orbel::UI::Canvas>();
        if (withGroup) go->AddComponent<Orbel::UI::CanvasGroup>();
        return go;
    }
    template <typename T>
    T* Page(const std::string& name, Orbel::GameObject* parent = nullptr) {
        return PageObject(name, parent)->AddComponent<T>();
    }

    Orbel::Scene scene;
    Orbel::LogCapture log;
    Orbel::GameObject* root = nullptr;
};

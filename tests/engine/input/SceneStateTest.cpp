// Each scene keeps its own screen, layout bookkeeping, pointer routing, taps and pointer state:
// what one scene leaves behind (a finger held on a button, a screen size, insets, tap limits,
// an over-interface answer, elements waiting for layout) never reaches another, whether the
// other comes after it or runs beside it, and no test has to put anything back by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

constexpr Vector2 kButtonCentre{360, 100};  // on the reference screen

// One scene with a canvas and a button at the bottom, counting its own clicks and taps.
struct World {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Button* button = nullptr;
    RectTransform* panel = nullptr;
    int clicks = 0;
    std::vector<Finger> taps;
    Subscriptions subscriptions;

    World() {
        scene->GetOrAddSystem<InputSystem>();
        subscriptions += TapInput::OnFingerTap(*scene).Subscribe([this](const Finger& f) { taps.push_back(f); });
        GameObject* ui = scene->CreateGameObject("Interface");
        ui->AddComponent<Canvas>();
        GameObject* b = scene->CreateGameObject("Play", ui->transform());
        auto* rect = b->AddComponent<RectTransform>();
        rect->SetAnchors({0.5f, 0}, {0.5f, 0});
        rect->SetAnchoredPosition({0, 100});
        rect->SetSizeDelta({300, 100});
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        subscriptions += button->onClick.Subscribe([this] { ++clicks; });
        panel = scene->CreateGameObject("Panel", ui->transform())->AddComponent<RectTransform>();
    }
    void Press(Vector2 p, PointerPhase phase) { Input::QueueEvent({Input::MouseId, phase, p, 0}, scene.get()); }
    void Frame() { scene->Tick(1.0f / 60); }
    InterfaceLayoutSystem& layout() { return InterfaceLayoutSystem::Of(*scene); }
};

// Leaves everything a scene can leave behind: a finger held on the button, a changed safe
// area, tap limits and an over-interface answer of its own, and an element waiting for layout.
void LeaveStateBehind(World& w) {
    w.Press(kButtonCentre, PointerPhase::Began);
    w.Frame();
    Screen::Of(*w.scene).SetInsetsOverride(SafeAreaInsets{100, 50, 0, 0});
    TapInput::State::Of(*w.scene).maxTapTravel = 1.0f;
    TapInput::State::Of(*w.scene).maxTapSeconds = 9.0f;
    TapInput::SetOverInterfaceQuery([](Vector2) { return true; }, w.scene.get());
    w.panel->SetSizeDelta({10, 10});
    ASSERT_TRUE(Input::GetMouseButton(0, w.scene.get()));
    ASSERT_TRUE(EventSystem::IsPointerCaptured(Input::MouseId, w.scene.get()));
    ASSERT_TRUE(w.button->isPressed());
    ASSERT_TRUE(w.panel->IsDirty());
}

// What a scene that has never been touched looks like.
void ExpectUntouched(World& w) {
    Scene* s = w.scene.get();
    const Screen& screen = Screen::Of(*s);
    EXPECT_EQ(screen.size(), Vector2Int(720, 1280));
    EXPECT_EQ(screen.insets(), SafeAreaInsets{});
    EXPECT_FALSE(Input::GetMouseButton(0, s));
    EXPECT_EQ(Input::touchCount(s), 0);
    EXPECT_TRUE(Input::Queued(s).empty());
    EXPECT_FALSE(EventSystem::IsPointerCaptured(Input::MouseId, s));
    EXPECT_EQ(EventSystem::dragThreshold(s), EventSystem::DefaultDragThreshold);
    EXPECT_FLOAT_EQ(TapInput::State::Of(*s).maxTapTravel, 0.04f);
    EXPECT_FLOAT_EQ(TapInput::State::Of(*s).maxTapSeconds, 0.5f);
    EXPECT_FALSE(TapInput::IsOverInterface({360, 700}, s)) << "no answer installed, nothing there";
    EXPECT_FALSE(w.button->isPressed());
}

}  // namespace

TEST(SceneState, ASceneMadeAfterAnotherStartsFromNothingWithoutAReset) {
    auto first = std::make_unique<World>();
    LeaveStateBehind(*first);
    const uint64_t firstRecomputes = first->layout().recomputeCount();
    EXPECT_GT(firstRecomputes, 0u);
    first.reset();  // with the finger still down and the panel still dirty

    World second;
    EXPECT_EQ(second.layout().recomputeCount(), 0u) << "nothing laid out before the first query";
    EXPECT_EQ(second.layout().allCanvases().size(), 1u) << "only its own canvas";
    ExpectUntouched(second);

    // The release of the first scene's press finds no press here: no click, no tap.
    second.Press(kButtonCentre, PointerPhase::Ended);
    second.Frame();
    EXPECT_EQ(second.clicks, 0);
    EXPECT_TRUE(second.taps.empty());

    // And the scene works as any other: a press and release on its button is a click and a tap.
    second.Press(kButtonCentre, PointerPhase::Began);
    second.Frame();
    second.Press(kButtonCentre, PointerPhase::Ended);
    second.Frame();
    EXPECT_EQ(second.clicks, 1);
    ASSERT_EQ(second.taps.size(), 1u);
    EXPECT_TRUE(second.taps[0].startedOverGui);
}

TEST(SceneState, TwoScenesSideBySideKeepTheirOwnState) {
    World a;
    World b;
    LeaveStateBehind(a);
    ExpectUntouched(b);

    // Laying out one scene leaves the other's dirty elements waiting.
    const uint64_t aRecomputes = a.layout().recomputeCount();
    b.layout().Flush();
    EXPECT_TRUE(a.panel->IsDirty());
    EXPECT_EQ(a.layout().recomputeCount(), aRecomputes);

    // A screen of its own: the same canvas is laid out at another scale in each scene.
    Screen::Of(*b.scene).SetSize({1440, 2560});
    EXPECT_FLOAT_EQ(b.button->gameObject()->GetComponent<RectTransform>()->canvas()->scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(a.button->gameObject()->GetComponent<RectTransform>()->canvas()->scaleFactor(), 1.0f);
    EXPECT_EQ(Screen::Of(*a.scene).insets(), (SafeAreaInsets{100, 50, 0, 0}));
    EXPECT_EQ(Screen::Of(*b.scene).insets(), SafeAreaInsets{});

    // Taps reach only the scene they happen in, with that scene's interface answer.
    TapInput::InjectTap({360, 700}, b.scene.get());
    ASSERT_EQ(b.taps.size(), 1u);
    EXPECT_FALSE(b.taps[0].isOverGui);
    EXPECT_TRUE(a.taps.empty());
    TapInput::InjectTap({360, 700}, a.scene.get());
    ASSERT_EQ(a.taps.size(), 1u);
    EXPECT_TRUE(a.taps[0].isOverGui) << "the first scene's own answer";
    EXPECT_EQ(b.taps.size(), 1u);

    // The first scene's finger is still down on its button; releasing it there clicks there only.
    a.Press(kButtonCentre, PointerPhase::Ended);
    a.Frame();
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 0);
    EXPECT_FALSE(Input::GetMouseButton(0, a.scene.get()));
}

// Tweens on interface properties drive the layout and the drawn colours.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/UiFixture.h"

using namespace Orbel;
using namespace Orbel::UI;

// Runs seven half-second tweens together and samples them halfway and after the end, so properties
// that combine, such as size with scale or alpha with group alpha, are checked together.
TEST_F(UiTest, TweensAnimateInterfacePropertiesAndTheLayoutFollows) {
    RectTransform* panel = Element("Panel", {0, -700}, {400, 200});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    auto* image = panel->gameObject()->AddComponent<Image>();
    image->SetFilled(true);
    image->SetFillAmount(0);
    auto* label =
        Element("Label", {0, 0}, {300, 60}, panel->gameObject())->gameObject()->AddComponent<Text>();
    group->SetAlpha(0);

    // Linear is set on each tween so that half the time means half the change; out-quad would
    // already be at 0.75.
    Orbel::UI::Tweens::AnchoredPosition(panel, {0, 0}, 0.5f).SetEase(Ease::Linear);
    Orbel::UI::Tweens::SizeDelta(panel, {600, 300}, 0.5f).SetEase(Ease::Linear);
    Tween::LocalScale(panel->transform(), 2.0f, 0.5f).SetEase(Ease::Linear);
    Orbel::UI::Tweens::Alpha(group, 1, 0.5f).SetEase(Ease::Linear);
    Orbel::UI::Tweens::Alpha(label, 0.5f, 0.5f).SetEase(Ease::Linear);
    Orbel::UI::Tweens::GraphicColor(image, Color(1, 0, 0, 1), 0.5f).SetEase(Ease::Linear);
    Orbel::UI::Tweens::FillAmount(image, 1, 0.5f).SetEase(Ease::Linear);

    for (int i = 0; i < 15; ++i) scene.Tick(1.0f / 60);  // a quarter of a second
    // Halfway from -700 to 0 is -350, measured from the screen's middle at 640.
    EXPECT_NEAR(panel->screenCenter().y, 640 - 350, 1.0f);
    // The width is halfway from 400 to 600 and the scale halfway from 1 to 2: 500 * 1.5 = 750.
    EXPECT_NEAR(panel->screenRect().width, 500 * 1.5f, 2.0f);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f);
    EXPECT_NEAR(label->DrawColor().a, 0.75f * 0.5f, 0.02f) << "the label's own alpha times its group's";

    // 35 ticks make about 0.58 seconds, past the end, so the values must rest on their targets
    // without overshooting.
    for (int i = 0; i < 20; ++i) scene.Tick(1.0f / 60);
    EXPECT_NEAR(panel->screenCenter().y, 640, 1e-3f);
    EXPECT_NEAR(panel->screenRect().width, 1200, 1e-3f);
    EXPECT_FLOAT_EQ(label->alpha(), 0.5f);
    EXPECT_EQ(image->color(), Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(image->fillAmount(), 1);
    // The label's own 300 units, doubled by the panel's scale.
    EXPECT_NEAR(label->rectTransform()->screenRect().width, 600, 1e-3f)
        << "children follow the scaled parent";
}

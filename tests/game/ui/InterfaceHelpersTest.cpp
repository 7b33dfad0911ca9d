/*
 * Checks that hiding and then showing a canvas group switches alpha, interactable and raycast
 * blocking together, within the call and without a scene tick.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/InterfaceHelpers.h"

using namespace Orbel;

TEST(InterfaceHelpers, CanvasGroupShowAndHideAtOnce) {
    Scene scene;
    auto* group = scene.CreateGameObject("page")->AddComponent<Orbel::UI::CanvasGroup>();
    Utilities::UI::Hide(group);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    Utilities::UI::Show(group);
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_TRUE(group->interactable());
    EXPECT_TRUE(group->blocksRaycasts());
}

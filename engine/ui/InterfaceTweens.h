#pragma once
// Tweens of interface elements, in canvas units, made on the current scene like every other
// tween (engine/tween/Tween.h): each is tied to its element's life and returns a tween to chain.
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace Orbel::UI {
class RectTransform;
class CanvasGroup;
class Image;
class Text;
class Graphic;
}  // namespace Orbel::UI

namespace Orbel::UI::Tweens {

// An element's anchored position and size delta; `snapping` rounds each written value.
Tween AnchoredPosition(RectTransform* target, Vector2 to, float duration, bool snapping = false);
Tween SizeDelta(RectTransform* target, Vector2 to, float duration, bool snapping = false);
// A group's alpha (fades everything under it), an image's alpha or its whole colour.
Tween Alpha(CanvasGroup* target, float to, float duration);
Tween Alpha(Image* target, float to, float duration);
Tween ImageColor(Image* target, Color to, float duration);
// A label's alpha, and the colour of any interface graphic (image or label).
Tween Alpha(Text* target, float to, float duration);
Tween GraphicColor(Graphic* target, Color to, float duration);
// How much of a filled image shows (0..1).
Tween FillAmount(Image* target, float to, float duration);

}  // namespace Orbel::UI::Tweens

/*
 * Builds tweens by handing Tween::Property a name, the target, the end value and a pair of lambdas
 * that read and write the property. Values travel as Vector4 whatever their real type, and unused
 * components stay zero. Only position and size offer snapping; rounding would leave an alpha or
 * fill between 0 and 1 with just its two ends.
 */
#include "engine/ui/InterfaceTweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Orbel::UI::Tweens {

namespace {

Vector4 V4(Vector2 v) {
    return {v.x, v.y, 0, 0};
}
Vector4 V4(Color c) {
    return {c.r, c.g, c.b, c.a};
}
Color ColorOf(Vector4 v) {
    return Color(v.x, v.y, v.z, v.w);
}

}  // namespace

Tween AnchoredPosition(RectTransform* r, Vector2 to, float duration, bool snapping) {
    // The lambdas hold a bare pointer, so they must not run after the element is gone; passing it
    // as the target ties the tween to it.
    return Tween::Property(
        "AnchoredPosition", r, V4(to), duration, snapping, [r] { return V4(r->anchoredPosition()); },
        [r](Vector4 v) { r->SetAnchoredPosition(Vector2(v.x, v.y)); });
}

Tween SizeDelta(RectTransform* r, Vector2 to, float duration, bool snapping) {
    return Tween::Property(
        "SizeDelta", r, V4(to), duration, snapping, [r] { return V4(r->sizeDelta()); },
        [r](Vector4 v) { r->SetSizeDelta(Vector2(v.x, v.y)); });
}

Tween Alpha(CanvasGroup* g, float to, float duration) {
    return Tween::Property(
        "Alpha", g, Vector4(to, 0, 0, 0), duration, false, [g] { return Vector4(g->alpha(), 0, 0, 0); },
        [g](Vector4 v) { g->SetAlpha(v.x); });
}

Tween Alpha(Image* image, float to, float duration) {
    return Tween::Property(
        "Alpha", image, Vector4(to, 0, 0, 0), duration, false, [image] { return Vector4(image->alpha(), 0, 0, 0); },
        [image](Vector4 v) { image->SetAlpha(v.x); });
}

Tween ImageColor(Image* image, Color to, float duration) {
    // Writes all four components, so an Alpha tween running on the same image would compete with
    // it for the alpha.
    return Tween::Property(
        "ImageColor", image, V4(to), duration, false, [image] { return V4(image->color()); },
        [image](Vector4 v) { image->SetColor(ColorOf(v)); });
}

Tween Alpha(Text* text, float to, float duration) {
    return Tween::Property(
        "Alpha", text, Vector4(to, 0, 0, 0), duration, false, [text] { return Vector4(text->alpha(), 0, 0, 0); },
        [text](Vector4 v) { text->SetAlpha(v.x); });
}

Tween GraphicColor(Graphic* graphic, Color to, float duration) {
    return Tween::Property(
        "GraphicColor", graphic, V4(to), duration, false, [graphic] { return V4(graphic->color()); },
        [graphic](Vector4 v) { graphic->SetColor(ColorOf(v)); });
}

Tween FillAmount(Image* image, float to, float duration) {
    // SetFillAmount clamps what is written: going from 0 to 1.5, the image is full once the value
    // reaches 1 and stays so for the rest.
    return Tween::Property(
        "FillAmount", image, Vector4(to, 0, 0, 0), duration, false,
        [image] { return Vector4(image->fillAmount(), 0, 0, 0); }, [image](Vector4 v) { image->SetFillAmount(v.x); });
}

}  // namespace Orbel::UI::Tweens

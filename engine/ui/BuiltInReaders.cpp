/*
 * Applies the authored fields of interface components to live component objects. Each reader takes
 * one component and a FieldReader and asks for fields by name. Public members are mostly handed
 * straight to the FieldReader, while values behind setters pass through a local and reach the
 * setter only when the read returns true. RegisterBuiltInReaders ties the readers to the component
 * names documents use, and registers the fields of Graphic and LayoutGroup separately so that
 * several components can share them.
 */
#include "engine/ui/BuiltInReaders.h"

#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

namespace Orbel::UI {

namespace {

// ReadEnum gets these names without enumerator values, so their order is what links them to the
// anchor enum. Text alignment and the layout groups' childAlignment both use the list, so a change
// here affects both.
const std::vector<const char*> kAnchorNames = {"upperLeft",  "upperCenter",  "upperRight",
                                               "middleLeft", "middleCenter", "middleRight",
                                               "lowerLeft",  "lowerCenter",  "lowerRight"};

// Reads each named field into its member, in the order given, with the field's default range.
template <typename T, typename... Rest>
void ReadEach(FieldReader& f, const char* field, T& out, Rest&&... rest) {
    // Takes one name and member pair off the front and recurses on the rest, so each pair may have
    // its own type, such as a colour followed by a float. The result of Read is dropped, which
    // suits only fields that need no setter or range check.
    f.Read(field, out);
    // A plain if would still instantiate the call for an empty tail, and no overload takes the
    // reader alone.
    if constexpr (sizeof...(rest) > 0) ReadEach(f, std::forward<Rest>(rest)...);
}

void ReadCanvas(Canvas& c, FieldReader& f) {
    int order = 0;
    if (f.Read("sortingOrder", order)) c.SetSortingOrder(order);
    f.Read("overrideSorting", c.overrideSorting);
    f.ReadEnum("renderMode", {"overlay", "camera"}, c.renderMode);
    f.ReadEnum("scaleMode", {"constantPixelSize", "scaleWithScreenSize"}, c.scaleMode);
    float factor = 1;
    // The factor goes through a local so that it can be checked before the canvas sees it: 0 or -1
    // is reported and the canvas keeps the scale factor it had.
    if (f.Read("scaleFactor", factor)) {
        if (factor <= 0)
            f.Error("scaleFactor", "expected a number above 0");
        else
            c.SetConstantScaleFactor(factor);
    }
    f.Read("referenceResolution", c.referenceResolution);
    f.ReadEnum("screenMatchMode", {"matchWidthOrHeight", "expand", "shrink"}, c.screenMatchMode);
    f.Read("matchWidthOrHeight", c.matchWidthOrHeight);
}

// The locals a and b serve several fields. Each setter depends on its own Read, so neither a
// default nor a value left by an earlier field reaches the group.
void ReadCanvasGroup(CanvasGroup& g, FieldReader& f) {
    float a = 1;
    bool b = true;
    if (f.Read("alpha", a)) g.SetAlpha(a);
    if (f.Read("interactable", b)) g.SetInteractable(b);
    if (f.Read("blocksRaycasts", b)) g.SetBlocksRaycasts(b);
    if (f.Read("ignoreParentGroups", b)) g.SetIgnoreParentGroups(b);
}

void ReadGraphic(Graphic& g, FieldReader& f) {
    // Starts from the graphic's present colour rather than a fixed default.
    Color c = g.color();
    if (f.Read("color", c)) g.SetColor(c);
    float alpha = 1;
    // Comes after the colour, so when a document gives both fields, alpha is the last one applied.
    if (f.Read("alpha", alpha)) g.SetAlpha(alpha);
    bool rt = g.raycastTarget();
    if (f.Read("raycastTarget", rt)) g.SetRaycastTarget(rt);
}

void ReadImage(Image& i, FieldReader& f) {
    std::string sprite;
    if (f.Read("sprite", sprite)) i.SetSprite(sprite);
    // The two enum locals, shape and fillMethod, start from the image's present values, and their
    // setters run only when the field was read.
    ShapeKind shape = i.shape();
    if (f.ReadEnum("shape", {"none", "roundedRect", "pill", "ring", "circle"}, shape)) i.SetShape(shape);
    float v = 0;
    if (f.Read("cornerRadius", v)) i.SetCornerRadius(v);
    if (f.Read("borderWidth", v)) i.SetBorderWidth(v);
    Color c;
    if (f.Read("borderColor", c)) i.SetBorderColor(c);
    bool b = false;
    if (f.Read("filled", b)) i.SetFilled(b);
    if (f.Read("fillAmount", v)) i.SetFillAmount(v);
    FillMethod m = i.fillMethod();
    if (f.ReadEnum("fillMethod", {"horizontal", "vertical", "radial360"}, m)) i.SetFillMethod(m);
    int origin = 0;
    if (f.Read("fillOrigin", origin)) i.SetFillOrigin(origin);
    if (f.Read("preserveAspect", b)) i.SetPreserveAspect(b);
}

void ReadTextStyle(Text& t, FieldReader& f) {
    std::string style;
    if (!f.Read("style", style)) return;
    // An unknown style name is reported and changes nothing on the text; ReadText still goes on to
    // the remaining fields.
    if (const TextStyle* s = Theme::Style(style)) {
        t.SetFont(s->font);
        t.SetFontSize(s->fontSize);
        t.SetColor(s->color);
        t.SetOutline(s->outlineColor, s->outlineWidth);
        t.SetShadow(s->shadowColor, s->shadowOffset);
    } else {
        f.Error("style", "expected a text style of the theme (assets/ui/theme.json)");
    }
}

void ReadTextEffects(Text& t, FieldReader& f) {
    Color oc = t.outlineColor();
    float ow = t.outlineWidth();
    bool outline = f.Read("outlineColor", oc);
    // Read stands on the left of the || so that it runs even when the colour was already found;
    // the other way round, short-circuiting would skip the width. SetOutline takes both values, so
    // a document giving only outlineWidth 2 keeps the present colour, which may come from the
    // style. The shadow pair below works the same way.
    outline = f.Read("outlineWidth", ow) || outline;
    if (outline) t.SetOutline(oc, ow);
    Color sc = t.shadowColor();
    Vector2 so = t.shadowOffset();
    bool shadow = f.Read("shadowColor", sc);
    shadow = f.Read("shadowOffset", so) || shadow;
    if (shadow) t.SetShadow(sc, so);
}

void ReadText(Text& t, FieldReader& f) {
    // The style first, so that the colour, font and effects authored beside it win over it.
    ReadTextStyle(t, f);
    // Runs the shared Graphic fields by hand at this point, because they have to follow the style,
    // which sets a colour of its own.
    ComponentReaders::ReadFields<Graphic>(t, f);
    std::string s;
    if (f.Read("text", s)) t.SetText(s);
    if (f.Read("font", s)) t.SetFont(s);
    float v = 0;
    if (f.Read("fontSize", v)) {
        // A size outside the range is reported and not applied, so the text keeps the size it had,
        // possibly the one its style just set.
        if (!TextStyle::FontSizes.Contains(v))
            f.Error("fontSize", "expected a size from 1 to 1000");
        else
            t.SetFontSize(v);
    }
    TextAnchor a = t.alignment();
    if (f.ReadEnum("alignment", kAnchorNames, a)) t.SetAlignment(a);
    bool b = true;
    // A boolean in the document picks between two enumerators: true wraps and false overflows. The
    // truncate field is mapped the same way for the vertical direction.
    if (f.Read("wrap", b)) t.SetHorizontalOverflow(b ? HorizontalWrap::Wrap : HorizontalWrap::Overflow);
    if (f.Read("truncate", b))
        t.SetVerticalOverflow(b ? VerticalOverflow::Truncate : VerticalOverflow::Overflow);
    if (f.Read("lineSpacing", v)) t.SetLineSpacing(v);
    float minSize = 10;
    // Read ahead of bestFit because SetBestFit takes both values. It has an effect only beside a
    // bestFit field, and is 10 when left out.
    f.Read("minFontSize", minSize);
    if (f.Read("bestFit", b)) t.SetBestFit(b, minSize);
    ReadTextEffects(t, f);
}

void ReadButton(Button& b, FieldReader& f) {
    bool v = true;
    if (f.Read("interactable", v)) b.SetInteractable(v);
    f.ReadEnum("transition", {"none", "colorTint", "spriteSwap"}, b.transition);
    Button* self = &b;
    // The callback holds a plain pointer to the button, so the button must still exist when the
    // reader runs it. If the referenced object has no Graphic, the target stays unset here and
    // Button::targetGraphic falls back to a graphic on the button's own object.
    f.Reference("targetGraphic", [self](GameObject* g) {
        if (auto* graphic = g->GetComponent<Graphic>()) self->SetTargetGraphic(graphic);
    });
    ReadEach(f, "normalColor", b.normalColor, "pressedColor", b.pressedColor, "disabledColor",
             b.disabledColor, "fadeDuration", b.fadeDuration, "pressedSprite", b.pressedSprite,
             "disabledSprite", b.disabledSprite);
}

void ReadLayoutGroup(LayoutGroup& g, FieldReader& f) {
    std::vector<float> pad;
    if (f.Read("padding", pad)) {
        // The four numbers are taken in the order left, right, top, bottom. A list of any other
        // length is reported and the present padding stays.
        if (pad.size() == 4)
            g.padding = {pad[0], pad[1], pad[2], pad[3]};
        else
            f.Error("padding", "expected [left, right, top, bottom]");
    }
    f.Read("spacing", g.spacing);
    f.ReadEnum("childAlignment", kAnchorNames, g.childAlignment);
    ReadEach(f, "childControlWidth", g.childControlWidth, "childControlHeight", g.childControlHeight,
             "childForceExpandWidth", g.childForceExpandWidth, "childForceExpandHeight",
             g.childForceExpandHeight, "reverseArrangement", g.reverseArrangement);
}

void ReadLayoutElement(LayoutElement& e, FieldReader& f) {
    ReadEach(f, "ignoreLayout", e.ignoreLayout, "preferredWidth", e.preferredWidth, "preferredHeight",
             e.preferredHeight, "flexibleWidth", e.flexibleWidth, "flexibleHeight", e.flexibleHeight);
}

void ReadScrollRect(ScrollRect& s, FieldReader& f) {
    f.ReferenceComponent("content", s.content);
    f.ReferenceComponent("viewport", s.viewport);
    ReadEach(f, "horizontal", s.horizontal, "vertical", s.vertical);
    f.ReadEnum("movementType", {"unrestricted", "elastic", "clamped"}, s.movementType);
    ReadEach(f, "elasticity", s.elasticity, "inertia", s.inertia, "decelerationRate", s.decelerationRate);
}

void ReadRecyclingList(RecyclingList& l, FieldReader& f) {
    ReadEach(f, "spacing", l.spacing, "paddingStart", l.paddingStart, "paddingEnd", l.paddingEnd);
}

}  // namespace

// The second template argument names a base whose fields are read as well: Image adds Graphic, and
// the two directional layout groups add LayoutGroup. Text is registered without Graphic because
// ReadText calls those fields itself, after the style. Types registered without a reader function
// have no fields of their own.
void RegisterBuiltInReaders() {
    using R = ComponentReaders;
    R::Register<Canvas>("Canvas", ReadCanvas);
    R::Register<CanvasGroup>("CanvasGroup", ReadCanvasGroup);
    R::Fields<Graphic>(ReadGraphic);
    R::Register<Image, Graphic>("Image", ReadImage);
    R::Register<Text>("Text", ReadText);
    R::Register<Button>("Button", ReadButton);
    R::Register<RectMask>("RectMask");
    R::Register<SafeArea>("SafeArea");
    R::Fields<LayoutGroup>(ReadLayoutGroup);
    R::Register<HorizontalLayoutGroup, LayoutGroup>("HorizontalLayoutGroup");
    R::Register<VerticalLayoutGroup, LayoutGroup>("VerticalLayoutGroup");
    R::Register<LayoutElement>("LayoutElement", ReadLayoutElement);
    R::Register<ScrollRect>("ScrollRect", ReadScrollRect);
    R::Register<RecyclingList>("RecyclingList", ReadRecyclingList);
}

}  // namespace Orbel::UI

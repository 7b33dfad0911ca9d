#include "engine/ui/PageLoader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

namespace Orbel::UI {

using nlohmann::json;

namespace {

const char* KindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

struct AnchorPreset {
    const char* name;
    Vector2 min, max;
};
const AnchorPreset kPresets[] = {
    {"stretch", {0, 0}, {1, 1}},
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"top", {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}},
    {"topLeft", {0, 1}, {0, 1}},
    {"topRight", {1, 1}, {1, 1}},
    {"bottomLeft", {0, 0}, {0, 0}},
    {"bottomRight", {1, 0}, {1, 0}},
    {"stretchTop", {0, 1}, {1, 1}},
    {"stretchBottom", {0, 0}, {1, 0}},
    {"stretchLeft", {0, 0}, {0, 1}},
    {"stretchRight", {1, 0}, {1, 1}},
    {"stretchMiddle", {0, 0.5f}, {1, 0.5f}},
    {"stretchCenter", {0.5f, 0}, {0.5f, 1}},
};

const std::vector<const char*> kAnchorNames = {"upperLeft",  "upperCenter",  "upperRight",
                                               "middleLeft", "middleCenter", "middleRight",
                                               "lowerLeft",  "lowerCenter",  "lowerRight"};

std::map<std::string, json>& DocumentCache() {
    static std::map<std::string, json> cache;
    return cache;
}

// Reads the fields every component shares, then its own.
template <typename T>
T* AddWith(GameObject& go, FieldReader& f, const std::function<void(T&, FieldReader&)>& read) {
    T* c = go.AddComponent<T>();
    read(*c, f);
    bool enabled = true;
    if (f.Read("enabled", enabled)) c->SetEnabled(enabled);
    return c;
}

void ReadGraphic(Graphic& g, FieldReader& f) {
    Color c = g.color();
    if (f.Read("color", c)) g.SetColor(c);
    float alpha = 1;
    if (f.Read("alpha", alpha)) g.SetAlpha(alpha);
    bool rt = g.raycastTarget();
    if (f.Read("raycastTarget", rt)) g.SetRaycastTarget(rt);
}

void RegisterBuiltIns(std::map<std::string, PageLoader::ComponentReader>& r) {
    r["Canvas"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<Canvas>(go, f, [](Canvas& c, FieldReader& f) {
            int order = 0;
            if (f.Read("sortingOrder", order)) c.SetSortingOrder(order);
            f.Read("overrideSorting", c.overrideSorting);
            f.ReadEnum("renderMode", {"overlay", "camera"}, c.renderMode);
            f.ReadEnum("scaleMode", {"constantPixelSize", "scaleWithScreenSize"}, c.scaleMode);
            float factor = 1;
            if (f.Read("scaleFactor", factor)) {
                if (factor <= 0)
                    f.Error("scaleFactor", "expected a number above 0");
                else
                    c.SetConstantScaleFactor(factor);
            }
            f.Read("referenceResolution", c.referenceResolution);
            f.ReadEnum("screenMatchMode", {"matchWidthOrHeight", "expand", "shrink"}, c.screenMatchMode);
            f.Read("matchWidthOrHeight", c.matchWidthOrHeight);
        });
    };
    r["CanvasGroup"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<CanvasGroup>(go, f, [](CanvasGroup& g, FieldReader& f) {
            float a = 1;
            bool b = true;
            if (f.Read("alpha", a)) g.SetAlpha(a);
            if (f.Read("interactable", b)) g.SetInteractable(b);
            if (f.Read("blocksRaycasts", b)) g.SetBlocksRaycasts(b);
            if (f.Read("ignoreParentGroups", b)) g.SetIgnoreParentGroups(b);
        });
    };
    r["Image"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<Image>(go, f, [](Image& i, FieldReader& f) {
            ReadGraphic(i, f);
            std::string sprite;
            if (f.Read("sprite", sprite)) i.SetSprite(sprite);
            ShapeKind shape = i.shape();
            if (f.ReadEnum("shape", {"none", "roundedRect", "pill", "ring", "circle"}, shape))
                i.SetShape(shape);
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
        });
    };
    r["Text"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<Text>(go, f, [](Text& t, FieldReader& f) {
            std::string style;
            if (f.Read("style", style)) {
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
            ReadGraphic(t, f);
            std::string s;
            if (f.Read("text", s)) t.SetText(s);
            if (f.Read("font", s)) t.SetFont(s);
            float v = 0;
            if (f.Read("fontSize", v)) {
                if (v < 1)
                    f.Error("fontSize", "expected a size of 1 or more");
                else
                    t.SetFontSize(v);
            }
            TextAnchor a = t.alignment();
            if (f.ReadEnum("alignment", kAnchorNames, a)) t.SetAlignment(a);
            bool b = true;
            if (f.Read("wrap", b))
                t.SetHorizontalOverflow(b ? HorizontalWrap::Wrap : HorizontalWrap::Overflow);
            if (f.Read("truncate", b))
                t.SetVerticalOverflow(b ? VerticalOverflow::Truncate : VerticalOverflow::Overflow);
            if (f.Read("lineSpacing", v)) t.SetLineSpacing(v);
            float minSize = 10;
            f.Read("minFontSize", minSize);
            if (f.Read("bestFit", b)) t.SetBestFit(b, minSize);
            Color oc = t.outlineColor();
            float ow = t.outlineWidth();
            bool outline = f.Read("outlineColor", oc);
            outline = f.Read("outlineWidth", ow) || outline;
            if (outline) t.SetOutline(oc, ow);
            Color sc = t.shadowColor();
            Vector2 so = t.shadowOffset();
            bool shadow = f.Read("shadowColor", sc);
            shadow = f.Read("shadowOffset", so) || shadow;
            if (shadow) t.SetShadow(sc, so);
        });
    };
    r["Button"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<Button>(go, f, [](Button& b, FieldReader& f) {
            bool v = true;
            if (f.Read("interactable", v)) b.SetInteractable(v);
            f.ReadEnum("transition", {"none", "colorTint", "spriteSwap"}, b.transition);
            Button* self = &b;
            f.Reference("targetGraphic", [self](GameObject* g) {
                if (auto* graphic = g->GetComponent<Graphic>()) self->SetTargetGraphic(graphic);
            });
            f.Read("normalColor", b.normalColor);
            f.Read("pressedColor", b.pressedColor);
            f.Read("disabledColor", b.disabledColor);
            f.Read("fadeDuration", b.fadeDuration);
            f.Read("pressedSprite", b.pressedSprite);
            f.Read("disabledSprite", b.disabledSprite);
        });
    };
    r["RectMask"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<RectMask>(go, f, [](RectMask&, FieldReader&) {});
    };
    r["SafeArea"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<SafeArea>(go, f, [](SafeArea&, FieldReader&) {});
    };
    auto group = [](LayoutGroup& g, FieldReader& f) {
        std::vector<float> pad;
        if (f.Read("padding", pad)) {
            if (pad.size() == 4)
                g.padding = {pad[0], pad[1], pad[2], pad[3]};
            else
                f.Error("padding", "expected [left, right, top, bottom]");
        }
        f.Read("spacing", g.spacing);
        f.ReadEnum("childAlignment", kAnchorNames, g.childAlignment);
        f.Read("childControlWidth", g.childControlWidth);
        f.Read("childControlHeight", g.childControlHeight);
        f.Read("childForceExpandWidth", g.childForceExpandWidth);
        f.Read("childForceExpandHeight", g.childForceExpandHeight);
        f.Read("reverseArrangement", g.reverseArrangement);
    };
    r["HorizontalLayoutGroup"] = [group](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<HorizontalLayoutGroup>(
            go, f, [group](HorizontalLayoutGroup& g, FieldReader& f) { group(g, f); });
    };
    r["VerticalLayoutGroup"] = [group](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<VerticalLayoutGroup>(go, f,
                                            [group](VerticalLayoutGroup& g, FieldReader& f) { group(g, f); });
    };
    r["LayoutElement"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<LayoutElement>(go, f, [](LayoutElement& e, FieldReader& f) {
            f.Read("ignoreLayout", e.ignoreLayout);
            f.Read("preferredWidth", e.preferredWidth);
            f.Read("preferredHeight", e.preferredHeight);
            f.Read("flexibleWidth", e.flexibleWidth);
            f.Read("flexibleHeight", e.flexibleHeight);
        });
    };
    r["ScrollRect"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<ScrollRect>(go, f, [](ScrollRect& s, FieldReader& f) {
            f.ReferenceComponent("content", s.content);
            f.ReferenceComponent("viewport", s.viewport);
            f.Read("horizontal", s.horizontal);
            f.Read("vertical", s.vertical);
            f.ReadEnum("movementType", {"unrestricted", "elastic", "clamped"}, s.movementType);
            f.Read("elasticity", s.elasticity);
            f.Read("inertia", s.inertia);
            f.Read("decelerationRate", s.decelerationRate);
        });
    };
    r["RecyclingList"] = [](GameObject& go, FieldReader& f) -> Component* {
        return AddWith<RecyclingList>(go, f, [](RecyclingList& l, FieldReader& f) {
            f.Read("spacing", l.spacing);
            f.Read("paddingStart", l.paddingStart);
            f.Read("paddingEnd", l.paddingEnd);
        });
    };
}

}  // namespace

// ---------------------------------------------------------------- FieldReader

FieldReader::FieldReader(PageBuild& build, const json& fields, std::string path)
    : _build(build), _fields(fields), _path(std::move(path)) {}

std::string FieldReader::FieldPath(const std::string& field) const {
    return _path + "." + field;
}

void FieldReader::Error(const std::string& field, const std::string& expectation) {
    _build.Problem(FieldPath(field), expectation);
}

void FieldReader::MarkRead(const char* field) {
    if (std::find(_read.begin(), _read.end(), field) == _read.end()) _read.emplace_back(field);
}

const json* FieldReader::Field(const char* field) {
    MarkRead(field);
    if (!_fields.is_object()) return nullptr;
    auto it = _fields.find(field);
    return it == _fields.end() ? nullptr : &*it;
}

bool FieldReader::Has(const char* field) {
    return Field(field) != nullptr;
}

std::vector<std::string> FieldReader::UnreadFields() const {
    std::vector<std::string> out;
    if (!_fields.is_object()) return out;
    for (auto& [name, value] : _fields.items())
        if (name != "type" && std::find(_read.begin(), _read.end(), name) == _read.end()) out.push_back(name);
    return out;
}

const std::string& FieldReader::SourceFile() const {
    return _build.source();
}

void FieldReader::ReportFailure(const Json::Failure& f) {
    _build._errors.push_back(f.Message());
}

bool FieldReader::Read(const char* field, bool& out) {
    return Try(field, [&](const Json::Value& v) { out = v.Bool(); });
}

bool FieldReader::Read(const char* field, int& out) {
    return Try(field, [&](const Json::Value& v) { out = v.Int(-1000000, 1000000); });
}

bool FieldReader::Read(const char* field, float& out, Range range) {
    return Try(field, [&](const Json::Value& v) { out = v.Float(range); });
}

bool FieldReader::Read(const char* field, std::string& out) {
    return Try(field, [&](const Json::Value& v) { out = v.String(); });
}

bool FieldReader::Read(const char* field, Vector2& out, Range range) {
    return Try(field, [&](const Json::Value& v) { out = v.Vec2(range); });
}

bool FieldReader::Read(const char* field, Vector3& out, Range range) {
    return Try(field, [&](const Json::Value& v) { out = v.Vec3(range); });
}

bool FieldReader::Read(const char* field, Color& out) {
    return Try(field, [&](const Json::Value& v) {
        Color c;
        if (v.IsString() && Theme::ParseColor(v.Raw().get<std::string>(), c))
            out = c;
        else if (v.IsArray())
            out = v.Color();
        else
            v.Fail(
                "must be a colour: \"#RRGGBB\", \"#RRGGBBAA\", a palette colour of the theme or [r, g, b, "
                "a], "
                "not " +
                Json::Quote(v.Raw()));
    });
}

bool FieldReader::Read(const char* field, std::vector<std::string>& out) {
    return Try(field, [&](const Json::Value& v) {
        std::vector<std::string> list;
        for (const Json::Value& item : v.List(4096)) list.push_back(item.String());
        out = std::move(list);
    });
}

bool FieldReader::Read(const char* field, std::vector<float>& out) {
    return Try(field, [&](const Json::Value& v) {
        std::vector<float> list;
        for (const Json::Value& item : v.List(4096)) list.push_back(item.Float(InterfaceNumber));
        out = std::move(list);
    });
}

bool FieldReader::ReadChoice(const char* field, const std::vector<const char*>& names, int& out) {
    return Try(field, [&](const Json::Value& v) {
        if (v.IsString()) {
            std::string s = v.Raw().get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (s == names[i]) {
                    out = static_cast<int>(i);
                    return;
                }
        }
        std::string list;
        for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + std::string(names[i]);
        v.Fail("must be one of " + list + ", not " + Json::Quote(v.Raw()));
    });
}

void FieldReader::Reference(const char* field, std::function<void(GameObject*)> bind) {
    const json* j = Field(field);
    if (!j || j->is_null()) return;
    if (!j->is_string()) {
        Error(field, "expected the path of an object of this document, like \"Panel/Close\"");
        return;
    }
    PageBuild* build = &_build;
    std::string path = j->get<std::string>(), where = FieldPath(field);
    build->_deferred.push_back([build, path, where, bind = std::move(bind)] {
        GameObject* go = build->Find(path);
        if (!go)
            build->Problem(where, "no object \"" + path + "\" in this document");
        else
            bind(go);
    });
}

void FieldReader::References(const char* field, std::function<void(std::vector<GameObject*>)> bind) {
    const json* j = Field(field);
    if (!j || j->is_null()) return;
    bool ok = j->is_array();
    if (ok)
        for (auto& v : *j) ok = ok && v.is_string();
    if (!ok) {
        Error(field, "expected an array of object paths of this document");
        return;
    }
    PageBuild* build = &_build;
    std::vector<std::string> paths;
    for (auto& v : *j) paths.push_back(v.get<std::string>());
    std::string where = FieldPath(field);
    build->_deferred.push_back([build, paths, where, bind = std::move(bind)] {
        std::vector<GameObject*> found;
        bool ok = true;
        for (auto& p : paths) {
            GameObject* go = build->Find(p);
            if (!go) {
                build->Problem(where, "no object \"" + p + "\" in this document");
                ok = false;
            } else {
                found.push_back(go);
            }
        }
        if (ok) bind(std::move(found));
    });
}

// ---------------------------------------------------------------- PageBuild

void PageBuild::Problem(const std::string& where, const std::string& expectation) {
    std::string text = _source + ": " + where + ": " + expectation;
    if (_expansion->problems.insert(text).second) _errors.push_back(std::move(text));
}

std::string PageBuild::TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string s = status == 0 && name ? name.get() : type.name();
    if (auto colon = s.rfind("::"); colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

GameObject* PageBuild::Find(std::string_view path) const {
    GameObject* at = _root;
    size_t start = 0;
    while (at && start < path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        Transform* next = at->transform()->Find(part);
        at = next ? next->gameObject() : nullptr;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return at;
}

// ---------------------------------------------------------------- PageLoader

std::map<std::string, PageLoader::ComponentReader>& PageLoader::Registry() {
    static std::map<std::string, ComponentReader> registry = [] {
        std::map<std::string, ComponentReader> r;
        RegisterBuiltIns(r);
        return r;
    }();
    return registry;
}

void PageLoader::RegisterComponent(const std::string& type, ComponentReader reader) {
    Registry()[type] = std::move(reader);
}

bool PageLoader::IsRegistered(const std::string& type) {
    return Registry().count(type) != 0;
}

namespace {

void ReadRect(RectTransform& r, FieldReader& f) {
    std::string preset;
    if (f.Read("anchor", preset)) {
        bool found = false;
        for (auto& p : kPresets)
            if (preset == p.name) {
                r.SetAnchors(p.min, p.max);
                found = true;
            }
        if (!found) {
            std::string names;
            for (auto& p : kPresets) names += (names.empty() ? "\"" : ", \"") + std::string(p.name) + "\"";
            f.Error("anchor", "expected one of " + names);
        }
    }
    Vector2 v;
    if (f.Read("anchorMin", v)) r.SetAnchorMin(v);
    if (f.Read("anchorMax", v)) r.SetAnchorMax(v);
    if (f.Read("pivot", v)) r.SetPivot(v);
    if (f.Read("anchoredPosition", v)) r.SetAnchoredPosition(v);
    if (f.Read("sizeDelta", v)) r.SetSizeDelta(v);
    if (f.Has("scale")) {
        float uniform = 1;
        const json& s = f.fields()["scale"];
        if (s.is_number() && f.Read("scale", uniform))
            r.SetLocalScale({uniform, uniform});
        else if (f.Read("scale", v))
            r.SetLocalScale(v);
    }
    float degrees = 0;
    if (f.Read("rotation", degrees)) r.SetLocalRotation(degrees);
}

void ReportUnread(FieldReader& f, PageBuild& build) {
    for (auto& name : f.UnreadFields()) build.Problem(f.FieldPath(name), "unknown field");
}

}  // namespace

GameObject* PageLoader::BuildNode(PageBuild& build, const json& node, const std::string& path,
                                  Transform* parent) {
    if (!node.is_object()) {
        build.Problem(path,
                      std::string("expected an object (a node with name, rect, components, children), not ") +
                          KindOf(node));
        return nullptr;
    }
    PageBuild::Expansion& expansion = *build._expansion;
    if (++expansion.nodes > MaxPageNodes) {
        if (!expansion.overflowed)
            build.Problem(path, "the page grows beyond " + std::to_string(MaxPageNodes) +
                                    " objects with its includes (documents including each other?)");
        expansion.overflowed = true;
        return nullptr;
    }
    FieldReader nodeFields(build, node, path);
    std::string name = "Object";
    nodeFields.Read("name", name);
    GameObject* go = nullptr;
    bool active = true;

    std::string include;
    if (nodeFields.Read("include", include)) {
        if (!Resources::IsPlainPath(include)) {
            nodeFields.Error("include", "expected the plain name of a document of assets/ui");
        } else if (const std::string file = Resources::PathOf("ui/" + include);
                   std::find(build._includedFrom.begin(), build._includedFrom.end(), file) !=
                       build._includedFrom.end() ||
                   file == build._source) {
            std::string chain;
            for (const std::string& f : build._includedFrom) chain += Json::SafeText(f, 300) + " → ";
            nodeFields.Error("include", "documents include each other in a cycle: " + chain +
                                            Json::SafeText(build._source, 300) + " → " + Json::SafeText(file, 300));
        } else if (build._includeDepth >= MaxIncludeDepth) {
            nodeFields.Error("include", "documents include each other more than " +
                                            std::to_string(MaxIncludeDepth) + " deep");
        } else {
            std::string asset = "ui/" + include;
            auto cached = expansion.documents.find(file);
            if (cached == expansion.documents.end()) {
                std::string error;
                cached = expansion.documents.emplace(file, Resources::TryLoad(asset, error)).first;
                expansion.documentErrors[file] = error;
            }
            const std::optional<json>& doc = cached->second;
            if (!doc) {
                nodeFields.Error("include", expansion.documentErrors[file]);
            } else {
                PageBuild sub(build._scene, file);
                sub._includeDepth = build._includeDepth + 1;
                sub._expansion = build._expansion;
                sub._includedFrom = build._includedFrom;
                sub._includedFrom.push_back(build._source);
                const auto docName = doc->is_object() ? doc->find("name") : doc->end();
                sub._root = BuildNode(sub, *doc,
                                      docName != doc->end() && docName->is_string() ? docName->get<std::string>()
                                                                                    : include,
                                      parent);
                for (auto& d : sub._deferred) d();
                for (auto& e : sub._errors) build._errors.push_back(e);
                go = sub._root;
                active = sub._rootActive;
                if (go && nodeFields.Has("name")) go->SetName(name);
            }
        }
        if (!go) return nullptr;
    } else {
        go = build._scene.CreateGameObject(name, parent);
        go->AddComponent<RectTransform>();
    }
    if (!build._root) {
        build._root = go;
        // Nothing of the document wakes up before all of it is there and checked.
        go->SetActive(false);
    }

    auto* rect = go->GetComponent<RectTransform>();
    if (const json* r = node.contains("rect") ? &node["rect"] : nullptr) {
        nodeFields.MarkRead("rect");
        if (!r->is_object()) {
            nodeFields.Error("rect",
                             "expected an object (anchor, anchorMin, anchorMax, pivot, anchoredPosition, "
                             "sizeDelta, scale, rotation)");
        } else {
            FieldReader rf(build, *r, path + ".rect");
            ReadRect(*rect, rf);
            ReportUnread(rf, build);
        }
    }
    nodeFields.Read("active", active);
    if (go == build._root)
        build._rootActive = active;
    else
        go->SetActive(active);

    if (const json* comps = node.contains("components") ? &node["components"] : nullptr) {
        nodeFields.MarkRead("components");
        if (!comps->is_array()) {
            nodeFields.Error("components",
                             "expected an array of components, each {\"type\": ..., fields...}");
        } else {
            for (size_t i = 0; i < comps->size(); ++i) {
                const json& c = (*comps)[i];
                std::string where = path + ".components[" + std::to_string(i) + "]";
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    build.Problem(where, "expected {\"type\": \"ComponentName\", fields...}");
                    continue;
                }
                std::string type = c["type"].get<std::string>();
                auto& registry = Registry();
                auto it = registry.find(type);
                if (it == registry.end()) {
                    build.Problem(where + ".type", "unknown component type \"" + type + "\"");
                    continue;
                }
                FieldReader cf(build, c, path + "." + type);
                it->second(*go, cf);
                ReportUnread(cf, build);
            }
        }
    }
    if (const json* kids = node.contains("children") ? &node["children"] : nullptr) {
        nodeFields.MarkRead("children");
        if (!kids->is_array()) {
            nodeFields.Error("children", "expected an array of nodes");
        } else {
            for (size_t i = 0; i < kids->size(); ++i) {
                const json& k = (*kids)[i];
                std::string childName = k.is_object() && k.contains("name") && k["name"].is_string()
                                            ? k["name"].get<std::string>()
                                            : "children[" + std::to_string(i) + "]";
                BuildNode(build, k, path + "/" + childName, go->transform());
            }
        }
    }
    nodeFields.MarkRead("$schema");
    ReportUnread(nodeFields, build);
    return go;
}

GameObject* PageLoader::Build(Scene& scene, const json& doc, const std::string& source, Transform* parent,
                              std::vector<std::string>& errors) {
    PageBuild build(scene, source);
    GameObject* root = scene.Build([&]() -> GameObject* {
        std::string rootName = doc.is_object() && doc.contains("name") && doc["name"].is_string()
                                   ? doc["name"].get<std::string>()
                                   : "(document)";
        BuildNode(build, doc, rootName, parent);
        for (size_t i = 0; i < build._deferred.size(); ++i) build._deferred[i]();
        if (build._root && build._errors.empty()) build._root->SetActive(build._rootActive);
        return build._root;
    });
    for (auto& e : build._errors) errors.push_back(e);
    if (!build._errors.empty()) {
        if (root) scene.Destroy(root);
        return nullptr;
    }
    return root;
}

GameObject* PageLoader::Load(Scene& scene, std::string_view name, Transform* parent,
                             std::vector<std::string>* errors) {
    std::vector<std::string> local;
    std::vector<std::string>& out = errors ? *errors : local;
    const size_t before = out.size();
    std::string asset = "ui/" + std::string(name);
    auto& cache = DocumentCache();
    auto it = Resources::IsPlainPath(asset) ? cache.find(Resources::PathOf(asset)) : cache.end();
    if (it == cache.end()) {
        std::string error;
        auto doc = Resources::TryLoad(asset, error);
        if (!doc) {
            out.push_back(error);
            Log::Error("{0}", error);
            return nullptr;
        }
        it = cache.emplace(Resources::PathOf(asset), std::move(*doc)).first;
    }
    GameObject* root = Build(scene, it->second, Resources::PathOf(asset), parent, out);
    for (size_t i = before; i < out.size(); ++i) Log::Error("{0}", out[i]);
    return root;
}

Template PageLoader::MakeTemplate(const std::string& name) {
    return Template{name, [name](Scene& scene, Transform* parent) { return Load(scene, name, parent); }};
}

bool PageLoader::Validate(const json& doc, const std::string& source, std::vector<std::string>& errors) {
    Scene scratch;
    size_t before = errors.size();
    Build(scratch, doc, source, nullptr, errors);
    return errors.size() == before;
}

}  // namespace Orbel::UI

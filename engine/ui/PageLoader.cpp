/*
 * Turns JSON documents of assets/ui into trees of interface objects. Load takes a document from a
 * cache shared between threads and passes it to Build; BuildNode then walks the nodes, and the
 * reader registered for each component type takes its fields through a FieldReader. Mistakes are
 * gathered in the PageBuild instead of stopping at the first, and a page with any mistake is
 * destroyed. References between objects wait until the tree stands, and the root stays inactive
 * until they are bound. An included document gets its own PageBuild but shares one expansion,
 * which holds the object count, the documents read and the problems reported.
 */
#include "engine/ui/PageLoader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/BuiltInReaders.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"

namespace Orbel::UI {

using nlohmann::json;

namespace {

// Worded to finish BuildNode's "expected an object ..., not", hence the articles. The default case
// takes integer, unsigned and floating values together as "a number".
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

// The two anchor corners as fractions of the parent, y pointing up. Equal corners pin the element
// to a point; where they differ it stretches: "stretchTop" runs from (0, 1) to (1, 1), the full
// width along the top edge.
struct AnchorPreset {
    const char* name;
    Vector2 min, max;
};
// ReadRect matches these names exactly and lists them in this order when none fits, so a new
// preset needs only a row here.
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

// Documents by resolved path, kept for the life of the program. The map has no lock of its own:
// Load holds its mutex around every use.
std::map<std::string, std::shared_ptr<const json>>& DocumentCache() {
    static std::map<std::string, std::shared_ptr<const json>> cache;
    return cache;
}

}  // namespace

// ---------------------------------------------------------------- FieldReader

FieldReader::FieldReader(PageBuild& build, const json& fields, std::string path)
    : _build(build), _fields(fields), _path(std::move(path)) {}

// Path "Panel/Title.Text" with field "text" gives "Panel/Title.Text.text", the same form as the
// keys of an include's "set".
std::string FieldReader::FieldPath(const std::string& field) const {
    return _path + "." + field;
}

void FieldReader::Error(const std::string& field, const std::string& expectation) {
    _build.Problem(FieldPath(field), expectation);
}

// Keeps a name once however often it is asked for. BuildNode calls this directly for fields it
// takes from the raw JSON, such as "rect" and "children", which ReportUnread would otherwise call
// unknown.
void FieldReader::MarkRead(const char* field) {
    if (std::find(_read.begin(), _read.end(), field) == _read.end()) _read.emplace_back(field);
}

// Asking is what makes a field known, so it is marked even when the document lacks it. An explicit
// null comes back as a pointer to a null value, not as nullptr. The pointer leads into the
// document and is good only while that lives.
const json* FieldReader::Field(const char* field) {
    MarkRead(field);
    if (!_fields.is_object()) return nullptr;
    auto it = _fields.find(field);
    return it == _fields.end() ? nullptr : &*it;
}

bool FieldReader::Has(const char* field) {
    return Field(field) != nullptr;
}

// "type" is left out because BuildNode takes it from the raw JSON to choose the reader, before
// that reader's FieldReader exists.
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

// Adds the message as it stands, without the source prefix and the check for repeats that Problem
// applies.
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

// A string is tried as a colour first, then an array as components. Parsing goes into a local, so
// a string that is no colour leaves `out` as it was and ends in the message below, as do numbers
// and objects.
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
        // Collected aside and moved over after the last item, so the new list replaces the old
        // contents as a whole and is never appended to them.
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

// Gives the index of the matching name, so the order of `names` decides the result: with {"Row",
// "Column"}, "Column" gives 1. The match is exact, case included. A value that is not a string
// falls through to the same message as an unknown name.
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

// Binding waits in the deferred list because the path may name an object that comes later in the
// document. An absent or null field is allowed and `bind` is then not called; a path that leads
// nowhere is reported and not bound either.
void FieldReader::Reference(const char* field, std::function<void(GameObject*)> bind) {
    const json* j = Field(field);
    if (!j || j->is_null()) return;
    if (!j->is_string()) {
        Error(field, "expected the path of an object of this document, like \"Panel/Close\"");
        return;
    }
    // The FieldReader is gone by the time the deferred call runs, so the path and the message's
    // place are copied. Only the PageBuild is held by pointer; Build and ExpandInclude run the
    // list before theirs goes out of scope.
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

// The list form of Reference, all or nothing: every missing path gets its own problem, and `bind`
// runs only when none is missing, with the objects in the order written. An empty array does call
// `bind`, with an empty list.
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
    // The set is shared with the included documents, so a mistake in a document included ten times
    // is reported once. Dropping the repeats cannot make a page pass, since the first report stays
    // among the errors.
    if (_expansion->problems.insert(text).second) _errors.push_back(std::move(text));
}

// The short class name: "Orbel::UI::Image" becomes "Image". When demangling fails, the raw type
// name goes through the same cut.
std::string PageBuild::TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with std::free.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string s = status == 0 && name ? name.get() : type.name();
    if (auto colon = s.rfind("::"); colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

// Walks down from the document's root, whose own name is not part of the path: "Panel/Close" looks
// up "Panel" from the root, then "Close" from there. An empty path gives the root itself, and a
// part that is not found gives none.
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
    static std::map<std::string, ComponentReader> registry;
    // The engine's own components, once, on first use (their registration comes back here); a
    // game building on another thread meanwhile waits for them.
    static std::once_flag builtIns;
    // Entering call_once again on the same flag from inside its own call would never return, so
    // the registering thread skips it. The flag is per thread so that other threads still see
    // false and wait.
    thread_local bool registering = false;
    if (!registering)
        std::call_once(builtIns, [] {
            registering = true;
            RegisterBuiltInReaders();
            registering = false;
        });
    return registry;
}

// A later registration replaces an earlier one of the same name. Registry() brings in the built-in
// readers first, so a game can put its own reader in place of one of them.
void PageLoader::RegisterComponent(const std::string& type, ComponentReader reader) {
    Registry()[type] = std::move(reader);
}

bool PageLoader::IsRegistered(const std::string& type) {
    return Registry().count(type) != 0;
}

namespace {

// Fields that are absent leave the rect as it is, which lets a node adjust only part of an
// included root's rect. The preset comes first so that the explicit corners can refine it:
// "stretchTop" with "anchorMin": [0, 0.8] gives (0, 0.8) to (1, 1), the top fifth of the parent.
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
    // Either one number for both axes (0.5 gives 0.5 by 0.5) or a pair. Has() must come first,
    // because operator[] on a const json needs the key to exist.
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

// Writes an include's "set" into its copy of the included document. Each key names an object of
// that document as its messages do, from its root's name, then what to set on it:
//     "Banner/Card/Title.Text.text": "Bombs"       a field of the object's first component of a type
//     "Banner/Card/Icon.rect.sizeDelta": [58, 58]   a field of its rect
//     "Banner/Hand.active": true                    whether it is active
// A component's "type" can be set too (a derived component in place of its base). The values are
// read and checked as the document's own fields are.
void ApplyOverrides(json& doc, const std::string& rootName, FieldReader& f) {
    const json& set = f.fields()["set"];
    if (!set.is_object()) {
        f.Error("set", "expected an object of \"Root/Path.Component.field\": value");
        return;
    }
    for (const auto& [key, value] : set.items()) {
        const std::string where = "set." + key;
        const size_t slash = key.rfind('/');
        // The search starts at the last slash, so names higher up may contain dots:
        // "v1.2/Title.Text.text" splits into "v1.2/Title" and "Text.text". The last object's name
        // cannot contain one.
        const size_t dot = key.find('.', slash == std::string::npos ? 0 : slash);
        if (dot == std::string::npos) {
            f.Error(where, "expected \"Root/Path.Component.field\", \"Root/Path.rect.field\" or \"Root/Path.active\"");
            continue;
        }
        const std::string objectPath = key.substr(0, dot), what = key.substr(dot + 1);
        // Down the document's children by name, from its root.
        json* node = &doc;
        size_t start = 0;
        bool found = true;
        // For "Banner/Card/Icon", the first turn compares "Banner" with the root's name, and the
        // next two step into the children "Card" and "Icon". It ends at the first part that is
        // missing or after the last slash. Among siblings of one name the first is taken.
        for (size_t i = 0; found; start = i + 1) {
            i = objectPath.find('/', start);
            const std::string part = objectPath.substr(start, i == std::string::npos ? std::string::npos : i - start);
            if (start == 0) {
                found = part == rootName;
            } else {
                json* next = nullptr;
                if (node->is_object() && node->contains("children") && (*node)["children"].is_array())
                    for (json& child : (*node)["children"])
                        if (child.is_object() && child.value("name", "") == part) {
                            next = &child;
                            break;
                        }
                found = next != nullptr;
                node = next ? next : node;
            }
            if (i == std::string::npos) break;
        }
        // `f` reads the node that holds the include, so these messages point at the key in the
        // including document, not at the included one.
        if (!found || !node->is_object()) {
            f.Error(where, "no object \"" + objectPath + "\" in the included document (its root is \"" + rootName + "\")");
            continue;
        }
        // The value is written unchecked here; BuildNode checks its type when it reads the changed
        // copy.
        if (what == "active") {
            (*node)["active"] = value;
            continue;
        }
        const size_t fieldDot = what.find('.');
        if (fieldDot == std::string::npos || fieldDot + 1 == what.size()) {
            f.Error(where, "expected a field after \"" + what + "\": \"" + what + ".field\"");
            continue;
        }
        const std::string owner = what.substr(0, fieldDot), field = what.substr(fieldDot + 1);
        if (owner == "rect") {
            // operator[] adds a null "rect" when the node has none, and the next line makes an
            // object of it to hold the field.
            json& rect = (*node)["rect"];
            if (!rect.is_object()) rect = json::object();
            rect[field] = value;
            continue;
        }
        // The type must match as written in the document; a base class name does not find a
        // derived component. A field the component's reader does not know is still caught, by
        // ReportUnread, once the copy is built.
        json* component = nullptr;
        if (node->contains("components") && (*node)["components"].is_array())
            for (json& c : (*node)["components"])
                if (c.is_object() && c.value("type", "") == owner) {
                    component = &c;
                    break;
                }
        if (!component) {
            f.Error(where, "the object \"" + objectPath + "\" has no " + owner + " component");
            continue;
        }
        (*component)[field] = value;
    }
}

// Has to run after the last read: whatever was not asked for by then counts as unknown. A reader
// that asks for a field only in some cases gets it reported in the others.
void ReportUnread(FieldReader& f, PageBuild& build) {
    for (auto& name : f.UnreadFields()) build.Problem(f.FieldPath(name), "unknown field");
}

}  // namespace

// Builds the document an "include" names in the node's place: once its bounds (depth, cycles)
// allow it, with the node's "set" overrides applied to it first. Its root, or none after
// reporting why; `active` receives the included root's own active flag.
GameObject* PageLoader::ExpandInclude(PageBuild& build, FieldReader& nodeFields, const std::string& include,
                                      Transform* parent, bool& active) {
    PageBuild::Expansion& expansion = *build._expansion;
    GameObject* go = nullptr;
    if (!Resources::IsPlainPath(include)) {
        nodeFields.Error("include", "expected the plain name of a document of assets/ui");
    } else if (const std::string file = Resources::PathOf("ui/" + include);
               std::find(build._includedFrom.begin(), build._includedFrom.end(), file) !=
                   build._includedFrom.end() ||
               file == build._source) {
        // Spells out the whole loop. When A includes B and B includes A, B is being built with A
        // in _includedFrom, and the message reads A → B → A.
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
            // A failed load is stored too, as a null document with its error beside it, so other
            // includes of the same file give the same message without reading it again.
            cached = expansion.documents.emplace(file, Resources::TryLoadShared(asset, error)).first;
            expansion.documentErrors[file] = error;
        }
        const std::shared_ptr<const json>& doc = cached->second;
        if (!doc) {
            nodeFields.Error("include", expansion.documentErrors[file]);
        } else {
            // A build of its own makes paths and references resolve within the included document,
            // and messages name its file. The shared expansion keeps the object limit counting
            // across the whole page.
            PageBuild sub(build._scene, file);
            sub._includeDepth = build._includeDepth + 1;
            sub._expansion = build._expansion;
            sub._includedFrom = build._includedFrom;
            sub._includedFrom.push_back(build._source);
            const auto docName = doc->is_object() ? doc->find("name") : doc->end();
            const std::string rootName =
                docName != doc->end() && docName->is_string() ? docName->get<std::string>() : include;
            // This use's own values go into a copy: the document stays as read for its other uses.
            const json* built = &*doc;
            // Declared outside the branch because `built` may point to it during the BuildNode
            // call below.
            json overridden;
            if (nodeFields.Has("set")) {
                overridden = *doc;
                ApplyOverrides(overridden, rootName, nodeFields);
                built = &overridden;
            }
            sub._root = BuildNode(sub, *built, rootName, parent);
            // The included document's references are bound now, against its own root, before those
            // of the including document.
            for (auto& d : sub._deferred) d();
            // Handing the errors up makes a mistake inside an include fail the whole page.
            for (auto& e : sub._errors) build._errors.push_back(e);
            go = sub._root;
            // The included root is still inactive here. Its flag goes back to BuildNode, where the
            // including node's own "active" can replace it before it is applied.
            active = sub._rootActive;
        }
    }
    return go;
}

// Makes one object, or expands an include in its place, then applies its rect, active flag,
// components and children in that order. `path` serves the messages only. It returns none when
// nothing could be made; the reason is recorded by then, so the recursion below ignores the
// result.
GameObject* PageLoader::BuildNode(PageBuild& build, const json& node, const std::string& path,
                                  Transform* parent) {
    if (!node.is_object()) {
        build.Problem(path,
                      std::string("expected an object (a node with name, rect, components, children), not ") +
                          KindOf(node));
        return nullptr;
    }
    PageBuild::Expansion& expansion = *build._expansion;
    // Limits the page's breadth, which the depth limit does not: ten levels of documents that each
    // include the next twice already make 2^10 = 1024 copies. An include counts twice, once for
    // its node and once for the included root. The flag keeps the message to one, as each further
    // node would report a different path.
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
        go = ExpandInclude(build, nodeFields, include, parent, active);
        // The included root keeps its own name unless this node gives one.
        if (go && nodeFields.Has("name")) go->SetName(name);
        // Leaving here skips the check for unread fields, so a failed include does not also
        // produce complaints about the rest of its node.
        if (!go) return nullptr;
    } else {
        go = build._scene.CreateGameObject(name, parent);
        go->AddComponent<RectTransform>();
    }
    // Parents are made before their children, so the first object to get here is the document's
    // root.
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
    // `active` may already hold the included root's flag; a value on this node wins. The root's
    // flag is only noted, and Build or the including node applies it later.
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
                // A malformed or unknown component is reported and skipped while the rest are
                // still read, so one load can show several mistakes.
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
                // With the type known, messages name the component by it ("Panel.Image.sprite")
                // rather than by its index.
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
                // Only for messages: an unnamed third child appears as "children[2]" in paths,
                // while its object is called "Object".
                std::string childName = k.is_object() && k.contains("name") && k["name"].is_string()
                                            ? k["name"].get<std::string>()
                                            : "children[" + std::to_string(i) + "]";
                BuildNode(build, k, path + "/" + childName, go->transform());
            }
        }
    }
    // Lets a document name its JSON schema for editors without that being reported as an unknown
    // field.
    nodeFields.MarkRead("$schema");
    ReportUnread(nodeFields, build);
    return go;
}

// Gives a complete page or none. New errors are added after those already in the list. `source`
// should be a path in the form of Resources::PathOf, as Load passes it, since ExpandInclude
// compares it with such paths to find cycles.
GameObject* PageLoader::Build(Scene& scene, const json& doc, const std::string& source, Transform* parent,
                              std::vector<std::string>& errors) {
    PageBuild build(scene, source);
    GameObject* root = scene.Build([&]() -> GameObject* {
        std::string rootName = doc.is_object() && doc.contains("name") && doc["name"].is_string()
                                   ? doc["name"].get<std::string>()
                                   : "(document)";
        BuildNode(build, doc, rootName, parent);
        for (size_t i = 0; i < build._deferred.size(); ++i) build._deferred[i]();
        // Comes after the references are bound, so components wake with their links in place. With
        // errors the root stays inactive until it is destroyed below.
        if (build._root && build._errors.empty()) build._root->SetActive(build._rootActive);
        return build._root;
    });
    for (auto& e : build._errors) errors.push_back(e);
    if (!build._errors.empty()) {
        // There is no root when the document itself is not an object.
        if (root) scene.Destroy(root);
        return nullptr;
    }
    return root;
}

// `name` is relative to assets/ui. Errors are logged whether or not the caller passes a list for
// them.
GameObject* PageLoader::Load(Scene& scene, std::string_view name, Transform* parent,
                             std::vector<std::string>* errors) {
    std::vector<std::string> local;
    std::vector<std::string>& out = errors ? *errors : local;
    // The caller's list may hold earlier entries, and only the new ones are logged: with 2 before
    // and 5 after, those at 2, 3 and 4.
    const size_t before = out.size();
    std::string asset = "ui/" + std::string(name);
    std::shared_ptr<const json> document;
    {
        // Documents are shared by the games of every thread; each builds from its own copy of
        // the pointer.
        static std::mutex cacheMutex;
        // Held while the file is read, so two threads asking for the same document load it once,
        // and released before the page is built.
        std::lock_guard lock(cacheMutex);
        auto& cache = DocumentCache();
        auto it = Resources::IsPlainPath(asset) ? cache.find(Resources::PathOf(asset)) : cache.end();
        if (it == cache.end()) {
            std::string error;
            // Only a document that loads enters this cache, so a failed one is tried again at the
            // next call.
            auto doc = Resources::TryLoadShared(asset, error);
            if (!doc) {
                out.push_back(error);
                Log::Error("{0}", error);
                return nullptr;
            }
            it = cache.emplace(Resources::PathOf(asset), std::move(doc)).first;
        }
        document = it->second;
    }
    GameObject* root = Build(scene, *document, Resources::PathOf(asset), parent, out);
    for (size_t i = before; i < out.size(); ++i) Log::Error("{0}", out[i]);
    return root;
}

// The name is captured by value, so the template does not depend on the caller's string. It passes
// no error list, so mistakes show up only in the log when it is used.
Template PageLoader::MakeTemplate(const std::string& name) {
    return Template{name, [name](Scene& scene, Transform* parent) { return Load(scene, name, parent); }};
}

// Runs the real build in a throwaway scene, so it applies the same checks, includes and references
// among them. The game's component types must be registered first or they are reported as unknown.
// The result compares counts because `errors` may not start empty.
bool PageLoader::Validate(const json& doc, const std::string& source, std::vector<std::string>& errors) {
    Scene scratch;
    size_t before = errors.size();
    Build(scratch, doc, source, nullptr, errors);
    return errors.size() == before;
}

}  // namespace Orbel::UI

#pragma once
// Pages and other interface templates as data: JSON documents in assets/ui/ describing an
// object tree with its components and their authored fields (see assets/schema/ui-page.schema.json).
//
//     {
//       "name": "WinPage",
//       "rect": {"anchor": "stretch"},
//       "components": [{"type": "Canvas", "sortingOrder": 3}, {"type": "CanvasGroup"}],
//       "children": [
//         {"name": "Title", "rect": {"anchor": "top", "anchoredPosition": [0, -200], "sizeDelta": [600, 90]},
//          "components": [{"type": "Text", "text": "Level cleared!", "style": "title"}]},
//         {"name": "Star1", "include": "Star"}
//       ]
//     }
//
// Every node becomes a game object with a RectTransform; "include" builds another document in
// its place (the node's own name, rect and active flag then override the included root's, and
// its "set" gives this use its own values: {"set": {"Star/Off.Image.color": "#c8c3d8"}}, a key
// naming an object of the included document as its messages do, then a component's field, a
// rect field or "active").
// Components are read by type name from one registry (ComponentReaders.h): the engine's
// interface components are built in; the game registers its own (pages, buttons with
// callbacks, cells) beside their classes, a derived component's reader being its base's plus
// its own fields. A field that names another object of the document holds its path from the
// document's root ("Panel/Close"); references are resolved once the whole tree exists.
//
// A bad document gives one error per problem, each naming the file, the field path and what
// was expected; nothing is built from it.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/JsonReader.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace Orbel {
class GameObject;
class Component;
class Transform;
}  // namespace Orbel

namespace Orbel::UI {

class PageBuild;

// Numbers of the interface: canvas units, seconds, factors. Wide, but finite and bounded, so a
// typo such as 1e30 is caught.
inline constexpr Range InterfaceNumber{-100000, 100000};

// Reads authored fields of one component with the shared JSON field reader (its checks and its
// messages), reporting every problem with its file and field path rather than stopping at the
// first, so a designer sees all of a document's problems at once. Every
// field a reader does not look at is reported as unknown once the reader is done, so a typo in
// a document never passes silently.
class FieldReader {
public:
    // Warning: keeps references to `build` and `fields`; both must outlive the reader (the
    // loader makes one per component and drops it before the build ends).
    FieldReader(PageBuild& build, const nlohmann::json& fields, std::string path);

    // The component's raw fields, and its path in the document (for messages).
    const nlohmann::json& fields() const { return _fields; }
    const std::string& path() const { return _path; }
    // Whether the field is present (it then counts as read).
    bool Has(const char* field);

    // Each reads an optional field into `out` (left as it is when absent); a present field of
    // the wrong kind is reported and `out` is left as it is. They return whether it was read.
    bool Read(const char* field, bool& out);
    bool Read(const char* field, int& out);
    bool Read(const char* field, float& out, Range range = InterfaceNumber);
    bool Read(const char* field, std::string& out);
    bool Read(const char* field, Vector2& out, Range range = InterfaceNumber);
    bool Read(const char* field, Vector3& out, Range range = InterfaceNumber);
    bool Read(const char* field, Color& out);  // "#RRGGBB[AA]", a palette name, or [r, g, b, a]
    bool Read(const char* field, std::vector<std::string>& out);
    bool Read(const char* field, std::vector<float>& out);
    // One of `names` (the index into names).
    bool ReadChoice(const char* field, const std::vector<const char*>& names, int& out);
    // ReadChoice into an enum whose values follow `names` in order.
    template <typename E>
    bool ReadEnum(const char* field, const std::vector<const char*>& names, E& out) {
        int i = static_cast<int>(out);
        if (!ReadChoice(field, names, i)) return false;
        out = static_cast<E>(i);
        return true;
    }

    // A reference to another object of the document (its path from the document's root),
    // resolved once the tree is built; `bind` is given the object (a missing path is reported
    // and `bind` is not run).
    // Warning: `bind` runs after this reader is gone; capture the component, never the reader.
    void Reference(const char* field, std::function<void(GameObject*)> bind);
    // A list of references.
    void References(const char* field, std::function<void(std::vector<GameObject*>)> bind);
    // A reference resolved to a component of the named object (reported when it has none).
    // Warning: `out` is written after the reader is gone, so it must be a field of the
    // component being built (or otherwise outlive the build).
    template <typename T>
    void ReferenceComponent(const char* field, T*& out);
    template <typename T>
    void ReferenceComponents(const char* field, std::vector<T*>& out);

    // Runs one typed read of the shared reader on `field`; its failure is reported, not thrown.
    template <typename Fn>
    bool Try(const char* field, Fn&& read) {
        const nlohmann::json* j = Field(field);
        if (!j) return false;
        try {
            read(Json::Value(*j, SourceFile(), FieldPath(field)));
            return true;
        } catch (const Json::Failure& f) {
            ReportFailure(f);
            return false;
        }
    }
    // The document's file, and how a shared reader's failure becomes one reported problem.
    const std::string& SourceFile() const;
    void ReportFailure(const Json::Failure& f);

    // Reports a problem with a field of this component.
    void Error(const std::string& field, const std::string& expectation);
    // "<component path>.<field>", as messages name it.
    std::string FieldPath(const std::string& field) const;
    // Fields present that no Read, Has or Reference looked at.
    std::vector<std::string> UnreadFields() const;
    // Counts a field as read without reading it (a reader that handles it by hand).
    void MarkRead(const char* field);

private:
    const nlohmann::json* Field(const char* field);
    PageBuild& _build;
    const nlohmann::json& _fields;
    std::string _path;
    std::vector<std::string> _read;
};

// One document being built; the loader owns it for the length of one Load or Build.
class PageBuild {
public:
    const std::string& source() const { return _source; }  // the file named in messages
    Scene& scene() { return _scene; }
    // The document's root object (none until it is made).
    GameObject* root() const { return _root; }
    // Problems so far; any at all and the whole build is thrown away.
    std::vector<std::string>& errors() { return _errors; }
    // The object at a path from the document's root ("" is the root itself).
    GameObject* Find(std::string_view path) const;
    // One problem, as "file: where: what was expected".
    void Problem(const std::string& where, const std::string& expectation);
    // A component type's short name, for messages.
    static std::string TypeName(const std::type_info& type);

private:
    friend class PageLoader;
    friend class FieldReader;
    PageBuild(Scene& scene, std::string source) : _scene(scene), _source(std::move(source)) {}
    Scene& _scene;
    std::string _source;
    GameObject* _root = nullptr;
    std::vector<std::string> _errors;
    std::vector<std::function<void()>> _deferred;
    int _includeDepth = 0;
    bool _rootActive = true;
    // What the whole page has grown to with its includes, shared by every document of it: its
    // nodes (bounded, so documents including each other with fan-out cannot explode) and the
    // documents read for it (each read once per page).
    struct Expansion {
        int nodes = 0;
        bool overflowed = false;
        std::map<std::string, std::shared_ptr<const nlohmann::json>> documents;
        std::map<std::string, std::string> documentErrors;
        // Problems given so far: a document included many times reports each of its own once.
        std::set<std::string> problems;
    };
    std::shared_ptr<Expansion> _expansion = std::make_shared<Expansion>();
    // The files of the documents that include this one, outermost first.
    std::vector<std::string> _includedFrom;
};

// Bounds of one page with everything it includes.
inline constexpr int MaxIncludeDepth = 8;
inline constexpr int MaxPageNodes = 10000;

class PageLoader {
public:
    // Adds the component `type` to `object` from its authored fields; returns it (or none when
    // the fields are unusable, after reporting why).
    using ComponentReader = std::function<Component*(GameObject& object, FieldReader& fields)>;
    // Makes `type` usable in documents (a second registration replaces the first). Components
    // register through ComponentReaders, which builds the reader from their fields by type.
    // Warning: whatever `reader` captures must outlive every later Load.
    static void RegisterComponent(const std::string& type, ComponentReader reader);
    static bool IsRegistered(const std::string& type);

    // Builds the document `name` (assets/ui/<name>.json) under `parent`. None when the file or
    // its contents are bad; every problem is logged (and put in `errors` when given).
    static GameObject* Load(Scene& scene, std::string_view name, Transform* parent = nullptr,
                            std::vector<std::string>* errors = nullptr);
    // Builds a parsed document (`source` names it in messages).
    static GameObject* Build(Scene& scene, const nlohmann::json& doc, const std::string& source,
                             Transform* parent, std::vector<std::string>& errors);
    // A template that builds the document (for pools and the recycling list).
    static Template MakeTemplate(const std::string& name);
    // Checks a document by building it in a scratch scene; the problems go to `errors`.
    static bool Validate(const nlohmann::json& doc, const std::string& source,
                         std::vector<std::string>& errors);

private:
    static GameObject* BuildNode(PageBuild& build, const nlohmann::json& node, const std::string& path,
                                 Transform* parent);
    static GameObject* ExpandInclude(PageBuild& build, FieldReader& nodeFields, const std::string& include,
                                     Transform* parent, bool& active);
    static std::map<std::string, ComponentReader>& Registry();
};

template <typename T>
void FieldReader::ReferenceComponent(const char* field, T*& out) {
    T** slot = &out;
    PageBuild* build = &_build;
    std::string where = FieldPath(field);
    Reference(field, [build, slot, where](GameObject* go) {
        *slot = go->template GetComponent<T>();
        if (!*slot) build->Problem(where, "expected an object with a " + PageBuild::TypeName(typeid(T)));
    });
}

template <typename T>
void FieldReader::ReferenceComponents(const char* field, std::vector<T*>& out) {
    std::vector<T*>* list = &out;
    PageBuild* build = &_build;
    std::string where = FieldPath(field);
    References(field, [build, list, where](std::vector<GameObject*> gos) {
        list->clear();
        for (GameObject* go : gos) {
            if (T* c = go->template GetComponent<T>())
                list->push_back(c);
            else
                build->Problem(where, "expected objects with a " + PageBuild::TypeName(typeid(T)));
        }
    });
}

}  // namespace Orbel::UI

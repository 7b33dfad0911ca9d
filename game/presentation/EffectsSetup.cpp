/*
 * Reads the authored effects file and builds the manager that plays from it. The work has two
 * stages: EffectsReader copies the JSON into a plain EffectsFile, noting each unusable field as a
 * problem, and only then are templates looked up and scene objects made. Build and Validate share
 * the first stage through ReadEffectsFile, so both report the same field problems; Validate stops
 * at checking names, while Build goes on to create objects. Within Build the order matters: the
 * template set exists first, the floating text's template is added to it, and the pool is warmed
 * last.
 */
#include "presentation/EffectsSetup.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/render/TrailRenderer.h"
#include "presentation/EffectPool.h"
#include "presentation/EffectTemplates.h"
#include "presentation/EffectsManager.h"
#include "presentation/MatchFeedbackText.h"
#include "presentation/ScreenAnchor.h"

using namespace Orbel;
using nlohmann::json;

namespace {

constexpr const char* ASSET_NAME = EffectsSetup::ASSET;

// How the label itself is drawn. These values go to the WorldText and not to MatchFeedbackText, so
// they travel separately; the defaults stand for whatever the file leaves out.
struct FeedbackLook {
    float height = 1.1f;
    Color color = Color::White();
    Color outline{0.17f, 0.14f, 0.34f, 0.78f};
};

// An effect of the scene itself: its file and where on the screen it stands.
struct SceneEffectEntry {
    std::string name;  // empty: none
    Vector2 point{0.5f};
};

// One card kind's settings with its effects still as names; Build turns the names into template
// pointers.
struct KindEntry {
    CardType type;
    std::vector<std::string> templates;
    Vector3 positionOffset{0};
    float localScale = 1;
};

// Effects.json as read, before anything is built: every problem is one line naming the file and
// the field, and the field is left out.
struct EffectsFile {
    std::string defaultMatchFX;
    std::vector<KindEntry> kinds;
    SceneEffectEntry endGameWinUIFX, endWinConfetti, endWinConfettiLoop;
    // Used purely as a carrier of values: it is never attached to an object. Its own member
    // defaults remain wherever the file gives no usable value.
    std::shared_ptr<MatchFeedbackText> text = std::make_shared<MatchFeedbackText>();
    FeedbackLook look;
    std::vector<std::pair<std::string, int>> prewarm;
    // Every effect name the file uses, with the field that names it.
    std::vector<std::pair<std::string, std::string>> names;
};

// A number the floating text's tweens take: big enough for any look, never infinite.
constexpr Range FeedbackNumber{-1000000, 1000000};
// Where a scene effect stands, in screen fractions (a little off the screen is allowed).
constexpr Range ScreenPoint{-10, 10};

// Keeps references to the path and to the problem list, so both must outlive the reader. Calls to
// Field may be nested: the innermost one catches the failure, which decides how much is lost with
// it, from a single number to a whole section.
class EffectsReader {
public:
    EffectsReader(const std::string& source, std::vector<std::string>& problems)
        : _source(source), _problems(problems) {}

    // Runs one field's read; a failure is told and the field left out.
    template <class Read>
    void Field(Read&& read) {
        // Only Json::Failure is taken as a problem of the file; any other exception passes through
        // to the caller.
        try {
            read();
        } catch (const Json::Failure& failure) {
            _problems.push_back(failure.Message());
        }
    }

    void Read(const json& doc, EffectsFile& out) {
        // An unknown key is reported here on its own, so the known ones beside it are still read
        // below.
        Field([&] {
            Json::Object root(doc, _source);
            root.AllowOnly({"defaultMatchFX", "cardTypeToPooledParticleSettings", "endGameWinUIFX",
                            "endWinConfetti", "endWinConfettiLoop", "matchFeedbackText", "prewarm"});
        });
        // The next root is made outside Field, where a Failure would not be caught, so a document
        // that is an array or a plain value has to stop here.
        if (!doc.is_object()) return;
        const Json::Object root(doc, _source);
        Field([&] {
            if (auto v = root.Get("defaultMatchFX")) out.defaultMatchFX = EffectName(*v, out);
        });
        // The outer Field guards the section as a whole and the inner one each kind: with three
        // kinds of which the second is bad, the first and third are still added.
        Field([&] {
            for (const auto& item : root.Section("cardTypeToPooledParticleSettings").Items())
                Field([&] { out.kinds.push_back(ReadKind(item.first, item.second, out)); });
        });
        ReadSceneEffect(root, "endGameWinUIFX", out.endGameWinUIFX, out);
        ReadSceneEffect(root, "endWinConfetti", out.endWinConfetti, out);
        ReadSceneEffect(root, "endWinConfettiLoop", out.endWinConfettiLoop, out);
        Field([&] { ReadFeedbackText(root.Section("matchFeedbackText"), out); });
        Field([&] {
            for (const auto& item : root.Section("prewarm").Items()) {
                // A pool warms at most as many effects as the board has cards, never a billion.
                Field([&] {
                    const auto& [name, count] = item;
                    // The count is read before either list is touched, so a bad amount drops the
                    // entry completely and its name is not checked either.
                    const int amount = count.Int(0, Ranges::MaxBoardCardCount);
                    // The floating text is built in code and has no effect file; listed among the
                    // names, it would make Validate report a missing one.
                    if (name != EffectsSetup::FEEDBACK_TEXT_TEMPLATE) out.names.emplace_back(name, count.Path());
                    out.prewarm.emplace_back(name, amount);
                });
            }
        });
    }

private:
    // Notes the name together with its field path, so Validate can later say which field asked for
    // a missing effect. Names are noted as they are read: if a kind fails at its second template,
    // its first is still checked.
    std::string EffectName(const Json::Value& v, EffectsFile& out) {
        std::string name = v.Name();
        out.names.emplace_back(name, v.Path());
        return name;
    }

    // A failure in the kind, its keys or its template list leaves this method and costs the whole
    // entry. The offset and the scale have their own Field, so a bad one merely keeps its default,
    // zero offset or scale 1.
    KindEntry ReadKind(const std::string& kind, const Json::Value& value, EffectsFile& out) {
        KindEntry entry;
        if (!TryParseCardType(kind, entry.type)) value.Fail("unknown card kind");
        const Json::Object o = value.AsObject();
        o.AllowOnly({"particleSystemTemplates", "positionOffset", "localScale"});
        for (const Json::Value& name : o.Require("particleSystemTemplates").List(16))
            entry.templates.push_back(EffectName(name, out));
        Field([&] { entry.positionOffset = o.Vec3("positionOffset", entry.positionOffset, Ranges::Position); });
        Field([&] { entry.localScale = o.Float("localScale", entry.localScale, Ranges::Scale); });
        return entry;
    }

    // Accepts a bare name or an object. "confetti" alone stands at the default point (0.5, 0.5);
    // with "screenPoint": [0.5, 0] it stands at (0.5, 0). An absent key leaves the name empty,
    // which SceneEffect takes as no effect.
    void ReadSceneEffect(const Json::Object& root, const char* key, SceneEffectEntry& entry, EffectsFile& out) {
        Field([&] {
            auto v = root.Get(key);
            if (!v) return;
            if (v->IsString()) {
                entry.name = EffectName(*v, out);
                return;
            }
            if (!v->IsObject()) v->Fail("must be an effect name or {\"effect\": name, \"screenPoint\": [x, y]}");
            const Json::Object o = v->AsObject();
            o.AllowOnly({"effect", "screenPoint"});
            entry.name = EffectName(o.Require("effect"), out);
            // Guarded separately, so a bad point keeps the effect and leaves it at the default
            // place.
            Field([&] { entry.point = o.Vec2("screenPoint", entry.point, ScreenPoint); });
        });
    }

    // Writes straight into the carrier's fields. Each helper hands the field's present value in as
    // the fallback and has its own Field, so one bad entry never costs its neighbours.
    void ReadFeedbackText(const Json::Object& o, EffectsFile& out) {
        MatchFeedbackText& text = *out.text;
        auto number = [&](const char* key, float& field) { Field([&] { field = o.Float(key, field, FeedbackNumber); }); };
        auto vec = [&](const char* key, Vector3& field) {
            Field([&] { field = o.Vec3(key, field, FeedbackNumber); });
        };
        auto color = [&](const char* key, Color& field) {
            Field([&] {
                // An absent colour is no problem and keeps the default; only a value that is there
                // and cannot be parsed fails.
                if (auto v = o.Get(key); v && !ParseEffectColor(v->Raw(), field))
                    v->Fail("must be a colour: \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] from 0 to 1");
            });
        };
        vec("screenCenterWorldPosition", text.screenCenterWorldPosition);
        vec("positionOffsetFromCard", text.positionOffsetFromCard);
        number("scaleMultiplierPerCard", text.scaleMultiplierPerCard);
        number("appearDuration", text.appearDuration);
        number("disappearDuration", text.disappearDuration);
        number("stayDuration", text.stayDuration);
        number("stayDurationMultiplier", text.stayDurationMultiplier);
        number("shakeStrengthMultiplierPerCard", text.shakeStrengthMultiplierPerCard);
        // Shakes per second of the label: a whole number a tween can take.
        Field([&] { text.shakeVibrato = o.Int("shakeVibrato", text.shakeVibrato, 0, 100); });
        number("shakeRandomness", text.shakeRandomness);
        Field([&] { text.shakeFadeOut = o.Bool("shakeFadeOut", text.shakeFadeOut); });
        number("height", out.look.height);
        color("color", out.look.color);
        color("outlineColor", out.look.outline);
    }

    const std::string& _source;
    std::vector<std::string>& _problems;
};

// Reads the file the game plays with; false (with the reason) when there is none to read.
bool ReadEffectsFile(EffectsFile& file, std::vector<std::string>& problems, std::string& error,
                     bool* missing = nullptr) {
    auto loaded = Resources::TryLoadShared(ASSET_NAME, error, missing);
    if (!loaded) return false;
    // The reader holds the path by reference, so it is made and used within one statement: a
    // temporary string would be gone after it.
    EffectsReader(Resources::PathOf(ASSET_NAME), problems).Read(*loaded, file);
    return true;
}

// Makes two objects: a holder, named after the JSON key and placed by its ScreenAnchor, and the
// effect as its child. The result is null when no effect is named or none could be made, so the
// manager's pointers may be null.
ParticleSystem* SceneEffect(Scene& scene, Transform* parent, EffectTemplates& templates, const char* key,
                            const SceneEffectEntry& entry) {
    if (entry.name.empty()) return nullptr;
    GameObject* holder = scene.CreateGameObject(key, parent);
    holder->AddComponent<ScreenAnchor>()->screenPoint = entry.point;
    GameObject* fx = templates.Instantiate(scene, entry.name, holder->transform());
    return fx ? fx->GetComponent<ParticleSystem>() : nullptr;
}

}  // namespace

namespace EffectsSetup {

// Touches no scene. An absent file gives an empty list, while one that is there but cannot be
// loaded gives its error as the single entry. A missing effect is reported once per field that
// names it, so two fields naming it give two lines.
std::vector<std::string> Validate() {
    std::vector<std::string> problems;
    EffectsFile file;
    std::string error;
    bool missing = false;
    if (!ReadEffectsFile(file, problems, error, &missing)) {
        if (!missing) problems.push_back(error);
        return problems;
    }
    // Every effect it names is a file of assets/effects (each file's own fields are checked
    // with the other effect files).
    for (const auto& [name, field] : file.names) {
        const std::string asset = EffectTemplates::AssetName(name);
        if (!Resources::Exists(asset))
            problems.push_back(Resources::PathOf(ASSET) + ": " + field + ": names the effect '" + name +
                               "', but there is no " + Resources::PathOf(asset));
    }
    return problems;
}

// Always returns a manager, even when the file cannot be read.
EffectsManager* Build(Scene& scene, Transform* parent) {
    GameObject* go = scene.CreateGameObject("EffectsManager", parent);
    auto* manager = go->AddComponent<EffectsManager>();
    auto templates = std::make_shared<EffectTemplates>();
    // Handed over before anything can return early: the manager is given raw Template pointers
    // from this set, and they are good only while the set lives.
    manager->templates = templates;

    EffectsFile file;
    std::vector<std::string> problems;
    std::string error;
    // The manager goes back with its pointers null and nothing warmed. Unlike Validate, this does
    // not ask whether the file is merely absent, so that is logged as well.
    if (!ReadEffectsFile(file, problems, error)) {
        Log::Error("Effects are off: {0}", error);
        return manager;
    }
    for (const std::string& problem : problems) Log::Error("{0}", problem);

    if (!file.defaultMatchFX.empty()) manager->defaultMatchFXTemplate = templates->Find(file.defaultMatchFX);
    for (const KindEntry& kind : file.kinds) {
        PooledParticleSettings settings;
        // Names that find no template are skipped. The kind is still set below, even if its list
        // ends up empty, so a lookup for it succeeds and yields no templates.
        for (const std::string& name : kind.templates)
            if (const Template* t = templates->Find(name)) settings.particleSystemTemplates.push_back(t);
        settings.positionOffset = kind.positionOffset;
        settings.localScale = kind.localScale;
        manager->cardTypeToPooledParticleSettings.Set(kind.type, std::move(settings));
    }

    manager->endGameWinUIFX = SceneEffect(scene, go->transform(), *templates, "endGameWinUIFX", file.endGameWinUIFX);
    manager->endWinConfetti = SceneEffect(scene, go->transform(), *templates, "endWinConfetti", file.endWinConfetti);
    manager->endWinConfettiLoop =
        SceneEffect(scene, go->transform(), *templates, "endWinConfettiLoop", file.endWinConfettiLoop);

    // The floating match count: a root that grows and shrinks, a label under it that shakes.
    std::shared_ptr<MatchFeedbackText> text = file.text;
    // The build function runs whenever an instance is needed, long after Build's locals are gone.
    // It therefore captures shared pointers by value and never refers to the local file.
    auto look = std::make_shared<FeedbackLook>(file.look);
    Template feedback;
    feedback.name = FEEDBACK_TEXT_TEMPLATE;
    feedback.build = [text, look](Scene& s, Transform* under) {
        GameObject* rootObject = s.CreateGameObject("MatchFeedbackText", under);
        auto* c = rootObject->AddComponent<MatchFeedbackText>();
        // Each new instance gets the authored values field by field; a tuning field added to
        // MatchFeedbackText must be added here and in ReadFeedbackText to take effect.
        c->screenCenterWorldPosition = text->screenCenterWorldPosition;
        c->positionOffsetFromCard = text->positionOffsetFromCard;
        c->scaleMultiplierPerCard = text->scaleMultiplierPerCard;
        c->appearDuration = text->appearDuration;
        c->disappearDuration = text->disappearDuration;
        c->stayDuration = text->stayDuration;
        c->stayDurationMultiplier = text->stayDurationMultiplier;
        c->shakeStrengthMultiplierPerCard = text->shakeStrengthMultiplierPerCard;
        c->shakeVibrato = text->shakeVibrato;
        c->shakeRandomness = text->shakeRandomness;
        c->shakeFadeOut = text->shakeFadeOut;
        GameObject* label = s.CreateGameObject("Label", rootObject->transform());
        auto* w = label->AddComponent<WorldText>();
        w->height = look->height;
        w->color = look->color;
        w->outlineColor = look->outline;
        // Links the component on the root to the label it drives.
        c->feedbackText = w;
        return rootObject;
    };
    manager->matchFeedbackTextTemplate = templates->Add(std::move(feedback));

    ObjectPool& pool = EffectPool::Of(scene);
    // Comes after the floating text's template is added, since its name is served from the
    // manager's pointer and not by a lookup. With "pop_default": 40 and "match_feedback_text": 4,
    // the pool is asked for 40 of the first and 4 of the second; a name without a template is
    // passed over.
    for (const auto& [name, amount] : file.prewarm) {
        const Template* t = name == FEEDBACK_TEXT_TEMPLATE ? manager->matchFeedbackTextTemplate : templates->Find(name);
        if (t) pool.Prewarm(*t, amount);
    }
    return manager;
}

}  // namespace EffectsSetup

/*
 * Builds the EffectsManager and fills it from one JSON asset. Build creates the manager and its
 * EffectTemplates first, then resolves effect names to pooled templates, creates the scene's own
 * win effects, makes the floating text template in code and finally warms the pool. Problems in
 * single fields are logged and the defaults or the remaining entries stay in force; only an asset
 * that cannot be read or is not an object ends the setup early. The manager then comes back with
 * its effect pointers null, which its handlers check for.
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

// Checks all three items before writing, so out keeps its default when the list is malformed.
bool ReadVec3(const json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// Values for the label's WorldText, which have no place among the MatchFeedbackText fields.
struct FeedbackLook {
    float height = 1.1f;
    Color color = Color::White();
    Color outline{0.17f, 0.14f, 0.34f, 0.78f};
};

// Applies the authored fields of the floating text; a field of the wrong shape is reported.
void ReadFeedbackText(const json& j, const std::string& source, MatchFeedbackText& text, FeedbackLook& look) {
    // An absent key is silently fine, and a refused value leaves the field as it was. The
    // comparison is made in double, before the value is narrowed to float.
    auto number = [&](const char* key, float& field) {
        if (auto it = j.find(key); it != j.end()) {
            if (it->is_number() && std::abs(it->get<double>()) <= 1e6)
                field = it->get<float>();
            else
                Log::Error("{0}: field 'matchFeedbackText.{1}' must be a number from -1000000 to 1000000.", source,
                           key);
        }
    };
    auto vec = [&](const char* key, Vector3& field) {
        if (auto it = j.find(key); it != j.end() && !ReadVec3(*it, field))
            Log::Error("{0}: field 'matchFeedbackText.{1}' must be a list of three numbers.", source, key);
    };
    auto color = [&](const char* key, Color& field) {
        if (auto it = j.find(key); it != j.end() && !ParseEffectColor(*it, field))
            Log::Error("{0}: field 'matchFeedbackText.{1}' must be a colour.", source, key);
    };
    vec("screenCenterWorldPosition", text.screenCenterWorldPosition);
    vec("positionOffsetFromCard", text.positionOffsetFromCard);
    number("scaleMultiplierPerCard", text.scaleMultiplierPerCard);
    number("appearDuration", text.appearDuration);
    number("disappearDuration", text.disappearDuration);
    number("stayDuration", text.stayDuration);
    number("stayDurationMultiplier", text.stayDurationMultiplier);
    number("shakeStrengthMultiplierPerCard", text.shakeStrengthMultiplierPerCard);
    // The field is an int but the helper writes floats, so the value passes through a local that
    // starts from the current setting. A fraction is cut off: 10.9 becomes 10. A value of 500
    // passes the helper's wide limit but is refused by the narrower one below, and the old setting
    // stays.
    float vibrato = static_cast<float>(text.shakeVibrato);
    number("shakeVibrato", vibrato);
    // Shakes per second of the label: a whole number a tween can take.
    if (std::isfinite(vibrato) && vibrato >= 0 && vibrato <= 100)
        text.shakeVibrato = static_cast<int>(vibrato);
    else
        Log::Error("{0}: field 'matchFeedbackText.shakeVibrato' must be a number from 0 to 100.", source);
    number("shakeRandomness", text.shakeRandomness);
    if (auto it = j.find("shakeFadeOut"); it != j.end() && it->is_boolean())
        text.shakeFadeOut = it->get<bool>();
    number("height", look.height);
    color("color", look.color);
    color("outlineColor", look.outline);
}

// Accepts either a plain effect name or an object with "effect" and an optional "screenPoint". A
// missing key means the effect is not wanted: the result is null, with no error and no object
// made.
ParticleSystem* SceneEffect(Scene& scene, Transform* parent, EffectTemplates& templates, const json& root,
                            const char* key, const std::string& source) {
    auto it = root.find(key);
    if (it == root.end()) return nullptr;
    std::string name;
    // The default for both coordinates, used for a plain name and also when screenPoint is absent
    // or malformed; a bad point does not cost the effect.
    Vector2 point(0.5f);
    if (it->is_string()) {
        name = it->get<std::string>();
    } else if (it->is_object() && it->contains("effect") && (*it)["effect"].is_string()) {
        name = (*it)["effect"].get<std::string>();
        if (auto p = it->find("screenPoint"); p != it->end()) {
            if (p->is_array() && p->size() == 2 && (*p)[0].is_number() && (*p)[1].is_number())
                point = {(*p)[0].get<float>(), (*p)[1].get<float>()};
            else
                Log::Error("{0}: field '{1}.screenPoint' must be a list of two numbers.", source, key);
        }
    } else {
        Log::Error("{0}: field '{1}' must be an effect name or {{\"effect\": name}}.", source, key);
        return nullptr;
    }
    // The anchor sits on a holder above the effect, so the position and rotation authored in the
    // effect file stay relative to the anchored point.
    GameObject* holder = scene.CreateGameObject(key, parent);
    holder->AddComponent<ScreenAnchor>()->screenPoint = point;
    GameObject* fx = templates.Instantiate(scene, name, holder->transform());
    return fx ? fx->GetComponent<ParticleSystem>() : nullptr;
}

}  // namespace

namespace EffectsSetup {

EffectsManager* Build(Scene& scene, Transform* parent) {
    GameObject* go = scene.CreateGameObject("EffectsManager", parent);
    auto* manager = go->AddComponent<EffectsManager>();
    auto templates = std::make_shared<EffectTemplates>();
    // The manager shares ownership because the template pointers stored in it below point into
    // this object, which would otherwise die at the end of Build.
    manager->templates = templates;

    const std::string source = Resources::PathOf(ASSET);
    std::string error;
    auto loaded = Resources::TryLoadShared(ASSET, error);
    if (!loaded || !loaded->is_object()) {
        // The loader's message covers a failed load; a file that loads but has the wrong root
        // needs a message made here.
        Log::Error("Effects are off: {0}", loaded ? source + ": must be an object" : error);
        return manager;
    }
    const json& root = *loaded;

    // Find gives the pooled kind by default, which is what the manager's Spawn needs. If the
    // effect fails to load, the pointer stays null and DoDefaultMatchFX does nothing.
    if (auto it = root.find("defaultMatchFX"); it != root.end() && it->is_string())
        manager->defaultMatchFXTemplate = templates->Find(it->get<std::string>());

    if (auto it = root.find("cardTypeToPooledParticleSettings"); it != root.end()) {
        if (!it->is_object()) {
            Log::Error("{0}: field 'cardTypeToPooledParticleSettings' must be an object by card kind.",
                       source);
        } else {
            for (auto& [kind, entry] : it->items()) {
                const std::string field = "cardTypeToPooledParticleSettings." + kind;
                CardType type;
                if (!TryParseCardType(kind, type)) {
                    Log::Error("{0}: field '{1}': unknown card kind.", source, field);
                    // Skips this kind only; the others are still read.
                    continue;
                }
                PooledParticleSettings settings;
                // find on a value that is not an object returns end, so it may run before the
                // is_object test below.
                auto list = entry.find("particleSystemTemplates");
                if (!entry.is_object() || list == entry.end() || !list->is_array()) {
                    Log::Error("{0}: field '{1}.particleSystemTemplates' must be a list of effect names.",
                               source, field);
                    continue;
                }
                // An effect that cannot be loaded is left out and the rest of the set still plays.
                // Find has already logged the reason.
                for (auto& name : *list)
                    if (name.is_string())
                        if (const Template* t = templates->Find(name.get<std::string>()))
                            settings.particleSystemTemplates.push_back(t);
                if (auto o = entry.find("positionOffset");
                    o != entry.end() && !ReadVec3(*o, settings.positionOffset))
                    Log::Error("{0}: field '{1}.positionOffset' must be a list of three numbers.", source,
                               field);
                if (auto s = entry.find("localScale"); s != entry.end()) {
                    if (s->is_number())
                        settings.localScale = s->get<float>();
                    else
                        Log::Error("{0}: field '{1}.localScale' must be a number.", source, field);
                }
                // Stored even when no template was usable; the manager then finds the kind but has
                // nothing to spawn. A second key that parses to the same type would replace the
                // first.
                manager->cardTypeToPooledParticleSettings.Set(type, std::move(settings));
            }
        }
    }

    // These three are created once, under the manager's object, and stay in the scene. The manager
    // replays them, so they do not pass through the pool.
    manager->endGameWinUIFX = SceneEffect(scene, go->transform(), *templates, root, "endGameWinUIFX", source);
    manager->endWinConfetti = SceneEffect(scene, go->transform(), *templates, root, "endWinConfetti", source);
    manager->endWinConfettiLoop =
        SceneEffect(scene, go->transform(), *templates, root, "endWinConfettiLoop", source);

    // The floating match count: a root that grows and shrinks, a label under it that shakes.
    auto text = std::make_shared<MatchFeedbackText>();
    auto look = std::make_shared<FeedbackLook>();
    if (auto it = root.find("matchFeedbackText"); it != root.end() && it->is_object())
        ReadFeedbackText(*it, source, *text, *look);
    Template feedback;
    feedback.name = FEEDBACK_TEXT_TEMPLATE;
    // Runs for each new text object, long after Build has returned, so the shared pointers are
    // captured by value to keep the settings alive. The values are copied one by one: a new
    // authored field has to be added both here and in ReadFeedbackText, or it will have no effect
    // on the texts.
    feedback.build = [text, look](Scene& s, Transform* under) {
        GameObject* rootObject = s.CreateGameObject("MatchFeedbackText", under);
        auto* c = rootObject->AddComponent<MatchFeedbackText>();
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
        // Links the component to the label it animates.
        c->feedbackText = w;
        return rootObject;
    };
    // Add gives the template a lasting address; the local one is gone when Build returns.
    manager->matchFeedbackTextTemplate = templates->Add(std::move(feedback));

    // Comes after Add, since the floating text's entry is looked up through
    // matchFeedbackTextTemplate, which is null until then.
    if (auto it = root.find("prewarm"); it != root.end() && it->is_object()) {
        ObjectPool& pool = EffectPool::Of(scene);
        for (auto& item : it->items()) {
            const std::string& name = item.key();
            const json& count = item.value();
            // A pool warms at most as many effects as the board has cards, never a billion.
            int amount = 0;
            std::string error;
            if (!Json::Catch(error, [&] {
                    // The joined path makes the message name the entry, such as the count under
                    // "prewarm" for one effect. A count that is not an integer from 0 to the
                    // board's limit skips that entry alone.
                    amount = Json::Value(count, source, Json::JoinPath("prewarm", name)).Int(0, Ranges::MaxBoardCardCount);
                })) {
                Log::Error("{0}", error);
                continue;
            }
            // The floating text is made in code and has no effect file, so its name must not reach
            // Find, which would log a failed load. For effects, Find returns the same template
            // address that the settings above hold.
            const Template* t =
                name == FEEDBACK_TEXT_TEMPLATE ? manager->matchFeedbackTextTemplate : templates->Find(name);
            if (t) pool.Prewarm(*t, amount);
        }
    }
    return manager;
}

}  // namespace EffectsSetup

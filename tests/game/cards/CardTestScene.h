#pragma once
// A small headless board for card tests: no gravity, the real card templates from assets/cards,
// settings with the speed cap 15 and a colour for every card colour.
#include <gtest/gtest.h>

#include <memory>

#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "foundation/GameSettings.h"

class CardTestScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        auto settings = std::make_unique<GameSettings>();
        settings->MaxVelocity = 15;
        for (const auto& [value, name] : EnumMembers<CardValue>::values)
            settings->valueToRealColor[value] =
                Orbel::Color(0.1f * static_cast<float>(name.size()), 0.5f, 0.5f, 1);
        settings->valueToRealColor[CardValue::Blue] = Orbel::Color(0, 0, 1, 1);
        settings->valueToRealColor[CardValue::Red] = Orbel::Color(1, 0, 0, 1);
        GameSettings::SetInstance(std::move(settings));

        Orbel::PhysicsSettings physics;
        physics.gravity = Orbel::Vector3(0);
        scene.GetOrAddSystem<Orbel::PhysicsWorld>().SetSettings(physics);
        pool = scene.CreateGameObject("CardPool")->AddComponent<CardPool>();
        ASSERT_EQ(CardPool::Instance(), pool);
    }
    void TearDown() override { GameSettings::ResetInstance(); }

    // A card of that kind from the pool, initialised at `position`.
    template <typename T = CardBase>
    T* Place(CardType type, CardValue value, Orbel::Vector3 position) {
        CardBase* card = CardPool::Spawn(type);
        EXPECT_NE(card, nullptr) << "no template for " << ToString(type);
        if (!card) return nullptr;
        card->Initialize(CardData(value, type), position);
        T* typed = dynamic_cast<T*>(card);
        EXPECT_NE(typed, nullptr);
        return typed;
    }
    CardBase* Blue(float x, float z = 0) { return Place(CardType::Default, CardValue::Blue, {x, 0, z}); }

    // Exactly `steps` physics steps, one frame each.
    void Steps(int steps) {
        for (int i = 0; i < steps; ++i) scene.Tick(scene.time().fixedDeltaTime);
    }

    Orbel::LogCapture log;
    Orbel::Scene scene;
    CardPool* pool = nullptr;
};

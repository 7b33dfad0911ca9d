// The physics library turns bodies with the game's own sine and cosine (engine/core/FloatMath),
// not the C library's, so rotations come out the same in the desktop and web builds. The angles
// are ones where the desktop C library's sinf or cosf differs from the rounded-to-nearest value.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "engine/core/FloatMath.h"

namespace {

TEST(SharedMath, PhysicsLibraryRotatesWithTheGamesSine) {
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (float angle : {0x1.61134p-4f, 0x1.851eb8p-4f, 0x1.54a148p+8f, 0x1.c2a666p+8f, 0x1.772a3cp+9f, -2.5f}) {
        body->SetTransform(b2Vec2(1, 2), angle);
        EXPECT_EQ(body->GetTransform().q.s, Orbel::Math::Sin(angle)) << "angle " << angle;
        EXPECT_EQ(body->GetTransform().q.c, Orbel::Math::Cos(angle)) << "angle " << angle;
    }
}

}  // namespace

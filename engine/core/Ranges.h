#pragma once
// The ranges every physical quantity and every size read from a data file must lie in, in one
// place. They are wide enough for any board a designer builds and narrow enough that the
// physics, the pools and the renderer hold them (a body of radius 1e38 or a position of 1e300
// breaks the physics engine's arithmetic; two billion cards run the machine out of memory).
// The readers (engine/core/JsonReader.h) enforce them and the JSON Schemas in assets/schema/
// list the same bounds: change both together.
#include <cstdint>

namespace Orbel {

// An inclusive range of numbers.
struct Range {
    double min;
    double max;
    // Whether `v` lies in the range (false for NaN).
    constexpr bool Contains(double v) const { return v >= min && v <= max; }
};

namespace Ranges {

// ---- physical quantities (world units, seconds, degrees)
inline constexpr Range Position{-1000, 1000};     // a point on or near the board
inline constexpr Range Offset{-100, 100};         // a point inside one card's model
inline constexpr Range Size{0.001, 1000};         // an extent of a box (floor, wall)
inline constexpr Range Scale{0.01, 100};          // a scale factor of a card or a part
inline constexpr Range Radius{0.01, 100};         // a collider's radius or length
inline constexpr Range Distance{0, 100};          // a search radius, a reach
inline constexpr Range PartScale{0, 100};         // a scale factor of one part of a model
inline constexpr Range Mass{0.001, 10000};        // a body's mass
inline constexpr Range Drag{0, 1000};             // linear or angular drag
inline constexpr Range Speed{0, 1000};            // a speed in units per second
inline constexpr Range PositiveSpeed{0.001, 1000}; // a speed cap that must let bodies move
inline constexpr Range AngularSpeed{0, 1000};     // a turning rate
inline constexpr Range Angle{-3600, 3600};        // an Euler angle in degrees
inline constexpr Range TurnRate{-36000, 36000};   // a spin in degrees per second, either way
inline constexpr Range Duration{0, 3600};         // a delay or an animation length in seconds
inline constexpr Range Acceleration{-1000, 1000}; // one component of gravity
inline constexpr Range Fraction{0, 1};            // a chance, a share or a colour channel
inline constexpr Range Friction{0, 10};           // a surface's friction
inline constexpr Range FixedStep{0.0001, 0.1};    // a physics step in seconds
inline constexpr Range FieldOfView{1, 179};       // a camera's vertical field of view in degrees
inline constexpr Range ClipDistance{0.001, 100000};

// ---- sizes a designer types
inline constexpr int MaxBoardCardCount = 1000;    // cards on the board at once
inline constexpr int MaxMoveCount = 10000;        // moves of one level
inline constexpr int MaxTargetAmount = 100000;    // cards one objective asks for
inline constexpr int MaxSpawnChance = 1000000;    // weight of one spawn entry
inline constexpr int MaxSpawnCount = 100000;      // cap of one spawn entry
inline constexpr int MaxMatchCount = 1000;        // cards a match needs
inline constexpr int MaxDrawPile = 100000;        // sizes and amounts of the procedural flow

// ---- lengths of lists
inline constexpr int MaxCatalogueLevels = 10000;
inline constexpr int MaxSpawnEntries = 256;
inline constexpr int MaxObjectives = 64;
inline constexpr int MaxModelParts = 256;
inline constexpr int MaxMaterials = 16;
inline constexpr int MaxWalls = 1024;
inline constexpr int MaxEnvironmentCards = MaxBoardCardCount;
inline constexpr int MaxScenarioActions = 100000;
inline constexpr int MaxScenarioCards = MaxBoardCardCount;
inline constexpr int MaxPreferences = 10000;

}  // namespace Ranges
}  // namespace Orbel

#pragma once
// The one way our data files are read: a bounded, exception-safe JSON entry point and one field
// reader with one error model.
//
// Entry point. `Json::Parse` and `Json::ParseFile` never throw. They refuse, with one message,
// text nested deeper than `MaxDepth`, files larger than `MaxFileBytes`, numbers that do not fit
// a double (1e400) and integers wider than 64 bits (they would otherwise turn silently into
// doubles), anything that is not a regular file, and malformed JSON. Every text they and the
// readers below produce is valid UTF-8 (foreign bytes are shown as \xNN), short and flat, so
// it can be logged, traced or dumped as JSON safely.
//
// Field reader. A `Json::Object` (or `Json::Value`) is a view of one value of one file at one
// field path. Every typed read checks the type and the range and, when the value does not fit,
// throws a `Json::Failure` naming the file, the field path and what was expected:
//
//     …/assets/levels/L3.json: cardSpawnDatas[1].spawnChance: must be a whole number from 0 to
//     1000000, not 1e+400
//
// A reader runs inside `Json::Catch` (or catches `Json::Failure` itself) at its entry point, so
// the first problem fails the whole read and nothing is half-loaded.
//
//     std::string error;
//     Settings s;
//     bool ok = Json::Catch(error, [&] {
//         Json::Object root(json, file);
//         root.AllowOnly({"speed", "colour"});
//         s.speed = root.Float("speed", 15, Ranges::Speed);
//         s.colour = root.ColorOr("colour", Color::White());
//     });
//
// Ranges for physical and size quantities live in engine/core/Ranges.h; the JSON Schemas in
// assets/schema/ list the same bounds.
//
// Warning: a view refers to the JSON it was made from; it must not outlive that JSON.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ranges.h"

namespace Orbel::Json {

using nlohmann::json;

// Deepest nesting of arrays and objects a data file may have.
constexpr int MaxDepth = 64;
// Largest data file read, in bytes.
constexpr std::size_t MaxFileBytes = 8u << 20;
// Longest text a string field may hold unless a reader says otherwise.
constexpr std::size_t MaxTextLength = 4096;

// ------------------------------------------------------------------ the entry point

// Parses `text`; on failure gives nothing and sets `error` to "<source>: malformed JSON: …".
std::optional<json> Parse(std::string_view text, std::string_view source, std::string& error);
// Reads and parses the file at `path`; `missing` (when given) tells a file that is not there
// apart from one that cannot be used. The error names the path.
std::optional<json> ParseFile(const std::string& path, std::string& error, bool* missing = nullptr);

// ------------------------------------------------------------------ safe texts

// `text` as valid UTF-8: foreign bytes become \xNN, control characters are escaped, and a text
// longer than `maxBytes` is cut with "...".
std::string SafeText(std::string_view text, std::size_t maxBytes = 200);
// A short, one-line rendering of a value for an error message; never recurses deeply and never
// throws.
std::string Quote(const json& value);
// `value` as JSON text; never throws (foreign bytes in strings are replaced).
std::string Dump(const json& value, int indent = -1);

// ------------------------------------------------------------------ the error model

// One problem in one file: the file, the field path inside it (empty for the whole file) and
// what was expected there. Thrown by the readers below, caught at a reader's entry point.
struct Failure {
    std::string file;
    std::string field;
    std::string what;

    // "<file>: <field>: <what>", leaving out an empty part.
    std::string Message() const;
};

// Throws the failure for `field` of `file`.
[[noreturn]] void Fail(std::string file, std::string field, std::string what);

// Runs `read`; a Failure (or any exception escaping it) becomes false with its message in
// `error`. Use it around every read of a file.
bool Catch(std::string& error, const std::function<void()>& read);

// "a.b" from "a" and "b"; "b" from "" and "b".
std::string JoinPath(std::string_view path, std::string_view key);
// "a[3]" from "a" and 3.
std::string IndexPath(std::string_view path, std::size_t index);

// ------------------------------------------------------------------ the field reader

class Object;

// One value of a file at a field path.
class Value {
public:
    // A view of `value`, found in `file` at `path` ("" for the file's root).
    Value(const json& value, std::string file, std::string path = "");

    // The JSON seen.
    const json& Raw() const { return *_j; }
    // The file it came from, as named in messages.
    const std::string& File() const { return _file; }
    // Its field path ("cards[2].position").
    const std::string& Path() const { return _path; }
    // Throws the failure for this value: "<file>: <path>: <what>".
    [[noreturn]] void Fail(const std::string& what) const;

    bool IsNull() const { return _j->is_null(); }
    bool IsString() const { return _j->is_string(); }
    bool IsNumber() const { return _j->is_number(); }
    bool IsObject() const { return _j->is_object(); }
    bool IsArray() const { return _j->is_array(); }

    // A whole number in [min, max] (1.0 counts as whole; 1.5, 1e400 and 2^70 do not).
    int64_t Integer(int64_t min, int64_t max) const;
    // A whole number in [min, max] as an int.
    int Int(int min, int max) const;
    // A finite number in `range`.
    double Number(Range range) const;
    // A finite number in `range`, as a float (a range always fits a float).
    float Float(Range range) const;
    // true or false.
    bool Bool() const;
    // A text of at most `maxLength` bytes, valid UTF-8.
    std::string String(std::size_t maxLength = MaxTextLength) const;
    // A plain name: letters, digits, '_' and '-' (the names of our asset files).
    std::string Name() const;
    // One of `names` (the position of the one given); `what` names the kind in the message.
    std::size_t OneOf(std::initializer_list<std::string_view> names, std::string_view what) const;
    // [x, y], each in `range`.
    Vector2 Vec2(Range range) const;
    // [x, y, z], each in `range`; with `allowUniform` one number stands for all three.
    Vector3 Vec3(Range range, bool allowUniform = false) const;
    // [r, g, b] or [r, g, b, a], each in [0, 1].
    Orbel::Color Color() const;
    // An object.
    Object AsObject() const;
    // A list of at most `maxCount` entries, each a view at "path[i]".
    std::vector<Value> List(std::size_t maxCount) const;

private:
    const json* _j;
    std::string _file;
    std::string _path;
};

// A JSON object of a file at a field path. Reads by key with a fallback for absent keys; a key
// that is present but null counts as present (and fails a typed read).
class Object : public Value {
public:
    // Fails unless `value` is an object.
    Object(const json& value, std::string file, std::string path = "");

    // Fails on any key outside `known` (and "$schema"), naming it: a typo must not be missed.
    void AllowOnly(std::initializer_list<std::string_view> known) const;
    // Whether `key` is present.
    bool Has(std::string_view key) const;
    // The value at `key`, when present.
    std::optional<Value> Get(std::string_view key) const;
    // The value at `key`; fails with "missing field '<key>'" when absent.
    Value Require(std::string_view key) const;
    // The object at `key`; an empty object when absent; fails when present and not an object.
    Object Section(std::string_view key) const;
    // Every key and its value, in file order.
    std::vector<std::pair<std::string, Value>> Items() const;
    // The field path of `key` under this object.
    std::string FieldOf(std::string_view key) const { return JoinPath(Path(), key); }

    // Typed reads of `key`, giving `fallback` when it is absent (see Value for each check).
    int Int(std::string_view key, int fallback, int min, int max) const;
    double Number(std::string_view key, double fallback, Range range) const;
    float Float(std::string_view key, float fallback, Range range) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key, std::string fallback, std::size_t maxLength = MaxTextLength) const;
    Vector2 Vec2(std::string_view key, Vector2 fallback, Range range) const;
    Vector3 Vec3(std::string_view key, Vector3 fallback, Range range, bool allowUniform = false) const;
    Orbel::Color ColorOr(std::string_view key, Orbel::Color fallback) const;

private:
    static const json& EmptyObject();
    friend class Value;
};

}  // namespace Orbel::Json

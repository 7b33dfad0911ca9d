/*
 * Turns JSON text into a document tree and reads typed, range-checked values out of it, with
 * refusals worded for whoever wrote the file. Text goes through Parse, where Builder receives the
 * parser's events, fills the tree and tracks the field path; ParseFile does the same after a
 * bounded file read. Callers then wrap a node in Value or Object, which hold a pointer into the
 * tree plus the file name and path, so the tree must outlive them. A getter that meets a wrong
 * type or range throws Failure, which Catch turns into one line of text. Texts quoted from the
 * input pass through SafeText, so messages stay valid UTF-8.
 */
#include "engine/core/JsonReader.h"

#include "engine/core/Files.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>

namespace Orbel::Json {

namespace {

// Builds the document from the parser's events, keeping the field path of the value being read
// so that every refusal names where it happened. Refuses nesting deeper than MaxDepth and
// integers wider than 64 bits (the parser would quietly turn those into doubles).
class Builder {
public:
    // Filled in place as events arrive, so after a refusal it holds a partial tree; Parse moves it
    // out only when the parser succeeded and no problem was recorded.
    json root;
    std::string path;     // of the value being read when it failed
    std::string problem;  // empty while all is well

    bool null() { return Add(json(nullptr)); }
    bool boolean(bool v) { return Add(json(v)); }
    bool number_integer(json::number_integer_t v) { return Add(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Add(json(v)); }
    bool number_float(json::number_float_t v, const std::string& text) {
        // The parser reports an integer too wide for 64 bits as a float but hands over its source
        // text, so a number without '.', 'e' or 'E' here has overflowed. 18446744073709551616
        // (2^64) is refused, while 1e20 is accepted as a double.
        if (text.find_first_of(".eE") == std::string::npos)
            return Refuse("the whole number " + SafeText(text, 40) + " does not fit in 64 bits");
        return Add(json(v));
    }
    bool string(std::string& v) { return Add(json(std::move(v))); }
    bool binary(json::binary_t&) { return Refuse("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool key(std::string& k) {
        // The parser announces a key only inside an object, so a frame is open here. Clearing
        // keyDone makes a fault from now on belong to this field rather than to the whole object.
        _frames.back().key = std::move(k);
        _frames.back().keyDone = false;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        // Only a first fault sets the position, so syntaxAt stays 0 when one of the handlers above
        // refused, and TrailingComma then finds nothing to report.
        if (problem.empty()) {
            syntaxAt = position;
            containerPath = ContainerPath();
        }
        // The parser's own text quotes the bytes it stopped at, which may not be UTF-8.
        return Refuse("malformed JSON: " + SafeText(e.what(), 300));
    }
    // Where the parser stopped on a syntax error (bytes read, the offending one included), and
    // the path of the object or list it was reading then; 0 for other refusals.
    std::size_t syntaxAt = 0;
    std::string containerPath;

private:
    struct Frame {
        json* container;
        std::string key;       // objects: the key of the value being read
        std::size_t next = 0;  // arrays: the index of the value being read
        // objects: the key's value is whole, so what comes next is the next key or the end;
        // a fault there lies in the object, not in the field before it
        bool keyDone = false;
    };
    // One frame per open container, outermost first. The container pointers stay valid because a
    // container gains elements only while its frame is the last one: a list that reallocates on
    // push_back has no open child to move.
    std::vector<Frame> _frames;
    bool _hasRoot = false;

    // Joins one step per open container, such as "a.b[2]". In {"a": 1 "b": 2} the fault comes
    // after a's value is whole, so the last step is dropped and the path names the object, not
    // "a".
    std::string CurrentPath() const {
        std::string p;
        for (const Frame& f : _frames) {
            if (&f == &_frames.back() && !f.container->is_array() && f.keyDone) break;
            p = f.container->is_array() ? IndexPath(p, f.next) : JoinPath(p, f.key);
        }
        return p;
    }
    // Leaves out the innermost frame, so the result names the container itself: for {"a": {"b":
    // [1,]}} it gives "a.b", where CurrentPath would give "a.b[1]".
    std::string ContainerPath() const {
        std::string p;
        for (std::size_t i = 0; i + 1 < _frames.size(); ++i) {
            const Frame& f = _frames[i];
            p = f.container->is_array() ? IndexPath(p, f.next) : JoinPath(p, f.key);
        }
        return p;
    }
    // Keeps the first problem together with the path at that moment, since the frames no longer
    // matter once the parser stops. The false it returns is what makes the parser stop.
    bool Refuse(std::string what) {
        if (problem.empty()) {
            problem = std::move(what);
            path = CurrentPath();
        }
        return false;
    }
    // Puts a value where the innermost frame says and returns its address in the tree, which Open
    // needs for the new frame. With no frame open the value is the root.
    json* Place(json&& v) {
        if (_frames.empty()) {
            root = std::move(v);
            _hasRoot = true;
            return &root;
        }
        Frame& f = _frames.back();
        if (f.container->is_array()) {
            f.container->push_back(std::move(v));
            ++f.next;
            return &f.container->back();
        }
        // A repeated key overwrites the earlier value: {"a": 1, "a": 2} ends with a = 2.
        json& slot = (*f.container)[f.key];
        slot = std::move(v);
        f.keyDone = true;
        return &slot;
    }
    bool Add(json&& v) {
        Place(std::move(v));
        return true;
    }
    bool Open(json&& container) {
        // Checked before anything is placed: MaxDepth containers may be open at once and the next
        // one is refused. This also bounds how deep code that recurses over the tree can go.
        if (static_cast<int>(_frames.size()) >= MaxDepth)
            return Refuse(fmt::format("nested deeper than {0} levels", MaxDepth));
        json* placed;
        if (!_frames.empty() && _frames.back().container->is_array()) {
            // The array's index moves on only when the container is complete.
            _frames.back().container->push_back(std::move(container));
            placed = &_frames.back().container->back();
        } else {
            placed = Place(std::move(container));
        }
        _frames.push_back({placed, {}, 0});
        return true;
    }
    bool Close() {
        _frames.pop_back();
        // Only a parent list needs its step here. For a parent object, Place already set keyDone
        // when the child was opened, which did no harm because CurrentPath looks at that flag in
        // the last frame alone.
        if (!_frames.empty() && _frames.back().container->is_array()) ++_frames.back().next;
        return true;
    }
};

// Length of the valid UTF-8 sequence starting at `s`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view s) {
    // Reads bytes as unsigned, since a plain char may be signed and 0xE2 would then compare below
    // 0x80. The text must not be empty: the first byte is read without a check.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    // Lead bytes 0x80 to 0xC1 give 0: they are continuation bytes, or would start an overlong
    // two-byte form. The length test below must come before the loop, which reads up to s[n - 1].
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    if (n == 3 && c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (n == 3 && c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    if (n == 4 && c == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (n == 4 && c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
    return n;
}

// Appends a shortened rendering of a value for an error message. Containers at depth 2 collapse,
// so [[[1]]] becomes [[[...]]]. The limit is soft: it is tested between items, so the item that
// crosses it is still written and closing brackets still follow.
void QuoteInto(const json& v, int depth, std::string& out) {
    constexpr std::size_t limit = 60;
    if (out.size() > limit) return;
    switch (v.type()) {
        case json::value_t::string:
            out += '"' + SafeText(v.get_ref<const std::string&>(), 40) + '"';
            break;
        case json::value_t::array: {
            if (depth >= 2) {
                out += v.empty() ? "[]" : "[...]";
                break;
            }
            out += '[';
            std::size_t i = 0;
            for (const json& item : v) {
                // The separator goes in before the size test, so a list cut short reads "[1, 2,
                // ...]".
                if (i++) out += ", ";
                if (out.size() > limit) {
                    out += "...";
                    break;
                }
                QuoteInto(item, depth + 1, out);
            }
            out += ']';
            break;
        }
        case json::value_t::object: {
            if (depth >= 2) {
                out += v.empty() ? "{}" : "{...}";
                break;
            }
            out += '{';
            std::size_t i = 0;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (i++) out += ", ";
                if (out.size() > limit) {
                    out += "...";
                    break;
                }
                out += '"' + SafeText(it.key(), 40) + "\": ";
                QuoteInto(it.value(), depth + 1, out);
            }
            out += '}';
            break;
        }
        case json::value_t::number_float:
            out += fmt::format("{}", v.get<double>());
            break;
        default:
            out += v.dump();  // integers, booleans, null: plain ASCII
            break;
    }
}

std::string Bound(double v) {
    return fmt::format("{}", v);
}

// A list or object that closes right after a comma ("[1, 2,]") stops the parser at its closing
// bracket, but the fault is the comma: its line and column, or empty when that is not the fault.
std::string TrailingComma(std::string_view text, std::size_t stoppedAfter) {
    // The count includes the offending byte, so that byte sits at stoppedAfter - 1. Zero means the
    // parser did not stop on a syntax error.
    if (stoppedAfter == 0 || stoppedAfter > text.size()) return {};
    const char closing = text[stoppedAfter - 1];
    if (closing != ']' && closing != '}') return {};
    std::size_t at = stoppedAfter - 1;
    while (at > 0 && std::string_view(" \t\r\n").find(text[at - 1]) != std::string_view::npos) --at;
    if (at == 0 || text[at - 1] != ',') return {};
    const std::size_t comma = at - 1;
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < comma; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("a comma after the last {0} at line {1}, column {2}: remove it",
                       closing == ']' ? "item of the list" : "field of the object", line, column);
}

}  // namespace

// ------------------------------------------------------------------ entry point

std::optional<json> Parse(std::string_view text, std::string_view source, std::string& error) {
    const std::string prefix = SafeText(source, 400) + ": malformed JSON: ";
    // Tested before parsing as well as in ParseFile's read, because callers may pass text that
    // never came from a file.
    if (text.size() > MaxFileBytes) {
        error = prefix + fmt::format("larger than {0} bytes", MaxFileBytes);
        return std::nullopt;
    }
    try {
        Builder builder;
        if (json::sax_parse(text, &builder) && builder.problem.empty()) return std::move(builder.root);
        // A fallback text, so that a failed parse cannot end with an empty reason.
        if (builder.problem.empty()) builder.problem = "malformed JSON";
        // Tried first because the parser's own message points at the closing bracket. The path is
        // then the container's, since the comma belongs to the list or object and not to an item
        // that does not exist.
        if (std::string trailing = TrailingComma(text, builder.syntaxAt); !trailing.empty()) {
            error = SafeText(source, 400) + ": " + (builder.containerPath.empty() ? "" : builder.containerPath + ": ") +
                    "malformed JSON: " + trailing;
            return std::nullopt;
        }
        // "<file>: <field>: malformed JSON: …", the field left out when the fault is at the top.
        error = SafeText(source, 400) + ": " + (builder.path.empty() ? "" : builder.path + ": ") +
                (builder.problem.rfind("malformed JSON", 0) == 0 ? builder.problem
                                                                 : "malformed JSON: " + builder.problem);
    } catch (const std::bad_alloc&) {
        error = prefix + "too large to read";
    } catch (const std::exception& e) {
        error = prefix + SafeText(e.what(), 300);
    }
    return std::nullopt;
}

std::optional<json> ParseFile(const std::string& path, std::string& error, bool* missing) {
    // Cleared up front so that the flag is meaningful on every way out. It becomes true only when
    // the file is absent, not when it is unreadable or malformed, so a caller can treat absence as
    // normal.
    if (missing) *missing = false;
    std::string text, problem;
    const Files::ReadResult read = Files::ReadRegular(path, MaxFileBytes, text, problem);
    if (read != Files::ReadResult::Ok) {
        if (missing) *missing = read == Files::ReadResult::Missing;
        error = SafeText(path, 400) + ": " + SafeText(problem);
        return std::nullopt;
    }
    return Parse(text, path, error);
}

// ------------------------------------------------------------------ safe texts

std::string SafeText(std::string_view text, std::size_t maxBytes) {
    // Copies valid UTF-8 sequences whole and writes control characters and stray bytes as escapes
    // such as \x1B. A bad byte advances by one only, so decoding picks up again at the next valid
    // sequence. Backslashes pass unchanged, so the result is for reading and cannot be decoded
    // back.
    std::string out;
    // The 8 spare bytes cover the overshoot: an escape begun at maxBytes - 1 adds 4 bytes and the
    // dots 3, ending at maxBytes + 6.
    out.reserve(std::min(text.size(), maxBytes) + 8);
    for (std::size_t i = 0; i < text.size();) {
        // Tested only while input remains, so a text of exactly maxBytes plain bytes gets no dots.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = Utf8Length(text.substr(i));
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : fmt::format("\\x{:02X}", c);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string Quote(const json& value) {
    std::string out;
    try {
        QuoteInto(value, 0, out);
    } catch (const std::exception&) {
        // Keeps what was gathered so far: a message being built about a bad value should not be
        // lost to a second exception.
        out += "...";
    }
    return out;
}

std::string Dump(const json& value, int indent) {
    try {
        // By default dump throws on a string that is not valid UTF-8; the replace handler
        // substitutes U+FFFD instead.
        return value.dump(indent, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

// ------------------------------------------------------------------ error model

std::string Failure::Message() const {
    // Empty parts are skipped along with their separator, so a fault at the top of a file reads
    // "file: what" without a gap for the field.
    std::string text = file;
    if (!field.empty()) text += (text.empty() ? "" : ": ") + field;
    if (!what.empty()) text += (text.empty() ? "" : ": ") + what;
    return text;
}

void Fail(std::string file, std::string field, std::string what) {
    throw Failure{std::move(file), std::move(field), std::move(what)};
}

// The boundary where reader exceptions become a false and a text; `error` is left alone on
// success. bad_alloc derives from std::exception, so its handler has to stand before the general
// one.
bool Catch(std::string& error, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const Failure& f) {
        error = f.Message();
    } catch (const std::bad_alloc&) {
        error = "out of memory while reading";
    } catch (const std::exception& e) {
        // A reader's slip must not stop the game; say what it was.
        error = "unexpected problem while reading: " + SafeText(e.what());
    }
    return false;
}

std::string JoinPath(std::string_view path, std::string_view key) {
    // Keys come from the input, so each is made printable and cut at about 80 bytes before it
    // enters a path. At the top there is no leading dot: "" and "size" give "size".
    std::string k = SafeText(key, 80);
    return path.empty() ? k : std::string(path) + "." + k;
}

std::string IndexPath(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
}

// ------------------------------------------------------------------ Value

Value::Value(const json& value, std::string file, std::string path)
    : _j(&value), _file(std::move(file)), _path(std::move(path)) {}

// Does not return: it throws Failure carrying this value's file and path. The getters rely on that
// and carry on after a failed check as if the check had held.
void Value::Fail(const std::string& what) const {
    Json::Fail(_file, _path, what);
}

int64_t Value::Integer(int64_t min, int64_t max) const {
    const json& v = *_j;
    bool ok = false;
    int64_t n = 0;
    // Asked before is_number_integer, which is true for unsigned numbers too. In the other order a
    // value above 2^63 - 1 would turn negative and might pass the range test.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        ok = u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        n = ok ? static_cast<int64_t>(u) : 0;
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
        ok = true;
    } else if (v.is_number_float()) {
        // A float with no fraction counts as whole, so 3.0 and 1e3 are accepted as 3 and 1000,
        // while 2.5 is refused.
        double d = v.get<double>();
        // ±2^63 bounds the doubles that convert to int64 without overflow.
        ok = std::isfinite(d) && std::floor(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
        n = ok ? static_cast<int64_t>(d) : 0;
    }
    // Tests `ok` as well as the range, because n is 0 after a failed conversion and 0 may lie
    // within the range.
    if (!ok || n < min || n > max)
        Fail(fmt::format("must be a whole number from {0} to {1}, not {2}", min, max, Quote(v)));
    return n;
}

int Value::Int(int min, int max) const {
    // The cast loses nothing, because the result lies between two int bounds.
    return static_cast<int>(Integer(min, max));
}

double Value::Number(Range range) const {
    const json& v = *_j;
    // Anything but a number becomes NaN, so the one test below refuses wrong types and
    // out-of-range values with the same message.
    double d = v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(d) || !range.Contains(d))
        Fail("must be a number from " + Bound(range.min) + " to " + Bound(range.max) + ", not " + Quote(v));
    return d;
}

float Value::Float(Range range) const {
    // The range is checked on the double, before rounding to float.
    return static_cast<float>(Number(range));
}

bool Value::Bool() const {
    if (!_j->is_boolean()) Fail("must be true or false, not " + Quote(*_j));
    return _j->get<bool>();
}

std::string Value::String(std::size_t maxLength) const {
    if (!_j->is_string()) Fail("must be a text, not " + Quote(*_j));
    const std::string& s = _j->get_ref<const std::string&>();
    // Counts bytes, so a letter outside ASCII uses up two or more of the allowance.
    if (s.size() > maxLength) Fail(fmt::format("must be a text of at most {0} bytes", maxLength));
    return s;
}

std::string Value::Name() const {
    if (!_j->is_string()) Fail("must be a name, not " + Quote(*_j));
    const std::string& s = _j->get_ref<const std::string&>();
    // Empty names and names over 128 bytes are refused with the same message as bad characters.
    // The explicit ranges below ignore the locale, and each byte of a non-ASCII letter falls
    // outside them.
    bool plain = !s.empty() && s.size() <= 128;
    for (char c : s)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-');
    if (!plain)
        Fail("'" + SafeText(s, 60) + "' is not a plain name (letters, digits, '_' and '-' only)");
    return s;
}

// Returns the position of the matching name, so the order of `names` is part of the caller's
// contract: reordering the list changes what each index means. The comparison is exact, case
// included.
std::size_t Value::OneOf(std::initializer_list<std::string_view> names, std::string_view what) const {
    std::string list;
    std::size_t i = 0;
    for (std::string_view n : names) {
        // Builds the choice list for the message: three names give "a, b or c", two give "a or b".
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(n);
        ++i;
    }
    if (!_j->is_string()) Fail("must be " + std::string(what) + ": " + list + ", not " + Quote(*_j));
    const std::string& s = _j->get_ref<const std::string&>();
    i = 0;
    for (std::string_view n : names) {
        if (n == s) return i;
        ++i;
    }
    Fail("must be " + std::string(what) + ": " + list + ", not " + Quote(*_j));
}

Vector2 Value::Vec2(Range range) const {
    const json& v = *_j;
    if (!v.is_array() || v.size() != 2) Fail("must be a list of 2 numbers, not " + Quote(v));
    Vector2 out;
    // Each element is read through a Value with its own path, so a bad second number is reported
    // at "pos[1]" and not at "pos".
    for (std::size_t i = 0; i < 2; ++i) out[static_cast<int>(i)] = Value(v[i], _file, IndexPath(_path, i)).Float(range);
    return out;
}

Vector3 Value::Vec3(Range range, bool allowUniform) const {
    const json& v = *_j;
    // With allowUniform a bare number such as 2 is accepted and handed to Vector3's one-argument
    // constructor; otherwise it is refused like any other non-list.
    if (allowUniform && v.is_number()) return Vector3(Float(range));
    if (!v.is_array() || v.size() != 3)
        Fail(std::string(allowUniform ? "must be a number or a list of 3 numbers" : "must be a list of 3 numbers") +
             ", not " + Quote(v));
    Vector3 out;
    for (std::size_t i = 0; i < 3; ++i) out[static_cast<int>(i)] = Value(v[i], _file, IndexPath(_path, i)).Float(range);
    return out;
}

Orbel::Color Value::Color() const {
    const json& v = *_j;
    bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
    // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour. The loop stops at the first bad
    // component, and the message quotes the whole colour instead of naming that component.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; ok && i < v.size(); ++i) {
        ok = v[i].is_number() && Ranges::Fraction.Contains(v[i].get<double>());
        if (ok) c[i] = v[i].get<float>();
    }
    if (!ok) Fail("must be a colour: a list of 3 or 4 numbers from 0 to 1, not " + Quote(v));
    return {c[0], c[1], c[2], c[3]};
}

Object Value::AsObject() const {
    return Object(*_j, _file, _path);
}

std::vector<Value> Value::List(std::size_t maxCount) const {
    if (!_j->is_array()) Fail("must be a list, not " + Quote(*_j));
    // The count is checked before anything is reserved, so an overlong list costs no allocation of
    // values.
    if (_j->size() > maxCount) Fail(fmt::format("must be a list of at most {0} entries, not {1}", maxCount, _j->size()));
    std::vector<Value> out;
    out.reserve(_j->size());
    for (std::size_t i = 0; i < _j->size(); ++i) out.emplace_back((*_j)[i], _file, IndexPath(_path, i));
    return out;
}

// ------------------------------------------------------------------ Object

const json& Object::EmptyObject() {
    // Static because Section hands out an Object that points at it; a local would be gone before
    // the caller read from it.
    static const json empty = json::object();
    return empty;
}

Object::Object(const json& value, std::string file, std::string path)
    : Value(value, std::move(file), std::move(path)) {
    // Checked once on construction, so the lookups below can use find and iterate by key without
    // testing the type again.
    if (!value.is_object()) Fail(std::string("must be an object, not ") + Quote(value));
}

void Object::AllowOnly(std::initializer_list<std::string_view> known) const {
    for (auto it = Raw().begin(); it != Raw().end(); ++it) {
        const std::string& key = it.key();
        // Lets a file name its schema for editors without every reader having to list that key.
        if (key == "$schema") continue;
        bool ok = false;
        for (std::string_view k : known) ok = ok || key == k;
        // Uses the field's own path, so the message points at the unknown key and not at the
        // object around it.
        if (!ok) Json::Fail(File(), FieldOf(key), "unknown field");
    }
}

bool Object::Has(std::string_view key) const {
    return Raw().find(key) != Raw().end();
}

// Empty only when the key is absent. A key present with null comes back as a Value, so the typed
// getters below refuse "speed": null and do not use their fallback.
std::optional<Value> Object::Get(std::string_view key) const {
    auto it = Raw().find(key);
    if (it == Raw().end()) return std::nullopt;
    return Value(*it, File(), FieldOf(key));
}

Value Object::Require(std::string_view key) const {
    auto v = Get(key);
    // Reported on the object's path, since the field itself is not there to point at.
    if (!v) Fail("missing field '" + SafeText(key, 80) + "'");
    return *v;
}

Object Object::Section(std::string_view key) const {
    auto v = Get(key);
    // An absent section reads as an empty object, so each getter on it yields its fallback, and
    // Require still fails with the section's path. A section present with another type is refused.
    if (!v) return Object(EmptyObject(), File(), FieldOf(key));
    return v->AsObject();
}

std::vector<std::pair<std::string, Value>> Object::Items() const {
    std::vector<std::pair<std::string, Value>> out;
    for (auto it = Raw().begin(); it != Raw().end(); ++it)
        out.emplace_back(it.key(), Value(it.value(), File(), FieldOf(it.key())));
    return out;
}

// The fallback is returned as given, without a range check, so a caller may pass a value outside
// min and max, such as -1, to recognise an absent field. The other getters with a fallback work
// the same way.
int Object::Int(std::string_view key, int fallback, int min, int max) const {
    auto v = Get(key);
    return v ? v->Int(min, max) : fallback;
}

double Object::Number(std::string_view key, double fallback, Range range) const {
    auto v = Get(key);
    return v ? v->Number(range) : fallback;
}

float Object::Float(std::string_view key, float fallback, Range range) const {
    auto v = Get(key);
    return v ? v->Float(range) : fallback;
}

bool Object::Bool(std::string_view key, bool fallback) const {
    auto v = Get(key);
    return v ? v->Bool() : fallback;
}

std::string Object::String(std::string_view key, std::string fallback, std::size_t maxLength) const {
    auto v = Get(key);
    return v ? v->String(maxLength) : fallback;
}

Vector2 Object::Vec2(std::string_view key, Vector2 fallback, Range range) const {
    auto v = Get(key);
    return v ? v->Vec2(range) : fallback;
}

Vector3 Object::Vec3(std::string_view key, Vector3 fallback, Range range, bool allowUniform) const {
    auto v = Get(key);
    return v ? v->Vec3(range, allowUniform) : fallback;
}

Orbel::Color Object::ColorOr(std::string_view key, Orbel::Color fallback) const {
    auto v = Get(key);
    return v ? v->Color() : fallback;
}

}  // namespace Orbel::Json

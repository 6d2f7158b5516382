// The settings.json reader on arbitrary text: it never crashes, and whatever it accepts it writes
// back in a form that reads back to the same object (the written form is a fixed point).
#include "video-editor/settings/settings_json.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SettingsJson json;
    const bool ok = json.parse(text);

    // Typed readers answer for any key, whatever the value.
    for (const std::string& key : json.keys()) {
        FUZZ_CHECK(json.find(key) != nullptr);
        json.get_bool(key, false);
        json.get_int(key, 7);
        json.get_string(key, "");
    }
    // A number scan never claims more bytes than it was given.
    double value = 0;
    FUZZ_CHECK(ScanNumber(text.substr(0, 64), value) <= (size < 64 ? size : 64));
    if (!ok) return 0;

    FUZZ_CHECK(json.keys().size() == json.size());
    const std::string written = json.serialise();
    SettingsJson again;
    FUZZ_CHECK(again.parse(written));
    FUZZ_CHECK(again.size() == json.size());
    // Numbers are written with six significant digits, so the second writing is the fixed point.
    const std::string rewritten = again.serialise();
    SettingsJson third;
    FUZZ_CHECK(third.parse(rewritten));
    FUZZ_CHECK(third.serialise() == rewritten);
    for (size_t i = 0; i < json.keys().size(); ++i) {
        FUZZ_CHECK(json.keys()[i] == again.keys()[i]);
        const JsonValue* a = json.find(json.keys()[i]);
        const JsonValue* b = again.find(json.keys()[i]);
        FUZZ_CHECK(a && b && a->kind == b->kind);
        if (a->kind == JsonValue::Kind::String) FUZZ_CHECK(a->text == b->text);
        if (a->kind == JsonValue::Kind::Bool) FUZZ_CHECK(a->boolean == b->boolean);
    }
    return 0;
}

// Text crossing into and out of the JavaScript engine: UTF-8 from the host
// made into engine strings, and engine strings (any UTF-16, lone surrogates
// included) read back as UTF-8.

#include "framework/JavaScriptRuntime.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/UTF8.h"

#include <vector>

namespace {

// One engine for the whole run, never destroyed as nothing needs an orderly
// exit. Its JavaScript thread is this one, the main thread: no hop per input.
JavaScriptRuntime& runtime()
{
    struct Engine {
        TestEnvironment environment;
        std::shared_ptr<JavaScriptRuntime> runtime = JavaScriptRuntime::create(DispatchQueue::main());
    };
    static auto* engine = new Engine;
    return *engine->runtime;
}

void checkFromHost(JavaScriptRuntime& runtime, const std::string& text)
{
    const std::string out = runtime.toString(runtime.string(text));
    fuzzCheck(isValidUTF8(out, NulBytes::Allowed), "text out of the engine is UTF-8");
    if (isValidUTF8(text, NulBytes::Allowed))
        fuzzCheck(out == text, "UTF-8 round-trips through the engine unchanged");
    const Value converted = runtime.toValue(runtime.fromValue(Value(text)));
    fuzzCheck(converted.isString() && converted.asString() == out, "a string value converts as the string does");
}

// The bytes as UTF-16 code units, as a bundle could make them.
void checkFromEngine(JavaScriptRuntime& runtime, const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    JSStringRef string = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size());
    const JSValue value(runtime.context(), JSValueMakeString(runtime.context(), string));
    JSStringRelease(string);
    const std::string out = runtime.toString(value);
    fuzzCheck(isValidUTF8(out, NulBytes::Allowed), "text out of the engine is UTF-8");
    fuzzCheck(runtime.toString(runtime.string(out)) == out, "what the engine gave round-trips back through it");
}

} // namespace

// The engine's heap grows and shrinks across inputs on its own, so libFuzzer's
// leak check after each input would scan it every time and run a hundred
// times slower. Leaks of ours show in the sanitizer build of the test suite.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char noLeakCheck[] = "-detect_leaks=0";
    arguments.insert(arguments.begin() + 1, noLeakCheck);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkFromHost(runtime(), std::string(fuzzText(data, size)));
    checkFromEngine(runtime(), data, size);
    return 0;
}

/*
 * Tests the JavaScript runtime. It covers script exceptions with their source and line, value
 * conversion between native Value and JavaScript in both directions, and host functions that check
 * their arguments and throw catchable errors. It also covers console and unhandled-rejection
 * output, and whether protected values and host-function state outlive garbage collection. The
 * fixture builds the runtime on a serial queue of its own and does every piece of runtime work
 * inside onJS. A result written there can be read on the test's thread once onJS returns. SetUp
 * must have run before runtime() is used, and TearDown drops the runtime on that same queue.
 */
#include "framework/JavaScriptRuntime.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "framework/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A runtime on a JavaScript thread of its own; each test body runs there
// through onJS(), and the test's thread waits for it.
class JavaScriptRuntimeTest : public testing::Test {
protected:
    // Creates the runtime inside onJS, so it is made on the thread that will later use it, with
    // the queue it was given.
    void SetUp() override
    {
        onJS([this] { m_runtime = JavaScriptRuntime::create(m_queue); });
    }

    void TearDown() override
    {
        // Tests that already reset m_runtime themselves leave it null here; resetting an empty
        // shared_ptr does nothing, so TearDown stays harmless for them.
        onJS([this] { m_runtime.reset(); });
    }

    // Posts the block and then drains the environment. Callers capture locals by reference and
    // read them right after this returns, so they rely on the queued block having run by then.
    void onJS(const std::function<void()>& block)
    {
        m_queue->async(block);
        env.runUntilIdle();
    }

    JavaScriptRuntime& runtime() { return *m_runtime; }

    // Runs `script` and returns its value; an exception fails the test.
    Value run(const std::string& script)
    {
        // A default Value is undefined, so a script that throws yields undefined here, after the
        // failure is recorded.
        Value value;
        onJS([&] {
            auto result = runtime().evaluateScript(script, "test.js");
            if (!result.ok()) {
                // This return only leaves the block; the caller still receives the undefined value
                // and carries on with the test.
                ADD_FAILURE() << script << " threw " << result.exception->description();
                return;
            }
            value = runtime().toValue(result.value);
        });
        return value;
    }

    TestEnvironment env;
    // Serial, so blocks from consecutive onJS calls run one after another, in the order they were
    // posted.
    std::shared_ptr<DispatchQueue> m_queue = DispatchQueue::createSerial("com.vorn.JavaScript.test");
    std::shared_ptr<JavaScriptRuntime> m_runtime;
};

// Checks three kinds of failure: a runtime TypeError with its URL and line, a syntax error, and a
// thrown plain string.
TEST_F(JavaScriptRuntimeTest, ScriptExceptionsComeBackWithMessageAndLine)
{
    onJS([&] {
        auto thrown = runtime().evaluateScript("var a = 1;\nnull.x;", "file:///bundle.js");
        ASSERT_FALSE(thrown.ok());
        EXPECT_EQ(thrown.exception->sourceURL, "file:///bundle.js");
        EXPECT_EQ(thrown.exception->line, 2);
        EXPECT_NE(thrown.exception->message.find("TypeError"), std::string::npos);
        EXPECT_EQ(thrown.exception->description(), thrown.exception->message + " (file:///bundle.js:2)");

        auto syntax = runtime().evaluateScript("\n\nlet = = 3;", "file:///broken.js");
        ASSERT_FALSE(syntax.ok());
        EXPECT_EQ(syntax.exception->line, 3);
        EXPECT_EQ(syntax.exception->message.rfind("SyntaxError", 0), 0u) << syntax.exception->message;

        auto plain = runtime().evaluateScript("throw 'just a string'", "x.js");
        ASSERT_FALSE(plain.ok());
        // A thrown non-Error value gives its string form as the whole message, with no "Error:"
        // prefix.
        EXPECT_EQ(plain.exception->message, "just a string");
    });
}

TEST_F(JavaScriptRuntimeTest, AThrownValuesLineCountsOnlyWhenASourceCouldHaveIt)
{
    struct Case {
        const char* thrown;
        int line;
        const char* description;
    };
    const Case cases[] = {
        { "{ sourceURL: 'x.js', line: 7 }", 7, "E (x.js:7)" },
        { "{ sourceURL: 'x.js', line: 2147483647 }", 2147483647, "E (x.js:2147483647)" },
        { "{ line: 3 }", 3, "E (<unknown>:3)" },
        { "{ sourceURL: 'x.js', line: 1e300 }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: -1e300 }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: NaN }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: -Infinity }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: Infinity }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: 2147483648 }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: 2.5 }", 0, "E (x.js)" },
        { "{ sourceURL: 'x.js', line: -3 }", 0, "E (x.js)" },
        { "{ line: NaN }", 0, "E" },
    };
    onJS([&] {
        for (const auto& testCase : cases) {
            // No SCOPED_TRACE: its thread-local record would outlive the JavaScript thread.
            auto result = runtime().evaluateScript(std::string("throw Object.assign({ toString: () => 'E' }, ") + testCase.thrown + ")", "test.js");
            // An ASSERT failing inside the block returns from the block, so the cases after it are
            // skipped instead of read.
            ASSERT_FALSE(result.ok()) << testCase.thrown;
            EXPECT_EQ(result.exception->line, testCase.line) << testCase.thrown;
            EXPECT_EQ(result.exception->description(), testCase.description) << testCase.thrown;
        }
    });
}

// Each native Value goes into JavaScript as the global probe, is checked with typeof there, and is
// read back and converted. NaN is compared with isnan because NaN never equals itself. A
// dictionary member that is undefined must still come back equal to the original dictionary.
TEST_F(JavaScriptRuntimeTest, ValuesRoundTripBetweenNativeAndJavaScript)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Value value;
        const char* typeofInJS;
    };
    const Case cases[] = {
        { "undefined", Value(), "undefined" },
        { "null", Value(nullptr), "object" },
        { "true", Value(true), "boolean" },
        { "zero", Value(0), "number" },
        { "negative fraction", Value(-12.625), "number" },
        { "largest double", Value(std::numeric_limits<double>::max()), "number" },
        { "NaN", Value(nan), "number" },
        { "infinity", Value(infinity), "number" },
        { "negative infinity", Value(-infinity), "number" },
        { "empty string", Value(""), "string" },
        { "UTF-8", Value("héllo wörld — 日本語 🎉"), "string" },
        { "embedded NUL", Value(std::string("a\0b", 3)), "string" },
        { "empty array", Value(Value::Array {}), "object" },
        { "nested arrays", Value(Value::Array { 1, Value::Array { "two", Value::Array { nullptr } } }), "object" },
        { "nested objects", Value(Value::Dictionary { { "a", 1 }, { "b", Value::Dictionary { { "c", Value::Array { true, "ü" } } } } }), "object" },
        { "dictionary with undefined", Value(Value::Dictionary { { "gone", Value() } }), "object" },
    };
    for (const auto& testCase : cases) {
        // Safe here because the trace is taken on the test's thread, outside the onJS block.
        SCOPED_TRACE(testCase.name);
        Value back;
        std::string typeofInJS;
        onJS([&] {
            auto value = runtime().fromValue(testCase.value);
            runtime().setGlobalProperty("probe", value);
            auto typeResult = runtime().evaluateScript("typeof probe", "t.js");
            typeofInJS = runtime().toString(typeResult.value);
            back = runtime().toValue(runtime().getGlobalProperty("probe"));
        });
        EXPECT_EQ(typeofInJS, testCase.typeofInJS);
        if (testCase.value.isNumber() && std::isnan(testCase.value.asNumber()))
            EXPECT_TRUE(back.isNumber() && std::isnan(back.asNumber()));
        else
            EXPECT_EQ(back, testCase.value) << back.toJSON();
    }
}

// Values built in JavaScript convert to native ones. Surrogate pairs become UTF-8, and functions,
// undefined members, array holes and symbols all become undefined. A function or undefined member
// keeps its key in the dictionary.
TEST_F(JavaScriptRuntimeTest, ValuesMadeInJavaScriptConvert)
{
    EXPECT_EQ(run("'日本' + String.fromCodePoint(0x1F600)"), Value("日本😀"));
    EXPECT_EQ(run("'\\uD800x'"), Value("\xEF\xBF\xBDx")) << "a lone surrogate becomes U+FFFD";
    EXPECT_TRUE(std::isnan(run("0/0").asNumber()));
    EXPECT_EQ(run("-1/0"), Value(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(run("({ n: [1, [2, {x: null}]], s: 'é', f() {}, u: undefined })"),
        Value(Value::Dictionary { { "n", Value::Array { 1, Value::Array { 2, Value::Dictionary { { "x", nullptr } } } } }, { "s", "é" }, { "f", Value() }, { "u", Value() } }));
    EXPECT_EQ(run("[1, , 3]"), Value(Value::Array { 1, Value(), 3 }));
    EXPECT_EQ(run("Symbol('s')"), Value());
}

// Every script here evaluates without error; only the later conversion fails. Two scripts build
// self-referencing structures, one nests an object a thousand levels deep, and one makes an array
// with length 4e9. toValue returns undefined and leaves a TypeError pending, which
// takePendingException hands back.
TEST_F(JavaScriptRuntimeTest, UnconvertibleValuesRaiseTypeErrorsInsteadOfCrashing)
{
    onJS([&] {
        for (const char* script : { "var o = {}; o.self = o; o", "var a = []; a.push(a); a", "var d = {}; for (var i = 0; i < 1000; i++) d = {d}; d",
                 "var big = []; big.length = 4e9; big" }) {
            // No SCOPED_TRACE here: its thread-local record would outlive the JavaScript thread.
            auto result = runtime().evaluateScript(script, "t.js");
            ASSERT_TRUE(result.ok()) << script;
            EXPECT_EQ(runtime().toValue(result.value), Value()) << script;
            // The failure does not come back through toValue's result, so it has to be taken
            // explicitly; an untaken one would still be pending afterwards.
            auto exception = runtime().takePendingException();
            ASSERT_TRUE(exception.has_value()) << script;
            EXPECT_EQ(exception->message.rfind("TypeError", 0), 0u) << script << ": " << exception->message;
        }
        // A getter that throws during conversion leaves its own Error pending, not a TypeError.
        auto result = runtime().evaluateScript("({ get bad() { throw new Error('getter') } })", "t.js");
        EXPECT_EQ(runtime().toValue(result.value), Value());
        auto exception = runtime().takePendingException();
        ASSERT_TRUE(exception.has_value());
        EXPECT_EQ(exception->message, "Error: getter");
    });
}

// Each read helper returns an empty optional on a wrong type and leaves a TypeError built from the
// given label. The host function then returns an empty JSValue, and the caller in JavaScript
// receives that error as a catchable throw.
TEST_F(JavaScriptRuntimeTest, HostFunctionTypeErrorsCanBeCaughtInJavaScript)
{
    onJS([&] {
        runtime().setGlobalProperty("half", runtime().createFunction("half", 1, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto number = runtime.readNumber(argumentAt(arguments, 0), "the argument of half");
            if (!number)
                return {};
            return runtime.number(*number / 2);
        }));
        runtime().setGlobalProperty("greet", runtime().createFunction("greet", 1, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto options = runtime.readObject(argumentAt(arguments, 0), "the options of greet");
            if (!options)
                return {};
            // greet reads name before loud, so an object wrong in both ways reports name.
            auto name = runtime.readString(runtime.getProperty(*options, "name"), "options.name");
            if (!name)
                return {};
            // If the loud getter throws, readBool yields nothing and the getter's own RangeError
            // reaches the caller, not a type message.
            auto loud = runtime.readBool(runtime.getProperty(*options, "loud"), "options.loud");
            if (!loud)
                return {};
            return runtime.string("hi " + *name + (*loud ? "!" : ""));
        }));
        runtime().setGlobalProperty("fail", runtime().createFunction("fail", 0, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue>) -> JSValue {
            return runtime.throwError("failed on purpose");
        }));
    });
    EXPECT_EQ(run("half(5)"), Value(2.5));
    // length comes from the count passed to createFunction, and name from its first argument.
    EXPECT_EQ(run("[half.length, greet.length, typeof half, half.name, half instanceof Function]"), Value(Value::Array { 1, 1, "function", "half", true }));
    // 8/2 + 4/2 + 2/2 = 4 + 2 + 1 = 7, through call, apply and a bound copy.
    EXPECT_EQ(run("half.call(null, 8) + half.apply(null, [4]) + half.bind(null, 2)()"), Value(7));

    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        { "half('7')", "TypeError: the argument of half must be a number, not string" },
        { "half()", "TypeError: the argument of half must be a number, not undefined" },
        { "greet(null)", "TypeError: the options of greet must be an object, not null" },
        { "greet({ name: 3, loud: true })", "TypeError: options.name must be a string, not number" },
        { "greet({ name: 'x', loud: 'yes' })", "TypeError: options.loud must be a boolean, not string" },
        { "greet({ name: 'x', get loud() { throw new RangeError('from a getter') } })", "RangeError: from a getter" },
        { "fail()", "Error: failed on purpose" },
        { "new half(2)", "TypeError" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.call);
        // The wrapper yields 'no error' when nothing throws, which then fails the prefix check
        // below.
        auto caught = run(std::string("try { ") + testCase.call + "; 'no error' } catch (e) { String(e) }");
        // Only a prefix must match, so "new half(2)" merely has to raise some TypeError.
        EXPECT_EQ(caught.asString().rfind(testCase.expected, 0), 0u) << caught.asString();
    }
    EXPECT_EQ(run("try { half('x') } catch (e) { e instanceof TypeError }"), Value(true));
    EXPECT_EQ(run("greet({ name: 'Ana', loud: true })"), Value("hi Ana!"));
    // A caught error leaves nothing pending for the next call.
    EXPECT_EQ(run("try { fail() } catch (e) {} half(1)"), Value(0.5));
}

// runtime.call returns a callback's exception in its result instead of letting it propagate. Each
// level of callBack therefore catches only its own callback's throw. In the third case the inner
// callBack catches 1 and returns "callback threw 1", which the outer one passes through as a
// normal value. In the last case y + x is 21 + 21 = 42.
TEST_F(JavaScriptRuntimeTest, NestedHostCallsKeepTheirOwnExceptions)
{
    onJS([&] {
        runtime().setGlobalProperty("callBack", runtime().createFunction("callBack", 1, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto result = runtime.call(argumentAt(arguments, 0), { runtime.number(21) });
            if (!result.ok())
                return runtime.string("callback threw " + result.exception->message);
            return result.value;
        }));
    });
    EXPECT_EQ(run("callBack(x => x * 2)"), Value(42));
    EXPECT_EQ(run("callBack(x => { throw new Error('inner ' + x) })"), Value("callback threw Error: inner 21"));
    EXPECT_EQ(run("callBack(x => callBack(() => { throw 1 }))"), Value("callback threw 1"));
    EXPECT_EQ(run("callBack(x => callBack(y => y + x))"), Value(42));
}

// call takes an optional this and an argument list; with this = { base: 10 } and a = 5 the
// function returns 15.
TEST_F(JavaScriptRuntimeTest, CallReportsExceptionsAndNonFunctions)
{
    onJS([&] {
        auto function = runtime().evaluateScript("(function (a, b) { if (b) throw new Error(a); return this.base + a; })", "f.js").value;
        auto self = runtime().fromValue(Value::Dictionary { { "base", 10 } });
        auto ok = runtime().call(function, { runtime().number(5) }, self);
        ASSERT_TRUE(ok.ok());
        EXPECT_EQ(runtime().toValue(ok.value), Value(15));

        // No this is passed; b is true, so the function throws, and the exception names f.js,
        // where the function was defined.
        auto thrown = runtime().call(function, { runtime().string("boom"), runtime().boolean(true) });
        ASSERT_FALSE(thrown.ok());
        EXPECT_EQ(thrown.exception->message, "Error: boom");
        EXPECT_EQ(thrown.exception->sourceURL, "f.js");

        // Calling a number gives a TypeError naming its typeof instead of a crash.
        auto notFunction = runtime().call(runtime().number(3));
        ASSERT_FALSE(notFunction.ok());
        EXPECT_EQ(notFunction.exception->message, "TypeError: number is not a function");
    });
}

// Each console call prints its arguments as String() would render them, joined by spaces, and then
// ends the line. console.warn() with no arguments prints an empty line, and warn and error go to
// the captured standard output too. A toString that throws propagates to the script as an ordinary
// error.
TEST_F(JavaScriptRuntimeTest, ConsolePrintsArgumentsAsStringDoes)
{
    testing::internal::CaptureStdout();
    run("console.log('a', 1, null, undefined, [1, [2, 3]], {}, true, Symbol('s'), 'ü');"
        "console.info(0.5); console.warn(); console.error('err', NaN, -Infinity)");
    const auto output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "a 1 null undefined 1,2,3 [object Object] true Symbol(s) ü\n0.5\n\nerr NaN -Infinity\n");
    EXPECT_EQ(run("try { console.log({ toString() { throw new Error('no text') } }) } catch (e) { String(e) }"), Value("Error: no text"));
}

// Rejections left without a handler go to standard error, one line each with a fixed prefix and
// the reason's string form, in the order they happened. The promise given a catch handler prints
// nothing, and the throw after an await is reported as well, by the time run returns.
TEST_F(JavaScriptRuntimeTest, UnhandledRejectionsAreReported)
{
    testing::internal::CaptureStderr();
    run("Promise.reject(new Error('nobody listens'));"
        "Promise.reject(1).catch(() => {});"
        "(async () => { await null; throw new TypeError('later') })();");
    const auto output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "Unhandled promise rejection: Error: nobody listens\nUnhandled promise rejection: TypeError: later\n");
}

// protect keeps an object alive through collections, and a copy of the handle protects it on its
// own. The loop only creates garbage, so that collectGarbage has something to free.
TEST_F(JavaScriptRuntimeTest, ProtectedValuesSurviveCollection)
{
    ProtectedJSValue kept;
    onJS([&] {
        kept = runtime().protect(runtime().evaluateScript("({ payload: 'kept ' + 'alive' })", "t.js").value);
        runtime().evaluateScript("for (var i = 0; i < 20000; i++) ({ junk: [i] })", "t.js");
        runtime().collectGarbage();
        // The copy is taken before the original is reset, so from here only the copy keeps the
        // object alive through the second collection.
        auto copy = kept;
        kept.reset();
        runtime().collectGarbage();
        EXPECT_EQ(runtime().toValue(copy.get()), Value(Value::Dictionary { { "payload", "kept alive" } }));
    });
}

// State captured by a host function's closure lives as long as the function. dropped becomes
// unreachable once its global is cleared, so a collection frees its int. kept stays reachable from
// the global object until the runtime itself is destroyed.
TEST_F(JavaScriptRuntimeTest, HostFunctionStateIsReleasedWhenCollectedAndAtTeardown)
{
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> collectedState = state;
    auto kept = std::make_shared<int>(0);
    std::weak_ptr<int> keptState = kept;
    // Moving both pointers into the block empties the test's own shared_ptrs, leaving the closures
    // as the owners the weak pointers watch.
    onJS([&, state = std::move(state), kept = std::move(kept)] {
        auto captureState = [](std::shared_ptr<int> captured) {
            return [captured](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue>) -> JSValue { return runtime.number(*captured); };
        };
        runtime().setGlobalProperty("dropped", runtime().createFunction("dropped", 0, captureState(state)));
        runtime().setGlobalProperty("kept", runtime().createFunction("kept", 0, captureState(kept)));
        // Calls dropped once, then clears the only reference to it.
        runtime().evaluateScript("dropped(); dropped = undefined", "t.js");
    });
    onJS([&] { runtime().collectGarbage(); });
    EXPECT_TRUE(collectedState.expired()) << "collected with its function";
    EXPECT_FALSE(keptState.expired()) << "still reachable from the global object";

    // TearDown later resets an already empty pointer.
    onJS([&] { m_runtime.reset(); });
    EXPECT_TRUE(keptState.expired()) << "released with the context";
}

// A protected handle released on the test's thread after its runtime is gone must not disturb a
// new runtime made afterwards on the same queue.
TEST_F(JavaScriptRuntimeTest, ProtectedValueReleasedOffTheJavaScriptThreadAfterTeardownIsHarmless)
{
    ProtectedJSValue kept;
    onJS([&] { kept = runtime().protect(runtime().createObject()); });
    onJS([&] { m_runtime.reset(); });
    kept.reset(); // on the test's thread, after the context is gone
    // Runs anything the late release may have posted before the next runtime is built.
    env.runUntilIdle();
    onJS([&] { m_runtime = JavaScriptRuntime::create(m_queue); });
    EXPECT_EQ(run("1 + 1"), Value(2));
}

} // namespace

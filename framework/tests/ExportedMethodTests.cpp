/*
 * Tests how native module methods are exposed to JavaScript through the bridge: argument
 * conversion, arity and type checks, callbacks, promises and blocking synchronous calls.
 * ArgumentProbe is exported as a module, and the fixture fetches the bridge's instance by name.
 * Each probe method counts its calls and stores what it received, so a test runs a script with
 * run(), which lets the queues settle, and then inspects the native side. The death test checks
 * that ExportedMethod::make compares a selector-style name against its parameter list.
 */
#include "framework/ExportedMethod.h"
#include "framework/ModuleRegistry.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Records what its methods were called with.
class ArgumentProbe : public NativeModule {
public:
    // Each colon-ended part of a selector stands for one parameter. A PromiseResolver counts as
    // two parts, resolver: and rejecter:, so settle's four parts match its three parameters while
    // JavaScript sees only two arguments.
    ArgumentProbe()
    {
        exportMethod("numbers:integer:single:", &ArgumentProbe::numbers);
        exportMethod("texts:maybe:flag:", &ArgumentProbe::texts);
        exportMethod("containers:array:anything:", &ArgumentProbe::containers);
        exportMethod("callBack:", &ArgumentProbe::callBack);
        exportMethod("callBackTwice:", &ArgumentProbe::callBackTwice);
        exportMethod("settle:value:resolver:rejecter:", &ArgumentProbe::settle);
        exportBlockingSynchronousMethod("install", &ArgumentProbe::install);
        exportBlockingSynchronousMethod("echo:", &ArgumentProbe::echo);
    }

    // record keeps the float widened back to double, and singleValue keeps it as a float, so a
    // test can see both the narrowed value and its overflow.
    void numbers(double number, int integer, float single)
    {
        ++calls;
        record = Value::Array { number, integer, static_cast<double>(single) };
        singleValue = single;
    }
    void texts(std::string text, std::optional<std::string> maybe, bool flag)
    {
        ++calls;
        record = Value::Array { text, maybe ? Value(*maybe) : Value("<none>"), flag };
    }
    void containers(Value::Dictionary dictionary, Value::Array array, Value anything)
    {
        ++calls;
        record = Value::Array { dictionary, array, anything };
    }
    void callBack(ResponseCallback callback)
    {
        ++calls;
        // The values arrive in JavaScript as separate arguments, in this order.
        callback({ "done", 2, true, nullptr });
    }
    void callBackTwice(ResponseCallback callback)
    {
        ++calls;
        callback({ "first" });
        // Only the first call reaches JavaScript; the test shows that this second call is dropped.
        callback({ "second" });
    }
    // Settles the promise in the way how names. "keep" stores the resolver without settling it, so
    // a test can drop it later.
    void settle(std::string how, Value value, PromiseResolver resolver)
    {
        ++calls;
        if (how == "resolve")
            resolver.resolve(value);
        else if (how == "resolveNothing")
            resolver.resolve();
        else if (how == "reject")
            resolver.reject("ERROR", value.asString());
        else if (how == "rejectWithError")
            resolver.reject("error", "Failed", Value::Dictionary { { "domain", "Probe" } });
        else if (how == "resolveThenReject") {
            // Only the first settlement counts: the promise resolves with value, and the later
            // reject is ignored.
            resolver.resolve(value);
            resolver.reject("ERROR", "too late");
        } else if (how == "keep")
            kept = resolver;
    }
    bool install()
    {
        ++calls;
        // Records whether the call ran on the JavaScript queue.
        installedOnJavaScriptThread = bridge()->javaScriptQueue()->isCurrent();
        return true;
    }
    Value echo(Value value) { return value; }

    // calls lets the type-error test show that refused calls never reached native code.
    int calls = 0;
    Value record;
    float singleValue = 0;
    bool installedOnJavaScriptThread = false;
    PromiseResolver kept;
};

} // namespace

VORN_EXPORT_MODULE(ArgumentProbe);

namespace {

class ExportedMethodTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Set-up stops here if the bridge has no module by that name, or if the module is not an
        // ArgumentProbe.
        probe = module<ArgumentProbe>("ArgumentProbe");
        ASSERT_TRUE(probe);
    }

    std::shared_ptr<ArgumentProbe> probe;
};

TEST_F(ExportedMethodTest, ArgumentsConvertToTheParameterTypes)
{
    // 17.9 arrives as 17 because the int parameter drops the fraction, and 0.1 arrives as the
    // nearest float, which is not the double 0.1.
    run("host.modules.ArgumentProbe.numbers(1.5, 17.9, 0.1)");
    EXPECT_EQ(probe->record, Value(Value::Array { 1.5, 17, static_cast<double>(0.1f) }));
    EXPECT_EQ(probe->singleValue, 0.1f);
    // -17.9 becomes -17, truncated toward zero, and 1e300 overflows the float parameter to
    // infinity.
    run("host.modules.ArgumentProbe.numbers(-0, -17.9, 1e300)");
    EXPECT_EQ(probe->record.asArray()[1], Value(-17)) << "the fraction is dropped toward zero";
    EXPECT_EQ(probe->singleValue, HUGE_VALF) << "beyond a float's range is infinity";

    run("host.modules.ArgumentProbe.texts('a', null, true)");
    EXPECT_EQ(probe->record, Value(Value::Array { "a", "<none>", true }));
    run("host.modules.ArgumentProbe.texts('', 'b', false)");
    EXPECT_EQ(probe->record, Value(Value::Array { "", "b", false }));
    run("host.modules.ArgumentProbe.texts('', undefined, false)");
    EXPECT_EQ(probe->record.asArray()[1], Value("<none>"));

    run("host.modules.ArgumentProbe.containers({ uri: 'x', size: [1, 2] }, [1, 'two', null], () => 1)");
    EXPECT_EQ(probe->record, Value(Value::Array { Value::Dictionary { { "uri", "x" }, { "size", Value::Array { 1, 2 } } }, Value::Array { 1, "two", nullptr }, Value() }));
    // The six scripts above each reached their method once.
    EXPECT_EQ(probe->calls, 6);
}

TEST_F(ExportedMethodTest, WrongArgumentsThrowATypeErrorAndTheMethodDoesNotRun)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // Arity is checked before types. A type error names the 1-based position of the argument, the
    // argument's selector part when it has one (the first argument shares the method name, so it
    // has none), and the JavaScript type received. Arrays and functions do not count as objects,
    // and a cyclic object fails during conversion.
    const Case cases[] = {
        { "numbers(1, 2)", "TypeError: ArgumentProbe.numbers takes 3 arguments, not 2" },
        { "numbers(1, 2, 3, 4)", "TypeError: ArgumentProbe.numbers takes 3 arguments, not 4" },
        { "numbers('1', 2, 3)", "TypeError: argument 1 of ArgumentProbe.numbers must be a number, not string" },
        { "numbers(1, NaN, 3)", "TypeError: argument 2 (integer) of ArgumentProbe.numbers must be a number within the range of a 32-bit integer, not NaN" },
        { "numbers(1, 2 ** 31, 3)", "TypeError: argument 2 (integer) of ArgumentProbe.numbers must be a number within the range of a 32-bit integer, not 2147483648" },
        { "numbers(1, 2, undefined)", "TypeError: argument 3 (single) of ArgumentProbe.numbers must be a number, not undefined" },
        { "texts(null, 'a', true)", "TypeError: argument 1 of ArgumentProbe.texts must be a string, not null" },
        { "texts('a', 3, true)", "TypeError: argument 2 (maybe) of ArgumentProbe.texts must be a string, not number" },
        { "texts('a', 'b', 1)", "TypeError: argument 3 (flag) of ArgumentProbe.texts must be a boolean, not number" },
        { "containers([], [], 1)", "TypeError: argument 1 of ArgumentProbe.containers must be an object, not array" },
        { "containers(() => 1, [], 1)", "TypeError: argument 1 of ArgumentProbe.containers must be an object, not function" },
        { "containers({}, { length: 1 }, 1)", "TypeError: argument 2 (array) of ArgumentProbe.containers must be an array, not object" },
        { "containers((() => { const o = {}; o.self = o; return o; })(), [], 1)", "TypeError: Cannot convert a cyclic structure to a native value" },
        { "callBack('done')", "TypeError: argument 1 of ArgumentProbe.callBack must be a function, not string" },
        { "settle('resolve')", "TypeError: ArgumentProbe.settle takes 2 arguments, not 1" },
        { "install(1)", "TypeError: ArgumentProbe.install takes 0 arguments, not 1" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.call);
        EXPECT_EQ(run(std::string("attempt(() => host.modules.ArgumentProbe.") + testCase.call + ")"), Value(testCase.error));
    }
    // None of the refused calls reached native code.
    EXPECT_EQ(probe->calls, 0);
}

TEST_F(ExportedMethodTest, PromisesResolveAndRejectWithCodeAndMessage)
{
    // resolve(null) arrives as null, whose typeof is "object", while resolve() arrives as
    // undefined. A rejection becomes an Error carrying its code and message, and nativeError only
    // when the native side passed a dictionary.
    run(R"(
        const settle = (how, value) => host.modules.ArgumentProbe.settle(how, value).then(
            (result) => log(how, typeof result, result === undefined ? "undefined" : result),
            (error) => log(how, error instanceof Error, error.code, error.message, error.nativeError === undefined ? "none" : error.nativeError));
        settle("resolve", { icon: "Dark" });
        settle("resolve", null);
        settle("resolveNothing", "ignored");
        settle("reject", "Alternate icons not supported");
        settle("rejectWithError", null);
        settle("resolveThenReject", "first");
    )");
    EXPECT_EQ(logged().toJSON(), "["
                                 R"(["resolve","object",{"icon":"Dark"}],)"
                                 R"(["resolve","object",null],)"
                                 R"(["resolveNothing","undefined","undefined"],)"
                                 R"(["reject",true,"ERROR","Alternate icons not supported","none"],)"
                                 R"(["rejectWithError",true,"error","Failed",{"domain":"Probe"}],)"
                                 R"(["resolveThenReject","string","first"])"
                                 "]");
}

TEST_F(ExportedMethodTest, AResolverDroppedUnsettledLeavesThePromisePending)
{
    run("host.modules.ArgumentProbe.settle('keep', null).then(() => log('settled'), () => log('settled'))");
    // Replacing the stored resolver drops it without settling the promise. After the queues run,
    // neither handler has logged, so dropping a resolver does not reject the promise.
    probe->kept = PromiseResolver();
    env.runUntilIdle();
    EXPECT_EQ(logged(), Value(Value::Array {}));
}

TEST_F(ExportedMethodTest, CallbacksSpreadTheirValuesAndDeliverOnce)
{
    run(R"(
        host.modules.ArgumentProbe.callBack((...values) => log(values));
        host.modules.ArgumentProbe.callBackTwice((...values) => log(values));
    )");
    EXPECT_EQ(logged(), Value(Value::Array { Value::Array { "done", 2, true, nullptr }, Value::Array { "first" } }));
}

TEST_F(ExportedMethodTest, BlockingSynchronousMethodsReturnTheirValueDirectly)
{
    // evaluate is called directly, without run, because a blocking synchronous method hands back
    // its value before any queue runs.
    EXPECT_EQ(bridge->evaluate("host.modules.ArgumentProbe.install()"), Value(true));
    EXPECT_TRUE(probe->installedOnJavaScriptThread);
    EXPECT_EQ(bridge->evaluate("JSON.stringify(host.modules.ArgumentProbe.echo({ a: [1, 'b'] }))"), Value(R"({"a":[1,"b"]})"));
    // An asynchronous method without a resolver returns undefined at once; one with a
    // PromiseResolver returns a Promise.
    EXPECT_EQ(bridge->evaluate("typeof host.modules.ArgumentProbe.numbers(1, 2, 3)"), Value("undefined"));
    EXPECT_EQ(bridge->evaluate("host.modules.ArgumentProbe.settle('resolve', 1) instanceof Promise"), Value(true));
}

TEST(ExportedMethodDeathTest, DeclarationsMustMatchTheirNativeName)
{
    // The threadsafe style re-runs the test binary for each death check instead of forking the
    // current process.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto make = [](const char* name, MethodKind kind, std::vector<ArgumentType> parameters) {
        ExportedMethod::make(name, kind, std::move(parameters), nullptr);
    };
    // "setAppIcon:safe:" has two parts but one parameter. In the next case the Promise parameter
    // counts as two parts, so String, Bool and Promise need four parts against the three given.
    EXPECT_DEATH(make("setAppIcon:safe:", MethodKind::Asynchronous, { ArgumentType::String }), "2 parts for arguments, the method takes 1");
    EXPECT_DEATH(make("setAppIcon:safe:resolver:", MethodKind::Asynchronous, { ArgumentType::String, ArgumentType::Bool, ArgumentType::Promise }), "3 parts for arguments, the method takes 4");
    EXPECT_DEATH(make("get:rejecter:", MethodKind::Asynchronous, { ArgumentType::Promise, ArgumentType::Bool }), "must be the last parameter");
    EXPECT_DEATH(make("install:resolver:rejecter:", MethodKind::BlockingSynchronous, { ArgumentType::Any, ArgumentType::Promise }), "takes no PromiseResolver");
    EXPECT_DEATH(make(":", MethodKind::Asynchronous, { ArgumentType::Any }), "the name is empty");
    // The JavaScript name is the part of the selector before its first colon.
    EXPECT_EQ(ExportedMethod::make("getAppIcon:rejecter:", MethodKind::Asynchronous, { ArgumentType::Promise }, nullptr).jsName, "getAppIcon");
}

} // namespace

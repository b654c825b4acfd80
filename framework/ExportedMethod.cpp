/*
 * Validates and describes a module's exported methods. make() checks a selector-style native name
 * against the parameter types, allowing one colon per parameter plus one extra for a trailing
 * PromiseResolver. It takes the JavaScript name from the text before the first colon. The other
 * members read that stored data for dispatching calls and for error messages.
 */
#include "framework/ExportedMethod.h"

#include "platform/foundation/Fatal.h"

#include <algorithm>

namespace {

std::vector<std::string> selectorPieces(const std::string& nativeName)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits at each colon and drops anything after the last one: "setAppIcon:safe:" gives
    // ["setAppIcon", "safe"].
    for (size_t colon = nativeName.find(':'); colon != std::string::npos; colon = nativeName.find(':', start)) {
        pieces.push_back(nativeName.substr(start, colon - start));
        start = colon + 1;
    }
    return pieces;
}

} // namespace

size_t ExportedMethod::jsArgumentCount() const
{
    // The resolver is supplied natively, not by JavaScript, so a promise method with parameters
    // [String, Promise] takes one JavaScript argument.
    return returnsPromise() ? parameters.size() - 1 : parameters.size();
}

bool ExportedMethod::returnsPromise() const
{
    return !parameters.empty() && parameters.back() == ArgumentType::Promise;
}

std::string ExportedMethod::describeArgument(const std::string& moduleName, size_t index) const
{
    auto description = "argument " + std::to_string(index + 1);
    const auto pieces = selectorPieces(nativeName);
    // Piece 0 is the method name itself, so the first argument never gets a label; empty pieces,
    // as in "a::", are left out too.
    if (index > 0 && index < pieces.size() && !pieces[index].empty())
        description += " (" + pieces[index] + ")";
    return description + " of " + moduleName + "." + jsName;
}

ExportedMethod ExportedMethod::make(std::string nativeName, MethodKind kind, std::vector<ArgumentType> parameters, Invoker invoke)
{
    const auto fail = [&](const std::string& why) { fatal("cannot export \"" + nativeName + "\": " + why); };
    const auto promise = std::find(parameters.begin(), parameters.end(), ArgumentType::Promise);
    if (promise != parameters.end() && promise + 1 != parameters.end())
        fail("a PromiseResolver must be the last parameter");
    if (promise != parameters.end() && kind == MethodKind::BlockingSynchronous)
        fail("a blocking synchronous method returns its value and takes no PromiseResolver");
    const size_t colons = static_cast<size_t>(std::count(nativeName.begin(), nativeName.end(), ':'));
    // For example, "fetch:resolver:rejecter:" with [String, Promise] has 3 colons and expects 2 +
    // 1 = 3.
    const size_t expected = parameters.size() + (promise != parameters.end() ? 1 : 0);
    if (colons != expected)
        fail("the name has " + std::to_string(colons) + " parts for arguments, the method takes " + std::to_string(expected));
    if (colons > 0 && nativeName.back() != ':')
        fail("a name with arguments ends with a colon");
    // With no colon the whole name is the JavaScript name, as for a method without parameters.
    auto jsName = nativeName.substr(0, nativeName.find(':'));
    if (jsName.empty())
        fail("the name is empty");

    ExportedMethod method;
    method.nativeName = std::move(nativeName);
    method.jsName = std::move(jsName);
    method.kind = kind;
    method.parameters = std::move(parameters);
    method.invoke = std::move(invoke);
    return method;
}

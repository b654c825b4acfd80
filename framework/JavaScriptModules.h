#pragma once

#include "framework/JSValue.h"

class JavaScriptRuntime;
class ModuleRegistry;

// host.modules: an object per registered module, under its JavaScript name,
// with a function per exported method, under the method's JavaScript name.
// A call checks the argument count and types on the JavaScript thread (a
// TypeError naming module, method and argument, and the method does not
// run), then runs a blocking synchronous method at once and returns its value,
// or queues an asynchronous one on the module's call queue and returns
// undefined, or a promise when the method takes a PromiseResolver.
class JavaScriptModules {
public:
    // Builds the object; JavaScript thread.
    static JSValue create(JavaScriptRuntime& runtime, const ModuleRegistry& registry);
};

/*
 * Provides a blocking install that, on the bridge's JavaScript thread, makes a light impact
 * generator and publishes a global object whose haptic function plays it.
 */
#include "Vorn/SimpleJsi.h"

#include "framework/Bridge.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/services/UIImpactFeedbackGenerator.h"

VORN_EXPORT_MODULE(SimpleJsi);

SimpleJsi::SimpleJsi()
{
    exportBlockingSynchronousMethod("install", &SimpleJsi::install);
}

bool SimpleJsi::install()
{
    auto bridge = this->bridge();
    // Another bridge's runtime is not ours to touch from this thread.
    if (!bridge || !bridge->javaScriptQueue()->isCurrent())
        return false;
    auto* runtime = bridge->runtime();
    if (!runtime)
        return false;
    // Each install replaces the generator; functions from earlier installs then play the new one.
    impactFeedbackGenerator = std::make_unique<UIImpactFeedbackGenerator>(UIImpactFeedbackStyle::Light);

    // The function holds the module strongly: it plays the module's newest generator.
    auto self = std::static_pointer_cast<SimpleJsi>(shared_from_this());
    auto haptic = runtime->createFunction("haptic", 0, [self](JavaScriptRuntime& js, const JSValue&, std::span<const JSValue>) {
        self->haptic();
        return js.undefined();
    });
    auto object = runtime->createObject();
    runtime->setProperty(object, "haptic", haptic);
    runtime->setGlobalProperty("simpleJsi", object);
    return true;
}

void SimpleJsi::haptic()
{
    // Before any install there is no generator, so the call does nothing.
    if (!impactFeedbackGenerator)
        return;
    // Preparing just before the impact readies the feedback hardware for it.
    impactFeedbackGenerator->prepare();
    impactFeedbackGenerator->impactOccurred();
}

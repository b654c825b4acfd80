#pragma once

// Viewability tracking for a UI-framework host: the one piece of glimmerwell
// that knows the framework's views.
class Glimmerhost {
public:
    // Glimmer::ignite(), plus trackers for every base view and every
    // scroll-view component's inner scroll view that the UI framework makes
    // from then on. Each hook is installed once however often it runs. Main
    // thread.
    static void ignite();
};

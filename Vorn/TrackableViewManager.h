#pragma once

#include "framework/ViewManager.h"

// Registers "TrackableView" with its props `onStarted`, `onEnded`,
// `immediate`, `minPercentage` and `visibleDuration`. It exports no methods.
class TrackableViewManager : public ViewManager {
public:
    TrackableViewManager();

    std::shared_ptr<UIView> view() override;
};

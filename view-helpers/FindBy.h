#pragma once

#include <memory>
#include <string>

class UIView;

// Looks a view up by id in the tree under `view`, depth first, the receiver
// before its subviews and each subview's subtree before the next: the first
// view whose nativeID, or else whose accessibilityIdentifier, is `id`.
// Views without one never match through it. Writes "nativeId <nativeID>" to
// standard output for every view it visits ("(null)" for none), which shows
// the path a lookup took. Null when nothing matches. Main thread.
std::shared_ptr<UIView> findBy(const std::shared_ptr<UIView>& view, const std::string& id);

#pragma once

#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/UIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

// One button of an alert controller. The handler runs after the alert has
// been dismissed by a tap on the button. Main thread.
class UIAlertAction : public std::enable_shared_from_this<UIAlertAction> {
public:
    using Handler = std::function<void(UIAlertAction& action)>;

    static std::shared_ptr<UIAlertAction> create(std::optional<std::string> title, UIAlertActionStyle style, Handler handler);

    const std::optional<std::string>& title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }

    // Key-value setting of the action's private keys: "titleTextAlignment"
    // takes an alignment name (kCAAlignmentLeft, ...), "image" an image
    // (null removes it). Any other key, or a value of the wrong kind for the
    // key, raises as the platform does: the program ends.
    void setValue(const std::string& value, const std::string& key);
    void setValue(std::shared_ptr<UIImage> value, const std::string& key);
    CATextLayer::AlignmentMode titleTextAlignment() const { return m_titleTextAlignment; }
    const std::shared_ptr<UIImage>& image() const { return m_image; }

    // Runs the handler, once it is the platform's turn to after a tap.
    void performHandler();

private:
    UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler);
    [[noreturn]] static void failKey(const std::string& key);

    std::optional<std::string> m_title;
    UIAlertActionStyle m_style;
    Handler m_handler;
    CATextLayer::AlignmentMode m_titleTextAlignment = CATextLayer::AlignmentMode::Center;
    std::shared_ptr<UIImage> m_image;
};

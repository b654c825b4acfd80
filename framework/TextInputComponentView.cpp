/*
 * Two view managers, one per input kind, come from one template. It exports the same three props,
 * each bound to a TextInputComponentView setter, and makes its view through View::create(). Each
 * concrete view's constructor makes its backed input, a UITextField or a UITextView, and hands it
 * to the base. The base keeps it both as a UIView and as the UITextInput that the setters forward
 * to; init() adds it as a subview.
 */
#include "framework/TextInputComponentView.h"

#include "framework/ModuleRegistry.h"
#include "framework/ViewManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

#include <utility>

namespace {

template <class View>
class TextInputViewManager : public ViewManager {
public:
    TextInputViewManager()
    {
        exportViewProp("text", &TextInputComponentView::setText);
        exportViewProp("placeholder", &TextInputComponentView::setPlaceholder);
        exportViewProp("secureTextEntry", &TextInputComponentView::setSecureTextEntry);
    }

    std::shared_ptr<UIView> view() override { return View::create(); }
};

using SinglelineTextInputViewManager = TextInputViewManager<SinglelineTextInputView>;
using MultilineTextInputViewManager = TextInputViewManager<MultilineTextInputView>;

} // namespace

VORN_EXPORT_VIEW_MANAGER(SinglelineTextInputViewManager);
VORN_EXPORT_VIEW_MANAGER(MultilineTextInputViewManager);

void TextInputComponentView::init()
{
    ComponentView::init();
    addSubview(m_backedInput);
}

void TextInputComponentView::setText(std::string text)
{
    // Props reach the setters on the main thread. The assertion checks this, because the backed
    // input is a view.
    assertMainThread("TextInputComponentView::setText");
    m_textInput.setText(std::move(text));
}

void TextInputComponentView::setPlaceholder(std::string placeholder)
{
    assertMainThread("TextInputComponentView::setPlaceholder");
    m_textInput.setPlaceholder(std::move(placeholder));
}

void TextInputComponentView::setSecureTextEntry(bool secure)
{
    assertMainThread("TextInputComponentView::setSecureTextEntry");
    m_textInput.setSecureTextEntry(secure);
}

void TextInputComponentView::layoutSubviews()
{
    ComponentView::layoutSubviews();
    // Filling the bounds makes the input's size follow the frame JavaScript gives the component.
    m_backedInput->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
}

std::shared_ptr<SinglelineTextInputView> SinglelineTextInputView::create()
{
    return adopt(new SinglelineTextInputView);
}

SinglelineTextInputView::SinglelineTextInputView()
    : TextInputComponentView(UITextField::create())
{
}

std::shared_ptr<MultilineTextInputView> MultilineTextInputView::create()
{
    return adopt(new MultilineTextInputView);
}

MultilineTextInputView::MultilineTextInputView()
    : TextInputComponentView(UITextView::create())
{
}

/*
 * Shows the edit menu as a bubble of buttons in an overlay view on the key window, one button per
 * action the first responder can perform. setMenuVisible drives it: showing needs at least one
 * entry and a visible target, then rebuild makes the bubble and followTarget places it. Hiding
 * drops the bubble, stops the change wait and removes the overlay, with will and did notifications
 * around both. While shown, followTarget calls watchTarget, the overlay's next layout calls
 * followTarget again, and so the bubble tracks its target until nothing of it shows. The overlay
 * and the buttons reach the single instance through sharedMenuController.
 */
#include "platform/uikit/menu_controller.h"

#include "platform/foundation/notification_center.h"
#include "platform/uikit/button.h"
#include "platform/uikit/key_input.h"
#include "platform/uikit/layer.h"
#include "platform/uikit/string_drawing.h"
#include "platform/uikit/window.h"
#include "platform/uikit/window_overlays.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Sizes in points: item height and padding, the gap to the target, the lowest top the bubble may
// take, and the title font.
constexpr double kItemHeight = 36;
constexpr double kItemPadding = 10;
constexpr double kGap = 8;
constexpr double kTopMargin = 20;  // the status bar's
constexpr double kFontSize = 14;

struct Standard {
    const char* action;
    const char* title;
};
// The standard actions, in the order the bubble lists them and ahead of the custom items.
constexpr Standard kStandardActions[] = {
    {"cut", "剪切"},       {"copy", "拷贝"},  {"select", "选择"},
    {"selectAll", "全选"}, {"paste", "粘贴"}, {"delete", "删除"},
};

// Holds the bubble above the screens; its layout places the bubble where the target shows. Of
// the touches beside the bubble it takes those on the target, which only put the menu away;
// the others go on to what lies beneath (the window puts the menu away first).
class MenuOverlay : public View {
public:
    explicit MenuOverlay(std::function<void()> layout) : layout_(std::move(layout)) {}
    // Only touches the controller holds (on the bubble, or on a target that is not a text) land on
    // the overlay; hit testing passes every other point through.
    [[nodiscard]] bool pointInside(Point point, const Event*) const override {
        return MenuController::sharedMenuController().holdsTouchAt(point);
    }
    void touchesBegan(const TouchSet&, const Event*) override {
        MenuController::sharedMenuController().setMenuVisible(false);
    }
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    void layoutSubviews() override { layout_(); }

private:
    std::function<void()> layout_;
};

}  // namespace

MenuController& MenuController::sharedMenuController() {
    static MenuController menu;
    return menu;
}

void MenuController::setTargetRect(const Rect& rect, View* view) {
    // A weak reference does not keep the view alive. targetsView_ records that a view was given,
    // so once that view is gone visibleTarget returns null instead of reading the rect in window
    // coordinates.
    targetView_ = view ? view->sharedView() : nullptr;
    targetsView_ = view != nullptr;
    target_ = rect;
    if (visible_) rebuild();
}

Rect MenuController::visibleTarget() const {
    Window* window = Window::keyWindow();
    if (!window) return Rect::null();
    Rect shown = target_;
    if (targetsView_) {
        const std::shared_ptr<View> view = targetView_.lock();
        if (!view || view->window() != window) return Rect::null();
        shown = view->convertRectToView(target_, nullptr);
        // Each clipping ancestor trims what shows: a row at y 300–344 inside a list clipped at y
        // 320 leaves y 300–320.
        for (const View* around = view->superview(); around; around = around->superview()) {
            if (around->clipsToBounds())
                shown = shown.intersection(around->convertRectToView(around->bounds(), nullptr));
        }
    }
    return shown.intersection(window->bounds());
}

void MenuController::setMenuItems(std::vector<MenuItem> items) {
    items_ = std::move(items);
    if (visible_) rebuild();
}

std::vector<MenuController::Entry> MenuController::entries() const {
    std::vector<Entry> found;
    Window* window = Window::keyWindow();
    Responder* responder = window ? window->firstResponder() : nullptr;
    if (!responder) return found;
    for (const Standard& standard : kStandardActions) {
        const QString action = QString::fromLatin1(standard.action);
        if (responder->canPerformAction(action))
            found.push_back({QString::fromUtf8(standard.title), action});
    }
    // Entries are later matched by title, first match first, so a custom item titled like a
    // standard one performs the standard action.
    for (const MenuItem& item : items_) {
        if (responder->canPerformAction(item.action)) found.push_back({item.title, item.action});
    }
    return found;
}

void MenuController::update() {
    if (visible_) rebuild();
}

void MenuController::rebuild() {
    Window* window = Window::keyWindow();
    if (!window) return;
    shown_ = entries();
    // Made once and reused; capturing this is fine because the controller is a function-local
    // static.
    if (!overlay_) overlay_ = std::make_shared<MenuOverlay>([this] { followTarget(); });
    overlay_->setFrame(window->bounds());
    // The subview list is copied because each removeFromSuperview changes the list being walked.
    for (const auto& subview : std::vector(overlay_->subviews())) subview->removeFromSuperview();
    auto bubble = std::make_shared<View>();
    bubble->setBackgroundColor(Color::colorWithWhite(0.1, 0.9));
    bubble->layer()->setCornerRadius(5);
    bubble->setClipsToBounds(true);
    const Font font = Font::systemFontOfSize(kFontSize);
    double x = 0;
    // Buttons sit side by side from x 0, each as wide as its title plus 10 on both sides, rounded
    // up; a 0.5-point divider goes between neighbours, not after the last. Two titles 28 wide make
    // two 48-point buttons and a 96-point bubble.
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const QString title = shown_[i].title;
        const double width =
            std::ceil(StringDrawing::sizeWithFont(title, font).width + 2 * kItemPadding);
        auto button = std::make_shared<Button>(Rect(x, 0, width, kItemHeight));
        button->setTitle(title, kControlStateNormal);
        button->setFont(font);
        button->setTitleColor(Color::whiteColor(), kControlStateNormal);
        button->setTitleColor(Color::colorWithWhite(0.6), kControlStateHighlighted);
        // The handler goes through performItem by title, so a tap acts only while that title is
        // still on the shown menu.
        button->addTarget(this, kControlEventTouchUpInside, [title](Control&, const Event*) {
            MenuController::sharedMenuController().performItem(title);
        });
        bubble->addSubview(button);
        x += width;
        if (i + 1 < shown_.size()) {
            auto line = std::make_shared<View>(Rect(x, 6, 0.5, kItemHeight - 12));
            line->setBackgroundColor(Color::colorWithWhite(0.5));
            bubble->addSubview(line);
        }
    }
    bubble->setFrame(Rect(0, 0, x, kItemHeight));
    overlay_->addSubview(bubble);
    bubble_ = bubble;
    WindowOverlays::add(*window, overlay_, WindowOverlays::kMenuLevel);
    followTarget();
}

void MenuController::followTarget() {
    Window* window = Window::keyWindow();
    if (!visible_ || !bubble_ || !window) return;
    const Rect target = visibleTarget();
    if (target.isNull()) {
        setMenuVisible(false);
        return;
    }
    // Above the target, else below it, else (no room on either side) inside it at its top.
    const Rect area = window->bounds();
    const double width = bubble_->frame().size.width;
    // Target minY 40 gives top 40−8−36 = −4, under 20, so the bubble goes below at maxY+8; if that
    // overflows the window bottom, top becomes minY+8, clamped between 20 and the window height
    // minus 36.
    double top = target.minY() - kGap - kItemHeight;
    if (top < kTopMargin) top = target.maxY() + kGap;
    if (top + kItemHeight > area.maxY()) {
        top = std::clamp(target.minY() + kGap, kTopMargin,
                         std::max(kTopMargin, area.maxY() - kItemHeight));
    }
    // Centred on the target and kept 5 points in from both sides; the max keeps the clamp range
    // valid, pinning a bubble wider than the window minus 10 at x 5.
    const double left =
        std::clamp(target.midX() - width / 2, 5.0, std::max(5.0, area.size.width - 5 - width));
    const Rect frame(std::round(left), std::round(top), width, kItemHeight);
    // An unmoved bubble is left untouched, so a pass with no movement sets no frame.
    if (bubble_->frame() != frame) bubble_->setFrame(frame);
    watchTarget();
}

void MenuController::watchTarget() {
    // The weak pointer makes the callback do nothing once the overlay is gone.
    Layer::waitForChange(this, [overlay = std::weak_ptr<View>(overlay_)] {
        if (const auto shown = overlay.lock()) shown->setNeedsLayout();
    });
}

bool MenuController::holdsTouchAt(Point location) const {
    if (!visible_) return false;
    if (menuFrame().contains(location)) return true;
    // A touch in a text puts its caret there or presses again; one on any other target (a
    // chat bubble) is only for putting the menu away, and opens no link of it.
    const std::shared_ptr<View> view = targetView_.lock();
    // A text target does not hold the touch, so the tap reaches the text and moves its caret.
    return !dynamic_cast<const KeyInput*>(view.get()) && visibleTarget().contains(location);
}

void MenuController::touchWillBegin(const Window& window, Point location) {
    if (visible_ && overlay_ && overlay_->window() == &window && !holdsTouchAt(location))
        setMenuVisible(false);
}

Rect MenuController::menuFrame() const {
    if (!visible_ || !bubble_) return Rect();
    return bubble_->frame();
}

void MenuController::setMenuVisible(bool visible, bool) {
    // Showing an already shown menu rebuilds it for the current entries; hiding a hidden one does
    // nothing.
    if (visible == visible_) {
        if (visible) rebuild();
        return;
    }
    auto& center = ns::NotificationCenter::defaultCenter();
    if (visible) {
        // Refuses without any notification when nothing can be offered or nothing of the target
        // shows.
        if (entries().empty() || visibleTarget().isNull()) return;
        center.post(kMenuControllerWillShowMenuNotification, this);
        visible_ = true;
        rebuild();
        center.post(kMenuControllerDidShowMenuNotification, this);
        return;
    }
    center.post(kMenuControllerWillHideMenuNotification, this);
    visible_ = false;
    shown_.clear();
    bubble_.reset();
    // Stops the change wait, so the overlay is no longer asked to lay out after hiding.
    Layer::stopWaitingForChange(this);
    if (overlay_) overlay_->removeFromSuperview();
    center.post(kMenuControllerDidHideMenuNotification, this);
}

QStringList MenuController::visibleTitles() const {
    QStringList titles;
    if (!visible_) return titles;
    for (const Entry& entry : shown_) titles << entry.title;
    return titles;
}

bool MenuController::performItem(const QString& title) {
    if (!visible_) return false;
    const auto found = std::find_if(shown_.begin(), shown_.end(),
                                    [&](const Entry& entry) { return entry.title == title; });
    if (found == shown_.end()) return false;
    const QString action = found->action;
    // The menu hides first; the responder is then looked up again and rechecked, and false comes
    // back with the menu already hidden if it can no longer perform the action.
    setMenuVisible(false);
    Window* window = Window::keyWindow();
    Responder* responder = window ? window->firstResponder() : nullptr;
    if (!responder || !responder->canPerformAction(action)) return false;
    // The strong reference keeps the responder alive through performAction even if the action
    // releases its other owners.
    const auto keep = responder->shared_from_this();
    responder->performAction(action);
    return true;
}

}  // namespace ui

/*
 * Turns raw finger input into touches, delivers them, routes typed keys and renders the window's
 * tree. sendTouches keeps one Touch per finger in fingers_: on Began it counts taps, hit-tests,
 * applies exclusive and multiple touch rules and gathers gesture recognizers; later phases update
 * that same Touch. sendEvent then hands the changed touches to recognizers before views, and
 * afterwards ended and cancelled touches leave fingers_. Key methods act through withKeyInput on
 * the key responder when it is a KeyInput. A single file-wide pointer marks the key window.
 */
#include "platform/uikit/window.h"

#include "platform/uikit/event.h"
#include "platform/uikit/gesture_recognizer.h"
#include "platform/uikit/image.h"
#include "platform/uikit/key_input.h"
#include "platform/uikit/menu_controller.h"
#include "platform/uikit/renderer.h"
#include "platform/uikit/screen.h"
#include "platform/uikit/window_overlays.h"

#include <QPainter>

#include <cmath>

namespace ui {

namespace {
// Raw pointer to the one key window; the destructor clears it so it never outlives its window.
Window* gKeyWindow = nullptr;
}  // namespace

Window::Window() : Window(Screen::mainScreen().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() {
    if (gKeyWindow == this) gKeyWindow = nullptr;
}

Window* Window::keyWindow() {
    return gKeyWindow;
}

void Window::makeKeyWindow() {
    gKeyWindow = this;
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

// Asking for the current first responder succeeds without resigning it. A current one that refuses
// leaves it unchanged and returns false; null just clears it. The new responder must be owned by a
// shared pointer for weak_from_this.
bool Window::makeFirstResponder(Responder* responder) {
    Responder* current = firstResponder();
    if (current == responder) return true;
    if (current && (!current->canResignFirstResponder() || !current->resignFirstResponder())) {
        return false;
    }
    firstResponder_ = responder ? responder->weak_from_this() : std::weak_ptr<Responder>();
    return true;
}

void Window::touchDown(Point location, int finger) {
    sendTouches({TouchInput{finger, TouchPhase::Began, location}});
}

void Window::touchMove(Point location, int finger) {
    sendTouches({TouchInput{finger, TouchPhase::Moved, location}});
}

void Window::touchUp(Point location, int finger) {
    sendTouches({TouchInput{finger, TouchPhase::Ended, location}});
}

void Window::cancelAllTouches() {
    std::vector<TouchInput> inputs;
    // Locations are taken in window coordinates. Ignored fingers are not in fingers_ and get no
    // cancel here.
    for (const auto& [finger, touch] : fingers_) {
        inputs.push_back({finger, TouchPhase::Cancelled, touch->locationInView(nullptr)});
    }
    if (!inputs.empty()) sendTouches(inputs);
}

void Window::sendTouches(const std::vector<TouchInput>& inputs) {
    // Holds the window alive while views and recognizers react to the touches.
    const auto keep = sharedView();
    const double now = mediaTime();
    std::vector<std::shared_ptr<Touch>> changed;
    for (const TouchInput& input : inputs) {
        const bool ignored = std::find(ignoredFingers_.begin(), ignoredFingers_.end(),
                                       input.finger) != ignoredFingers_.end();
        if (input.phase == TouchPhase::Began) {
            // A second Began for a finger already down, or for one being ignored, is dropped.
            if (fingers_.contains(input.finger) || ignored) continue;
            auto touch = std::make_shared<Touch>(this, input.location, now);
            const double sinceTap = now - lastTapTime_;
            const double distance = std::hypot(input.location.x - lastTapLocation_.x,
                                               input.location.y - lastTapLocation_.y);
            // For example, a tap ended at 1.0 s at (100, 100) with count 1, then a finger at 1.2 s
            // at (110, 105): 0.2 s is within 0.35 and the distance of about 11 points within 20,
            // so the count is 2. lastTapTime_ starts at -1, so the first touch counts 1.
            touch->tapCount_ =
                lastTapTime_ >= 0 && sinceTap <= kMultiTapInterval && distance <= kMultiTapDistance
                    ? lastTapCount_ + 1
                    : 1;
            // A finger beside the edit menu puts it away and goes on to what it landed on.
            MenuController::sharedMenuController().touchWillBegin(*this, input.location);
            View* hit = hitTest(input.location, nullptr);
            // An exclusive-touch view takes no touch beside others, and lets none begin beside it.
            bool blocked = false;
            // With no other finger down nothing blocks, so an exclusive-touch view still gets a
            // lone touch.
            for (const auto& [finger, other] : fingers_) {
                if ((other->view() && other->view()->isExclusiveTouch()) ||
                    (hit && hit->isExclusiveTouch())) {
                    blocked = true;
                }
            }
            if (blocked) {
                // The blocked finger is remembered so its later phases are dropped until it ends
                // or is cancelled.
                ignoredFingers_.push_back(input.finger);
                continue;
            }
            if (hit) {
                touch->view_ = hit->sharedView();
                for (const auto& [finger, other] : fingers_) {
                    // A second touch on a view without multiple touch is still tracked and offered
                    // to recognizers, but the view is not told of it.
                    if (other->view() == hit && !hit->isMultipleTouchEnabled()) {
                        touch->deliversToView_ = false;
                    }
                }
            }
            // Recognizers are gathered from the hit view up to the root, innermost first.
            for (View* v = hit; v; v = v->superview()) {
                for (const auto& recognizer : v->gestureRecognizers()) {
                    if (recognizer->wantsTouch(*touch)) touch->recognizers_.push_back(recognizer);
                }
            }
            fingers_[input.finger] = touch;
            changed.push_back(std::move(touch));
            continue;
        }
        if (ignored) {
            // An ignored finger is forgotten only once it ends or is cancelled.
            if (input.phase == TouchPhase::Ended || input.phase == TouchPhase::Cancelled) {
                std::erase(ignoredFingers_, input.finger);
            }
            continue;
        }
        const auto found = fingers_.find(input.finger);
        // Phases for a finger never begun here are dropped.
        if (found == fingers_.end()) continue;
        const auto& touch = found->second;
        // The prior location is kept for the touch's previous location.
        touch->previous_ = touch->location_;
        touch->location_ = input.location;
        touch->timestamp_ = now;
        touch->phase_ = input.phase;
        changed.push_back(touch);
    }
    if (changed.empty()) return;

    TouchSet all;
    // The event carries every touch still down, changed or not.
    for (const auto& [finger, touch] : fingers_) all.insert(touch);
    const Event event(now, all);
    sendEvent(event, changed);

    // Only after delivery do ended and cancelled touches leave fingers_; only an ended one sets
    // the tap state the next touch counts from.
    for (const auto& touch : changed) {
        if (touch->phase() != TouchPhase::Ended && touch->phase() != TouchPhase::Cancelled)
            continue;
        if (touch->phase() == TouchPhase::Ended) {
            lastTapTime_ = now;
            lastTapLocation_ = touch->location_;
            lastTapCount_ = touch->tapCount_;
        }
        std::erase_if(fingers_, [&](const auto& entry) { return entry.second == touch; });
    }
}

void Window::sendEvent(const Event& event, const std::vector<std::shared_ptr<Touch>>& changed) {
    // Recognizers see the touches before any view does.
    GestureRecognizer::deliverTouches(changed, event);

    // Views hear each phase in the order the platform sends them.
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                             TouchPhase::Ended, TouchPhase::Cancelled}) {
        std::map<View*, TouchSet> byView;
        std::vector<View*> order;
        for (const auto& touch : changed) {
            // Touches without a view or kept from their view are skipped.
            if (touch->phase() != phase || !touch->view() || !touch->deliversToView_) continue;
            // A view hears later phases of a touch only if it heard that touch begin.
            if (phase != TouchPhase::Began && !touch->viewBegan_) continue;
            // order keeps views in the order their first touch appears; the map only groups
            // touches.
            if (!byView.contains(touch->view())) order.push_back(touch->view());
            byView[touch->view()].insert(touch);
        }
        for (View* view : order) {
            const TouchSet& touches = byView[view];
            // Holds the view alive through its own callback.
            auto keep = view->sharedView();
            switch (phase) {
                case TouchPhase::Began:
                    for (const auto& touch : touches) touch->viewBegan_ = true;
                    view->touchesBegan(touches, &event);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    view->touchesMoved(touches, &event);
                    break;
                case TouchPhase::Ended:
                    view->touchesEnded(touches, &event);
                    break;
                case TouchPhase::Cancelled:
                    view->touchesCancelled(touches, &event);
                    break;
            }
        }
    }
    GestureRecognizer::touchesFinished(changed);
}

bool Window::insertText(const QString& text) {
    return withKeyInput([&](KeyInput& input) { input.insertText(text); }, true);
}

bool Window::deleteBackward() {
    return withKeyInput([](KeyInput& input) { input.deleteBackward(); }, true);
}

bool Window::setMarkedText(const QString& text, Range selection) {
    return withKeyInput([&](KeyInput& input) { input.setMarkedText(text, selection); }, true);
}

bool Window::unmarkText() {
    // Ending a composition neither changes the text nor moves the caret, so the edit menu stays.
    return withKeyInput([](KeyInput& input) { input.unmarkText(); }, false);
}

bool Window::insertReturn() {
    return withKeyInput([](KeyInput& input) { input.insertReturn(); }, true);
}

bool Window::moveCaret(CaretMovement movement) {
    return withKeyInput([movement](KeyInput& input) { input.moveCaret(movement); }, true);
}

Responder* Window::keyResponder() const {
    Responder* responder = firstResponder();
    // The modal cover is looked up only when there is a first responder to check against it.
    const View* cover = responder ? WindowOverlays::modalCover(*this) : nullptr;
    if (!cover) return responder;
    const auto* view = dynamic_cast<const View*>(responder);
    // While a cover is up, a responder that is not a view inside it gets no keys.
    return view && view->isDescendantOfView(cover) ? responder : nullptr;
}

bool Window::withKeyInput(const std::function<void(KeyInput&)>& action, bool edits) {
    auto* input = dynamic_cast<KeyInput*>(keyResponder());
    if (!input) return false;
    // The edit menu pointed at the text and the caret as they were: a key that changes either,
    // from the desktop's keyboard as from the screen's, puts it away.
    MenuController& menu = MenuController::sharedMenuController();
    // The menu is hidden before the action runs, only for keys that edit.
    if (edits && menu.isMenuVisible()) menu.setMenuVisible(false);
    // The input may resign (and drop the last reference to itself) while it acts.
    const auto keep = firstResponder_.lock();
    action(*input);
    return true;
}

void Window::render(QPainter& painter) {
    Renderer::prepare(*this);
    painter.save();
    Renderer::renderLayer(painter, *layer(), true);
    painter.restore();
}

std::shared_ptr<Image> Window::renderImage(double scale) {
    // A scale of zero or less means the main screen's scale.
    if (scale <= 0) scale = Screen::mainScreen().scale();
    Renderer::prepare(*this);
    QImage frame = Renderer::snapshot(*layer(), scale, true);
    // A snapshot also becomes the remembered frame.
    rememberFrame(frame);
    return Image::imageWithQImage(std::move(frame), scale);
}

void Window::rememberFrame(const QImage& frame) {
    lastFrame_ = frame;
    Layer::noteFrameShown();
}

const QImage* Window::frameBeforeThisTurn() const {
    // No frame is offered before one was remembered, or once the changes since it are no longer
    // recent.
    if (lastFrame_.isNull() || !Layer::changesSinceFrameAreRecent()) return nullptr;
    return &lastFrame_;
}

}  // namespace ui

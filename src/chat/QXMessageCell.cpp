/*
 * Forms the base of every chat bubble row: an optional centred time label, a bubble view whose
 * stretched image depends on who sent the message, a sending spinner and a resend button beside
 * the bubble. A registry maps each bubble class name to a factory and a static height function,
 * and that is how the controller creates cells and sizes rows from the name alone. Gestures on the
 * bubble flash a highlight on tap and, on long press, make the cell first responder so the shared
 * edit menu can offer copy and delete. Taps elsewhere in the row go to the delegate. Highlight,
 * first-responder status and menu visibility are kept in step by becomeFirstResponder,
 * resignFirstResponder and the menu-hide notification. layoutSubviews puts the bubble on the right
 * for one's own messages and on the left for others.
 */
#include "chat/QXMessageCell.h"

#include "chat/QXMessageAudioCell.h"
#include "chat/QXMessageImageCell.h"
#include "chat/QXMessageSystemCell.h"
#include "chat/QXMessageTextAndMobileCell.h"
#include "chat/QXMessageTextCell.h"
#include "chat/QXMessageUnknownCell.h"
#include "chat/QXMessageVcardCell.h"

#include "IMChat/qximlib/QXIMUser.h"

#include "platform/foundation/main_queue.h"
#include "platform/uikit/activity_indicator_view.h"
#include "platform/uikit/button.h"
#include "platform/uikit/image.h"
#include "platform/uikit/image_view.h"
#include "platform/uikit/label.h"
#include "platform/uikit/long_press_gesture_recognizer.h"
#include "platform/uikit/menu_controller.h"
#include "platform/uikit/tap_gesture_recognizer.h"

#include <map>

namespace {

// How long a tapped bubble stays highlighted, in seconds.
constexpr double kFlashSeconds = 0.1;
constexpr double kResendSize = 24;

// The two things the registry needs for a class: a way to make an attached cell and a way to
// measure a row without making one.
struct BubbleClass {
    std::function<std::shared_ptr<QXMessageCell>()> make;
    std::function<double(const QVariant&, bool)> height;
};

// Cell needs a default constructor, an attach method and a static heightByInfo(info, showTime).
template <class Cell>
BubbleClass bubbleClass() {
    return {[] {
                auto cell = std::make_shared<Cell>();
                // attach runs only after make_shared, because it needs the cell owned by a
                // shared_ptr.
                cell->attach();
                return std::static_pointer_cast<QXMessageCell>(cell);
            },
            [](const QVariant& info, bool showTime) { return Cell::heightByInfo(info, showTime); }};
}

const std::map<QString, BubbleClass>& bubbleClasses() {
    // The map is built once, on first use. Being a std::map, it is ordered by name, which also
    // sets the order of classNames.
    static const std::map<QString, BubbleClass> classes{
        {QStringLiteral("QXMessageTextCell"), bubbleClass<QXMessageTextCell>()},
        {QStringLiteral("QXMessageTextAndMobileCell"), bubbleClass<QXMessageTextAndMobileCell>()},
        {QStringLiteral("QXMessageImageCell"), bubbleClass<QXMessageImageCell>()},
        {QStringLiteral("QXMessageAudioCell"), bubbleClass<QXMessageAudioCell>()},
        {QStringLiteral("QXMessageVcardCell"), bubbleClass<QXMessageVcardCell>()},
        {QStringLiteral("QXMessageSystemCell"), bubbleClass<QXMessageSystemCell>()},
        {QStringLiteral("QXMessageUnknownCell"), bubbleClass<QXMessageUnknownCell>()},
    };
    return classes;
}

}  // namespace

// An unknown name yields nullptr. Every name cellNameByInfo in the controller returns is one of
// the seven keys below.
std::shared_ptr<QXMessageCell> QXMessageCell::makeCell(const QString& className) {
    const auto found = bubbleClasses().find(className);
    return found == bubbleClasses().end() ? nullptr : found->second.make();
}

double QXMessageCell::heightForClass(const QString& className, const QVariant& info,
                                     bool showTime) {
    const auto found = bubbleClasses().find(className);
    // An unknown name measures as a zero-height row.
    return found == bubbleClasses().end() ? 0 : found->second.height(info, showTime);
}

const QStringList& QXMessageCell::classNames() {
    // The list is computed once from the registry, in the map's alphabetical key order.
    static const QStringList names = [] {
        QStringList all;
        for (const auto& entry : bubbleClasses()) all << entry.first;
        return all;
    }();
    return names;
}

QXMessageCell::QXMessageCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setBackgroundColor(ui::Color::clearColor());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setUserInteractionEnabled(true);

    // The width set here is a placeholder; setTimeText resizes and recentres the time pill for
    // each message.
    timeBgView_ = std::make_shared<ui::ImageView>(ui::Rect(110, 4, 100, 18));
    if (auto background = ui::Image::imageNamed(QStringLiteral("im对话时间BG.png")))
        timeBgView_->setImage(background->stretchableImageWithLeftCapWidth(10, 0));
    timeLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 100, 18));
    timeLabel_->setFont(ui::Font::systemFontOfSize(11));
    timeLabel_->setTextColor(ui::Color::whiteColor());
    timeLabel_->setBackgroundColor(ui::Color::clearColor());
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    timeBgView_->addSubview(timeLabel_);
    contentView()->addSubview(timeBgView_);

    // The bubble starts at the other side's edge at 80 by 40. placeBubble and the subclasses set
    // its real place and size. The image inside has flexible width and height, so it follows
    // whatever frame the bubble gets.
    chatBgView_ = std::make_shared<ui::View>(ui::Rect(kOtherLeftEdge, 0, 80, 40));
    chatBgView_->setBackgroundColor(ui::Color::clearColor());
    chatBgImage_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 80, 40));
    chatBgImage_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                      ui::kAutoresizingFlexibleHeight);
    chatBgView_->addSubview(chatBgImage_);
    contentView()->addSubview(chatBgView_);

    sendingStateView_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    // Stopping the spinner also hides it, so followSendingState only has to unhide it when sending
    // starts.
    sendingStateView_->setHidesWhenStopped(true);
    contentView()->addSubview(sendingStateView_);

    resendOrDownButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, kResendSize, kResendSize));
    resendOrDownButton_->setImage(ui::Image::imageNamed(QStringLiteral("im重发.png")),
                                  ui::kControlStateNormal);
    resendOrDownButton_->setAccessibilityLabel(QStringLiteral("重发"));
    // The button starts hidden; the controller shows it for each row whose sending state is
    // negative.
    resendOrDownButton_->setHidden(true);
    contentView()->addSubview(resendOrDownButton_);
}

QXMessageCell::~QXMessageCell() {
    // A pending unhighlight for a cell being destroyed is cancelled.
    unhighlight_.cancel();
}

void QXMessageCell::attachGestures() {
    // The gestures are attached once; a second call finds tapGesture_ set and returns.
    if (tapGesture_) return;
    const std::weak_ptr<QXMessageCell> weak = weakAs<QXMessageCell>();
    longTouch_ = std::make_shared<ui::LongPressGestureRecognizer>();
    // None of the recognizers cancel touches, so buttons and links inside the bubble still get
    // theirs.
    longTouch_->setCancelsTouchesInView(false);
    longTouch_->addTarget(this, [weak](ui::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self) return;
        // Only the start and the end of a long press matter: the start may show the menu, the end
        // may drop focus.
        if (recognizer.state() == ui::GestureRecognizerState::Began) self->handleLongTap(true);
        if (recognizer.state() == ui::GestureRecognizerState::Ended) self->handleLongTap(false);
    });
    chatBgView_->addGestureRecognizer(longTouch_);
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>();
    tapGesture_->setCancelsTouchesInView(false);
    tapGesture_->addTarget(this, [weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleTapGesture();
    });
    chatBgView_->addGestureRecognizer(tapGesture_);
    otherTap_ = std::make_shared<ui::TapGestureRecognizer>();
    otherTap_->setCancelsTouchesInView(false);
    otherTap_->addTarget(this, [weak](ui::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self) return;
        // Taps on the bubble are the bubble's.
        const ui::Point at = recognizer.locationInView(self->chatBgView_.get());
        if (self->chatBgView_->pointInside(at, nullptr)) return;
        self->resetTapGesture();
    });
    // otherTap_ sits on the whole content view, so it also sees taps on the bubble and has to
    // filter those out itself.
    contentView()->addGestureRecognizer(otherTap_);
    resendOrDownButton_->addTarget(this, ui::kControlEventTouchUpInside,
                                   [weak](ui::Control&, const ui::Event*) {
                                       if (auto self = weak.lock()) self->resendMessage();
                                   });
    // Each cell hears every menu hide in the app; willHideEditMenu sorts out whether this cell is
    // involved.
    menuObservation_ = ns::NotificationCenter::defaultCenter().addObserver(
        ui::kMenuControllerWillHideMenuNotification, [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->willHideEditMenu();
        });
}

void QXMessageCell::setTimeText(const QString& text) {
    // An empty text hides the pill, yet it is still sized and placed.
    timeBgView_->setHidden(text.isEmpty());
    timeLabel_->setText(text);
    // The pill is the text width plus 16 points of padding, never under 60, and centred across 320
    // points. A 70-point text gives width 86 and x = floor(117) = 117.
    const double width = std::max(60.0, timeLabel_->sizeThatFits({300, 18}).width + 16);
    timeBgView_->setFrame(ui::Rect(std::floor((320 - width) / 2), 4, width, 18));
    timeLabel_->setFrame(ui::Rect(0, 0, width, 18));
}

void QXMessageCell::setContents(const QVariant& contents) {
    contents_ = contents;
    // Layout is forced now instead of at the next pass, so the bubble has its final frame as soon
    // as the contents are set.
    setNeedsLayout();
    layoutIfNeeded();
}

void QXMessageCell::setMessage(const QXIMMessage& message) {
    message_ = message;
    // fromId is read as a number and compared with the signed-in user. A fromId that is not
    // numeric reads as 0.
    setMyself(message.fromId.toLongLong() == QXIMUser::shared().userId());
}

void QXMessageCell::setBubbleImages(const QString& normal, const QString& highlighted) {
    // Stretched once for every bubble: cutting the caps is the costly part.
    const auto stretch = [](const QString& name) -> std::shared_ptr<ui::Image> {
        static std::map<QString, std::shared_ptr<ui::Image>> stretched;
        // The cache is shared by every cell and stores null results as well, so a missing image is
        // looked up only once.
        if (const auto found = stretched.find(name); found != stretched.end()) return found->second;
        const auto picture = ui::Image::imageNamed(name);
        return stretched[name] =
                   picture ? picture->stretchableImageWithLeftCapWidth(
                                 int(picture->size().width / 2), int(picture->size().height * 0.7))
                           : nullptr;
    };
    const auto shown = stretch(normal);
    // The cache hands back the same shared_ptr for a name, so a pointer comparison tells that a
    // reused cell already shows this side's image and skips setting both images again.
    if (chatBgImage_->image() == shown) return;
    chatBgImage_->setImage(shown);
    chatBgImage_->setHighlightedImage(stretch(highlighted));
}

void QXMessageCell::setMyself(bool myself) {
    myself_ = myself;
    if (myself) {
        setBubbleImages(QStringLiteral("对话气泡-右.png"), QStringLiteral("对话气泡-右点击态.png"));
    } else {
        setBubbleImages(QStringLiteral("对话气泡左.png"), QStringLiteral("对话气泡左-点击态.png"));
    }
    // The bubble's side depends on myself_, so layout runs again at once.
    setNeedsLayout();
    layoutIfNeeded();
}

void QXMessageCell::followSendingState(int state) {
    // While the message is sending, the bubble ignores touches, which means no taps, long presses
    // or menu.
    if (state == QXIMMessage::kSending) {
        sendingStateView_->setHidden(false);
        sendingStateView_->startAnimating();
        chatBgView_->setUserInteractionEnabled(false);
    } else {
        sendingStateView_->stopAnimating();
        chatBgView_->setUserInteractionEnabled(true);
    }
}

void QXMessageCell::resendMessage() {
    // Nothing happens when there is no message, or while it is still being sent.
    if (!message_ || message_->sendingState == QXIMMessage::kSending) return;
    if (auto delegate = delegate_.lock()) delegate->chatCellResendMessage(*this, *message_);
}

void QXMessageCell::handleTapGesture() {
    chatBgImage_->setHighlighted(true);
    // Each tap restarts the timer, so quick repeated taps keep the bubble lit until 0.1 seconds
    // after the last one.
    unhighlight_.cancel();
    unhighlight_ =
        ns::DelayedCall::schedule(ns::seconds(kFlashSeconds), [weak = weakAs<QXMessageCell>()] {
            if (auto self = weak.lock()) self->chatBgImage_->setHighlighted(false);
        });
}

void QXMessageCell::resetTapGesture() {
    if (auto delegate = delegate_.lock()) delegate->chatCellOtherSpaceClicked(*this);
}

void QXMessageCell::handleLongTap(bool began) {
    if (began) {
        // The delegate hears of the press first, and the controller closes the picture panel and
        // the keyboard there.
        resetTapGesture();
        if (isFirstResponder()) return;
        // The edit menu shows only for a first responder; a cell that already is one, or that
        // cannot become one, gets no new menu.
        if (!becomeFirstResponder()) return;
        auto& menu = ui::MenuController::sharedMenuController();
        // The menu points at the bubble's frame in content view coordinates.
        menu.setTargetRect(chatBgView_->frame(), contentView());
        menu.setMenuVisible(true, true);
    } else if (!isFirstResponder()) {
        // On release, resignFirstResponder also runs on a cell that never became first responder,
        // and that clears the highlight.
        resignFirstResponder();
    }
}

bool QXMessageCell::becomeFirstResponder() {
    const bool became = ui::TableViewCell::becomeFirstResponder();
    // Only a cell that did take focus lights its bubble.
    if (became) chatBgImage_->setHighlighted(true);
    return became;
}

bool QXMessageCell::resignFirstResponder() {
    chatBgImage_->setHighlighted(false);
    // Focus is read before the base call gives it up, because afterwards there is no way to tell
    // whether this cell owned the menu.
    const bool offered = isFirstResponder();
    const bool resigned = ui::TableViewCell::resignFirstResponder();
    // The menu offers what this bubble does: a bubble that gives that up (its row gone from the
    // list, or its cell taken for another message) takes the menu along rather than leave it
    // following the cell to another message.
    auto& menu = ui::MenuController::sharedMenuController();
    if (offered && menu.isMenuVisible()) menu.setMenuVisible(false);
    return resigned;
}

bool QXMessageCell::canPerformAction(const QString& action) const {
    // The menu offers exactly two actions. Delete depends on canDeleteDate_, copy on
    // showCopyMenu(), and every other action is refused.
    if (action == QStringLiteral("delete")) return canDeleteDate_;
    if (action == QStringLiteral("copy")) return showCopyMenu();
    return false;
}

void QXMessageCell::performAction(const QString& action) {
    if (action == QStringLiteral("delete")) {
        // index_ is the message index the controller sets on the cell and updates after rows are
        // merged, so delete reaches the message shown now.
        if (auto delegate = delegate_.lock()) delegate->chatCellWillDeleteIndex(*this, index_);
    } else if (action == QStringLiteral("copy")) {
        copy();
    }
}

void QXMessageCell::willHideEditMenu() {
    // Later, not now: the menu hides before it performs the chosen item on this cell. By then a
    // long press may have shown the menu again, for this bubble: it stays.
    ns::MainQueue::post([weak = weakAs<QXMessageCell>()] {
        auto self = weak.lock();
        if (self && self->isFirstResponder() &&
            !ui::MenuController::sharedMenuController().isMenuVisible()) {
            self->resignFirstResponder();
        }
    });
}

void QXMessageCell::placeBubble() {
    ui::Rect bubble = chatBgView_->frame();
    // Only the position changes; the width and height set by whoever sized the bubble stay. Own
    // bubbles end at kOwnRightEdge and others begin at kOtherLeftEdge.
    bubble.origin.x = myself_ ? kOwnRightEdge - bubble.size.width : kOtherLeftEdge;
    // The bubble's bottom sits kBottomGap above the row's bottom, so the time pill above it gets
    // whatever height is left.
    bubble.origin.y = bounds().size.height - bubble.size.height - kBottomGap;
    chatBgView_->setFrame(bubble);
    centreResendButton(0);
}

void QXMessageCell::centreResendButton(double gap) {
    const ui::Rect bubble = chatBgView_->frame();
    const double half = resendOrDownButton_->frame().size.width / 2;
    // The button goes just outside the bubble on the inner side: to the left of one's own bubbles
    // and to the right of others', gap points further off. With the 24-point button, gap 0 and an
    // own bubble at x 200, its centre is at x 188.
    const double x =
        myself_ ? bubble.origin.x - half - gap : bubble.origin.x + bubble.size.width + half + gap;
    const ui::Point centre(x, bubble.origin.y + bubble.size.height / 2);
    resendOrDownButton_->setCenter(centre);
    // The spinner waits where the button would be.
    sendingStateView_->setCenter(
        {myself_ ? bubble.origin.x - 14 : bubble.origin.x + bubble.size.width + 14, centre.y});
}

void QXMessageCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Subclasses that place their bubble themselves turn autoLayoutBgView_ off and skip this.
    if (autoLayoutBgView_) placeBubble();
}

void QXMessageCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A reused cell starts unlit, with no delayed unhighlight pending from its last message.
    unhighlight_.cancel();
    chatBgImage_->setHighlighted(false);
}

/*
 * Builds the chat input bar, which holds a growing text view over a stretched background, a
 * push-to-talk button layered beneath it, a button that switches between voice and text, and a
 * button that opens the picture panel. Creation runs in two steps through initWithFrame, which
 * calls attach once a shared_ptr owns the bar, because the callbacks and the text view's delegate
 * need weak and shared pointers to it. Four pieces of state, voiceMode_, talkHeld_, isInputText_
 * and the image button's selection, decide what the buttons do and what chatViewState reports. A
 * keyboard notification lifts the bar above the keyboard, and moveDown puts it back at its resting
 * place. Each move tells the delegate the bar's new centre, and the delegate also hears of mode
 * switches, picture requests, finished input and edits.
 */
#include "chat/QXChatTextView.h"

#include "platform/uikit/button.h"
#include "platform/uikit/image.h"
#include "platform/uikit/image_view.h"
#include "platform/uikit/keyboard.h"
#include "platform/uikit/screen.h"
#include "platform/uikit/text_view.h"
#include "util/categories/TextCharacters.h"

#include <cmath>

namespace {

// tallScreen compares the screen height with this value for exact equality. Each tall base below
// is 88 above its short counterpart, and each resting base plus 50 equals its keyboard base, so a
// resting bar's bottom edge sits exactly where the keyboard base is.
constexpr double kTallScreenHeight = 568;
constexpr double kTallKeyboardBase = 505;
constexpr double kKeyboardBase = 417;
constexpr double kTallRestingBase = 455;
constexpr double kRestingBase = 367;
// Points added to the talk button's height, and subtracted once more from the bar's height change,
// the first time the text view grows.
constexpr double kTalkButtonGrowth = 3;

// Returns whatever imageNamed gives back, which may be null when no such image exists.
std::shared_ptr<ui::Image> image(const QString& name) {
    return ui::Image::imageNamed(name);
}

// Passes on a null result instead of stretching it, so a missing image leaves the view without
// one.
std::shared_ptr<ui::Image> stretched(const QString& name, int left, int top) {
    const auto picture = image(name);
    return picture ? picture->stretchableImageWithLeftCapWidth(left, top) : nullptr;
}

}  // namespace

// The object has to be owned by a shared_ptr before attach runs, since sharedAs and weakAs need
// that owner. A bar built with the constructor alone gets no button targets, no text delegate and
// no keyboard observer.
std::shared_ptr<QXChatTextView> QXChatTextView::initWithFrame(const ui::Rect& frame) {
    auto bar = std::make_shared<QXChatTextView>(frame);
    bar->attach();
    return bar;
}

QXChatTextView::QXChatTextView(const ui::Rect& frame) : ui::View(frame) {
    const double width = frame.size.width;
    const double height = frame.size.height;
    setBackgroundColor(ui::Color::clearColor());

    // Added first, the talk button lies beneath the background and the text field, and it has the
    // same frame as the field's background image. toVoice brings it to the front and toText sends
    // it back, so the two modes share one spot.
    inputButton_ = std::make_shared<ui::Button>(ui::Rect(50, 8, 220, 33));
    inputButton_->setBackgroundImage(stretched(QStringLiteral("白色语音button.png"), 3, 0),
                                     ui::kControlStateNormal);
    inputButton_->setBackgroundImage(stretched(QStringLiteral("白色语音button点击.png"), 3, 0),
                                     ui::kControlStateHighlighted);
    inputButton_->setTitle(kHoldToTalk, ui::kControlStateNormal);
    inputButton_->setTitleColor(ui::Color::rgb(83, 188, 44), ui::kControlStateNormal);
    inputButton_->setTitleColor(ui::Color::whiteColor(), ui::kControlStateHighlighted);
    inputButton_->setFont(ui::Font::systemFontOfSize(16));
    // It stays disabled in text mode; toVoice enables it.
    inputButton_->setEnabled(false);
    // Flexible height lets it follow the bar when expandingTextViewWillChangeHeight makes the bar
    // taller.
    inputButton_->setAutoresizingMask(ui::kAutoresizingFlexibleHeight);
    addSubview(inputButton_);

    background_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, height));
    background_->setImage(stretched(QStringLiteral("底部tabBG.png"), 2, 24));
    background_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                     ui::kAutoresizingFlexibleHeight);
    addSubview(background_);

    textViewBgView_ = std::make_shared<ui::ImageView>(ui::Rect(50, 8, 220, 33));
    textViewBgView_->setImage(stretched(QStringLiteral("输入框"), 5, 15));
    textViewBgView_->setBackgroundColor(ui::Color::clearColor());
    textViewBgView_->setAutoresizingMask(ui::kAutoresizingFlexibleHeight);
    addSubview(textViewBgView_);

    // This frame is taller than its background image (40 against 33) and starts one point lower,
    // which lets the expanding view size itself.
    textView_ = QXFCExpandingTextView::initWithFrame(ui::Rect(50, 9, 220, 40));
    // The return key reads as send and stays off while the field is empty.
    // expandingTextViewShouldReturn hands the text to the delegate instead of inserting a line
    // break.
    textView_->internalTextView()->setReturnKeyType(ui::ReturnKeyType::Send);
    textView_->internalTextView()->setEnablesReturnKeyAutomatically(true);
    textView_->setTextColor(ui::Color::blackColor());
    textView_->setFont(ui::Font::systemFontOfSize(14));
    textView_->setBackgroundColor(ui::Color::clearColor());
    addSubview(textView_);

    imageButton_ = std::make_shared<ui::Button>(ui::Rect(278, 7, 34, 34));
    imageButton_->setImage(image(QStringLiteral("更多-icon.png")), ui::kControlStateNormal);
    imageButton_->setImage(image(QStringLiteral("更多-icon点击.png")),
                           ui::kControlStateHighlighted);
    addSubview(imageButton_);

    voiceButton_ = std::make_shared<ui::Button>(ui::Rect(8, 7, 34, 34));
    voiceButton_->setImage(image(QStringLiteral("im语音.png")), ui::kControlStateNormal);
    voiceButton_->setImage(image(QStringLiteral("im语音点击态.png")), ui::kControlStateHighlighted);
    addSubview(voiceButton_);
}

QXChatTextView::~QXChatTextView() = default;

// Every callback captures a weak pointer, so the buttons and the notification centre do not keep
// the bar alive, and a bar that is gone is skipped.
void QXChatTextView::attach() {
    textView_->setDelegate(
        std::static_pointer_cast<QXFCExpandingTextViewDelegate>(sharedAs<QXChatTextView>()));
    const std::weak_ptr<QXChatTextView> weak = weakAs<QXChatTextView>();
    // These two targets only track the hold and swap the title. The controller adds its own
    // recording targets to the same button, and both sets fire.
    inputButton_->addTarget(
        this, ui::kControlEventTouchDown, [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) {
                self->talkHeld_ = true;
                self->inputButton_->setTitle(kReleaseToEnd, ui::kControlStateNormal);
            }
        });
    inputButton_->addTarget(this,
                            ui::kControlEventTouchUpInside | ui::kControlEventTouchUpOutside |
                                ui::kControlEventTouchCancel,
                            [weak](ui::Control&, const ui::Event*) {
                                if (auto self = weak.lock()) {
                                    self->talkHeld_ = false;
                                    self->inputButton_->setTitle(kHoldToTalk,
                                                                 ui::kControlStateNormal);
                                }
                            });
    voiceButton_->addTarget(this, ui::kControlEventTouchUpInside,
                            [weak](ui::Control&, const ui::Event*) {
                                if (auto self = weak.lock()) self->switchMode();
                            });
    imageButton_->addTarget(this, ui::kControlEventTouchUpInside,
                            [weak](ui::Control&, const ui::Event*) {
                                if (auto self = weak.lock()) self->moreAction();
                            });
    // The observer hears every keyboard in the app; keyboardWillShow filters for this bar's text
    // view. The returned token is stored in keyboardObservation_.
    keyboardObservation_ = ns::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillShowNotification, [weak](const ns::Notification& notification) {
            if (auto self = weak.lock()) self->keyboardWillShow(notification);
        });
}

bool QXChatTextView::tallScreen() const {
    return ui::Screen::mainScreen().bounds().height() == kTallScreenHeight;
}

// Checks run in order, so typing outranks talking and talking outranks choosing a picture. For
// example, isInputText_ true with the image button selected reports kTyping.
int QXChatTextView::chatViewState() const {
    if (isInputText_) return kTyping;
    if (talkHeld_) return kTalking;
    if (imageButton_->isSelected()) return kChoosingPicture;
    return kIdle;
}

// The view's own result is ignored. The answer is whether the text view took focus.
bool QXChatTextView::becomeFirstResponder() {
    View::becomeFirstResponder();
    return textView_->becomeFirstResponder();
}

// moveDown runs before the text view resigns, which lowers the bar and tells the delegate with
// isResign true even when the text view had no focus.
bool QXChatTextView::resignFirstResponder() {
    View::resignFirstResponder();
    moveDown();
    return textView_->resignFirstResponder();
}

// The bar counts as active while the picture button is selected, even with no keyboard shown.
bool QXChatTextView::isChatFirstResponder() const {
    const int state = chatViewState();
    return textView_->isFirstResponder() || state == kTyping || state == kChoosingPicture;
}

bool QXChatTextView::activePop() {
    // The stand-in's input method shows its candidates by making the keyboard taller.
    const ui::Keyboard& keyboard = ui::Keyboard::shared();
    // The flag is only ever set here, never cleared. It stays true until the next keyboardWillShow
    // for this bar resets it.
    if (keyboard.isVisible() && keyboard.height() > ui::Keyboard::kHeight) selectChinese_ = true;
    return selectChinese_;
}

// A switch is refused while the talk button is held, so the button cannot move away in the middle
// of a recording. The delegate hears of the switch after the mode has changed.
void QXChatTextView::switchMode() {
    if (talkHeld_) return;
    if (voiceMode_) {
        toText();
    } else {
        toVoice();
    }
    if (auto delegate = delegate_.lock()) delegate->chatTextViewWillSwitchVoiceChat(*this);
}

// The typed text is put aside in tempText_ and the field is emptied. It is then neither visible
// under the talk button nor sent. resignFirstResponder also lowers the bar.
void QXChatTextView::toVoice() {
    voiceMode_ = true;
    voiceButton_->setImage(image(QStringLiteral("im键盘")), ui::kControlStateNormal);
    voiceButton_->setImage(image(QStringLiteral("im键盘点击态")), ui::kControlStateHighlighted);
    bringSubviewToFront(inputButton_.get());
    textView_->setUserInteractionEnabled(false);
    inputButton_->setEnabled(true);
    tempText_ = textView_->text();
    textView_->setText({});
    resignFirstResponder();
}

// Saved text comes back only when there is some, and the caret range {length, 0} scrolls it to its
// end. Clearing tempText_ keeps a later toText from restoring the same text twice. Focus does not
// come back by itself.
void QXChatTextView::toText() {
    voiceMode_ = false;
    voiceButton_->setImage(image(QStringLiteral("im语音.png")), ui::kControlStateNormal);
    voiceButton_->setImage(image(QStringLiteral("im语音点击态.png")), ui::kControlStateHighlighted);
    sendSubviewToBack(inputButton_.get());
    textView_->setUserInteractionEnabled(true);
    if (!tempText_.isEmpty()) {
        textView_->setText(tempText_);
        textView_->scrollRangeToVisible({tempText_.size(), 0});
        tempText_.clear();
    }
    inputButton_->setEnabled(false);
}

// Only the inner text view resigns, not the bar, so moveDown does not run here and the delegate,
// which toggles the picture panel, decides where the bar goes.
void QXChatTextView::moreAction() {
    if (talkHeld_) return;
    if (voiceMode_) toText();
    textView_->internalTextView()->resignFirstResponder();
    if (auto delegate = delegate_.lock()) delegate->chatTextViewWillSendImage(*this);
}

bool QXChatTextView::expandingTextViewShouldChangeTextInRange(QXFCExpandingTextView& view,
                                                              ui::Range range,
                                                              const QString& text) {
    // Counted in characters as the reader sees them, in the text after the edit: an emoji is
    // one, a skin tone or an accent typed after a character belongs to it, and none is cut in
    // two.
    const QString current = view.text();
    // fittingReplacement returns the part of the inserted text that still fits under kMaxLength.
    // When it equals the whole insertion, the edit goes through as typed.
    const QString fitting =
        TextCharacters::fittingReplacement(current, range.location, range.length, text, kMaxLength);
    auto delegate = delegate_.lock();
    if (fitting.size() == text.size()) {
        const std::optional<bool> answer =
            delegate ? delegate->chatTextViewShouldChangeTextInRange(*this, range, text)
                     : std::nullopt;
        // With no delegate, or no opinion from it, an edit that fits is allowed.
        return answer.value_or(true);
    }
    // outside counts the characters that would remain if the replaced range were deleted and
    // nothing inserted. With a limit of five, pasting 10 characters at the end of a 3-character
    // text gives fitting of 2 and outside of 3, so the text becomes 5 characters and the caret
    // lands at location plus 2.
    const qsizetype outside =
        TextCharacters::countAfterEdit(current, range.location, range.length, QString());
    // When nothing remains outside the range, or what remains already passes the limit, the
    // fitting part is not spliced in. The text is set to the current text cut to the limit
    // instead.
    if (outside >= 1 && outside <= kMaxLength) {
        // range.end() refers to the text before the edit, so the characters after the replaced
        // range keep their place.
        view.setText(current.left(range.location) + fitting + current.mid(range.end()));
        // The caret goes after what went in, and the text scrolls to show it there.
        const ui::Range caret{range.location + fitting.size(), 0};
        view.internalTextView()->setSelectedRange(caret);
        view.scrollRangeToVisible(caret);
    } else {
        view.setText(TextCharacters::leftForLimit(current, kMaxLength));
    }
    const std::optional<bool> answer =
        delegate ? delegate->chatTextViewShouldChangeTextInRange(*this, range, text) : std::nullopt;
    // The text has already been set by hand, so the default is false and the view does not also
    // apply the full insertion.
    return answer.value_or(false);
}

bool QXChatTextView::expandingTextViewShouldReturn(QXFCExpandingTextView& view) {
    // The bar only reports the text; clearing the field is up to the delegate.
    if (auto delegate = delegate_.lock()) delegate->chatTextViewFinishedInput(*this, view.text());
    // The line break is not typed: the return key sends.
    return true;
}

void QXChatTextView::expandingTextViewWillChangeHeight(QXFCExpandingTextView& view, double height) {
    // change is the old height minus the new one, so it is negative while the text view grows. A
    // growth from 40 to 58 gives -18, and the first time it becomes -21 once the talk button's 3
    // points are added.
    double change = view.frame().size.height - height;
    // executeOnce_ lets the talk button's extra height be added once for the life of the bar. A
    // shrink does not take it back.
    if (change < 0 && executeOnce_) {
        executeOnce_ = false;
        change -= kTalkButtonGrowth;
        ui::Rect talk = inputButton_->frame();
        talk.size.height += kTalkButtonGrowth;
        inputButton_->setFrame(talk);
    }
    ui::Rect frame = this->frame();
    // The top edge moves by the change and the height takes the opposite amount, so the bar grows
    // upward with its bottom edge fixed.
    frame.origin.y += change;
    frame.size.height -= change;
    setFrame(frame);
}

void QXChatTextView::keyboardWillShow(const ns::Notification& notification) {
    // Keyboards raised for other fields leave the bar where it is.
    if (!textView_->isFirstResponder()) return;
    selectChinese_ = false;
    const ui::Rect keyboard =
        ui::Keyboard::frameFromUserInfo(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey);
    const double base = tallScreen() ? kTallKeyboardBase : kKeyboardBase;
    const double height = frame().size.height;
    // The bar's bottom edge is put at the base minus the keyboard's height. On a short screen, a
    // 48-point bar and a 216-point keyboard give y = floor(417 - 48 - 216) = 153. The width is
    // fixed at 320.
    const ui::Rect up(0, std::floor(base - height - keyboard.size.height), 320, height);
    animateWithDuration(kAnimation, [&] { setFrame(up); });
    // Raising the keyboard drops the picture selection and marks the bar as typing, so
    // chatViewState reports kTyping.
    imageButton_->setSelected(false);
    isInputText_ = true;
    if (auto delegate = delegate_.lock())
        delegate->chatTextViewChangedCenter(*this, center(), false);
}

void QXChatTextView::moveDown() {
    isInputText_ = false;
    imageButton_->setSelected(false);
    const double base = tallScreen() ? kTallRestingBase : kRestingBase;
    const double height = frame().size.height;
    // The bottom edge rests at base + 50, which equals the keyboard base. A 48-point bar on a
    // short screen gets y = 367 + 50 - 48 = 369.
    const ui::Rect down(0, base + 50 - height, 320, height);
    animateWithDuration(kAnimation, [&] { setFrame(down); });
    // isResign true tells the delegate the bar has come down, and the controller then lets the
    // header show again.
    if (auto delegate = delegate_.lock())
        delegate->chatTextViewChangedCenter(*this, center(), true);
}

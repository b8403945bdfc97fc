/*
 * A one-line editable text control built from Control, which handles touches and target actions,
 * and TextInput, which handles storage, selection and editing. Layout decides which of the left
 * view, the right view and a lazily made clear button show in the current editing state, and
 * places them. The rect left between them is where text or placeholder is drawn, with the font
 * shrunk to fit when asked and the text scrolled sideways while editing so the caret stays in
 * view. scroll_ carries that sideways offset between calls and is refitted by keepScroll after
 * changes to text, bounds or editing state. Starting, ending, changing, clearing and returning
 * each consult the weakly held delegate, and several also send control events and post
 * notifications.
 */
#include "platform/uikit/text_field.h"

#include "platform/foundation/notification_center.h"
#include "platform/uikit/bezier_path.h"
#include "platform/uikit/button.h"
#include "platform/uikit/graphics_context.h"
#include "platform/uikit/image.h"
#include "platform/uikit/string_drawing.h"
#include "platform/uikit/touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kClearButtonSize = 19;
constexpr double kClearButtonMargin = 5;
const QChar kSecureBullet(0x2022);

// The grey round button with a white cross.
std::shared_ptr<Image> clearButtonImage() {
    // Drawn once, on first use, into a 14×14 point image context and then shared by every field.
    // The two line segments cross at the centre.
    static std::shared_ptr<Image> image = [] {
        GraphicsContext::beginImageContextWithOptions(Size(14, 14), false, 0);
        GraphicsContext* context = GraphicsContext::current();
        context->setFillColor(Color::colorWithWhite(0.7));
        context->fillEllipseInRect(Rect(0, 0, 14, 14));
        context->setStrokeColor(Color::whiteColor());
        context->setLineWidth(1.5);
        context->strokeLineSegments({{4.5, 4.5}, {9.5, 9.5}, {9.5, 4.5}, {4.5, 9.5}});
        auto made = GraphicsContext::imageFromCurrentImageContext();
        GraphicsContext::endImageContext();
        return made;
    }();
    return image;
}

}  // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame)
    : Control(frame),
      TextInput(static_cast<View&>(*this), Font::systemFontOfSize(kDefaultFontSize)) {
    setContentMode(ContentMode::Redraw);
}

TextField::~TextField() {
    // Dropping the target stops the clear button from calling clear() on a destroyed field, since
    // the button is held by shared pointer and can outlive it.
    if (clearButton_) clearButton_->removeTarget(this);
}

void TextField::setText(const QString& text) {
    storage_.setText(text);
    // The scroll offset is refitted to the new text. Layout runs again because whether the clear
    // button shows depends on the text being empty.
    keepScroll();
    setNeedsDisplay();
    setNeedsLayout();
}

void TextField::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
    setNeedsLayout();
}

void TextField::setBackground(std::shared_ptr<Image> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setDisabledBackground(std::shared_ptr<Image> image) {
    disabledBackground_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old view leaves this field at once. The new one is added only by layoutSubviews, and
    // only when its mode says it shows.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setRightView(std::shared_ptr<View> view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
    TextInputTraits::setSecureTextEntry(secure);
    setNeedsDisplay();
}

void TextField::stateDidChange() {
    setNeedsDisplay();
}

bool TextField::shows(TextFieldViewMode mode) const {
    // Maps a mode to visibility under the current editing state; a value outside the enum counts
    // as hidden.
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return isEditing();
        case TextFieldViewMode::UnlessEditing:
            return !isEditing();
        case TextFieldViewMode::Always:
            return true;
    }
    return false;
}

bool TextField::showsClearButton() const {
    // Empty text never shows the clear button, whatever the mode.
    return !storage_.text().isEmpty() && shows(clearMode_);
}

Button* TextField::clearButton() const {
    // Only the button currently installed in this field and not hidden is returned; callers get
    // nullptr otherwise.
    return clearButton_ && clearButton_->superview() == this && !clearButton_->isHidden()
               ? clearButton_.get()
               : nullptr;
}

QString TextField::displayText() const {
    if (!isSecureTextEntry()) return storage_.text();
    // Shows one bullet per UTF-16 unit, so positions and lengths line up with storage: "abc" shows
    // three bullets, and a character outside the BMP shows two.
    return QString(storage_.text().size(), kSecureBullet);
}

double TextField::borderInset() const {
    // Gives the points kept clear inside the border on each side, per style.
    switch (borderStyle_) {
        case TextBorderStyle::RoundedRect:
            return 7;
        case TextBorderStyle::Line:
        case TextBorderStyle::Bezel:
            return 3;
        case TextBorderStyle::None:
            break;
    }
    return 0;
}

Rect TextField::borderRectForBounds(const Rect& bounds) const {
    return bounds;
}

Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
    if (!leftView_) return Rect();
    const Size size = leftView_->frame().size;
    // The left view is pinned to the left edge at its own size, centred vertically and rounded to
    // whole points; a 20-point view in a 31-point field sits at y 6.
    return Rect(0, std::round((bounds.size.height - size.height) / 2), size.width, size.height);
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
    if (!rightView_) return Rect();
    const Size size = rightView_->frame().size;
    return Rect(bounds.size.width - size.width, std::round((bounds.size.height - size.height) / 2),
                size.width, size.height);
}

Rect TextField::clearButtonRectForBounds(const Rect& bounds) const {
    // The clear button sits kClearButtonMargin from the right edge, or right against the right
    // view when that is shown. With width 200 and no right view it spans x 176 to 195, and at
    // height 31 its y is 6.
    double right = bounds.size.width - kClearButtonMargin;
    if (rightView_ && shows(rightMode_)) right = rightViewRectForBounds(bounds).minX();
    return Rect(right - kClearButtonSize, std::round((bounds.size.height - kClearButtonSize) / 2),
                kClearButtonSize, kClearButtonSize);
}

Rect TextField::textRectForBounds(const Rect& bounds) const {
    const double inset = borderInset();
    double left = inset;
    double right = bounds.size.width - inset;
    // The text area starts inside the border inset and is narrowed by whatever shows. Width 200,
    // rounded-rect inset 7 and a shown clear button give x 7 and width 169. The width never goes
    // negative, and the height is the whole field.
    if (leftView_ && shows(leftMode_)) left = std::max(left, leftViewRectForBounds(bounds).maxX());
    if (rightView_ && shows(rightMode_))
        right = std::min(right, rightViewRectForBounds(bounds).minX());
    if (showsClearButton()) right = std::min(right, clearButtonRectForBounds(bounds).minX());
    return Rect(left, 0, std::max(0.0, right - left), bounds.size.height);
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const {
    return textRectForBounds(bounds);
}

Rect TextField::editingRectForBounds(const Rect& bounds) const {
    return textRectForBounds(bounds);
}

Font TextField::drawingFont(double width) const {
    // Without adjustsFontSize the set font is used as is. Otherwise the point size drops one at a
    // time until the shown text fits the width or the minimum (never under 1) is reached. A
    // 17-point font with minimum 12 tries 16, 15 and so on, and stops at 12 even if the text is
    // still too wide.
    if (!adjustsFontSize_) return font();
    Font fitting = font();
    const double minimum = std::max(1.0, minimumFontSize_);
    while (fitting.pointSize() > minimum &&
           StringDrawing::sizeWithFont(displayText(), fitting).width > width) {
        fitting = fitting.fontWithSize(std::max(minimum, fitting.pointSize() - 1));
    }
    return fitting;
}

double TextField::scrollShown(const Rect& rect, const Font& font) const {
    // When not editing there is no scroll. Otherwise the stored scroll_ is clamped between two
    // limits. The lower limit is just enough to keep the caret's right edge inside the rect. The
    // upper limit is the smaller of the caret's own x, so the caret is not scrolled off the left,
    // and the text's overflow, so no blank space opens after the end. With width 100, text 300
    // wide, the caret at 150 and an earlier scroll near the end, the limits are 50 plus the caret
    // width and 150, so the scroll settles at 150 with the caret at the left edge. If the lower
    // limit exceeds the upper, the range collapses to the lower one.
    if (!isEditing()) return 0;
    const QString shown = displayText();
    const double cursorX =
        StringDrawing::sizeWithFont(shown.left(storage_.selectedRange().location), font).width;
    const double textWidth = StringDrawing::sizeWithFont(shown, font).width;
    const double least = std::max(0.0, cursorX + kCaretWidth - rect.size.width);
    const double most = std::min(cursorX, std::max(0.0, textWidth + kCaretWidth - rect.size.width));
    return std::clamp(scroll_, least, std::max(least, most));
}

void TextField::keepScroll() {
    const Rect rect = isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
    // scroll_ keeps the last offset, so moving the caret within the visible text leaves the text
    // still. The text only shifts once the caret would leave the rect.
    scroll_ = scrollShown(rect, drawingFont(rect.size.width));
}

double TextField::textStart(const Rect& rect, const Font& font) const {
    // While editing, text wider than the field scrolls to keep the cursor in view.
    const double scrolled = scrollShown(rect, font);
    // A positive scroll shifts the text left by that much. Unscrolled text narrower than the rect
    // is placed by the alignment's share of the spare width. Wider unscrolled text starts at the
    // left edge and is cut on the right.
    if (scrolled > 0) return rect.origin.x - scrolled;
    const double textWidth = StringDrawing::sizeWithFont(displayText(), font).width;
    if (textWidth < rect.size.width)
        return rect.origin.x + alignedOffset(rect.size.width - textWidth);
    return rect.origin.x;
}

qsizetype TextField::positionAt(Point point) const {
    const Rect rect = isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
    const Font font = drawingFont(rect.size.width);
    const QString shown = displayText();
    const double start = textStart(rect, font);
    // Each candidate position from 0 to the length gets an x from the width of the shown prefix
    // before it, and closestPosition chooses among these for point.x. With secure entry the
    // prefixes are bullets, which still index the stored text one to one.
    return closestPosition({0, shown.size()}, point.x, [&](qsizetype position) {
        return start + StringDrawing::sizeWithFont(shown.left(position), font).width;
    });
}

Rect TextField::selectionRect() const {
    const Rect rect = isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
    const Font font = drawingFont(rect.size.width);
    const QString shown = displayText();
    const double start = textStart(rect, font);
    const auto xOf = [&](qsizetype position) {
        return start + StringDrawing::sizeWithFont(shown.left(position), font).width;
    };
    const Range selection = storage_.selectedRange();
    const double from = xOf(selection.location);
    // An empty selection is drawn as a caret-wide rect at the caret.
    const double to = selection.length > 0 ? xOf(selection.end()) : from + kCaretWidth;
    // Text wider than the field shows only in part, and so does a selection of it.
    const double left = std::max(from, rect.minX());
    const double right = std::min(to, rect.maxX() + kCaretWidth);
    const double lineHeight = font.lineHeight();
    // The rect is one line tall, centred vertically and rounded.
    return Rect(left, rect.origin.y + std::round((rect.size.height - lineHeight) / 2),
                std::max(0.0, right - left), lineHeight);
}

void TextField::drawTextInRect(const Rect& rect) {
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    const QString shown = displayText();
    const Font font = drawingFont(rect.size.width);
    const double lineHeight = font.lineHeight();
    const double y = rect.origin.y + std::round((rect.size.height - lineHeight) / 2);
    const Range selection = storage_.selectedRange();
    const double cursorX = StringDrawing::sizeWithFont(shown.left(selection.location), font).width;
    const double x = textStart(rect, font);
    context->saveGState();
    // The clip is one caret width wider than the rect, so a caret after text that fills the field
    // is still drawn. Text scrolled past the left edge is cut there.
    context->clipToRect(
        Rect(rect.origin.x, rect.origin.y, rect.size.width + kCaretWidth, rect.size.height));
    // A disabled field draws its text colour at half alpha.
    context->setFillColor(isEnabled() ? textColor() : textColor().colorWithAlphaComponent(0.5));
    StringDrawing::drawAtPoint(shown, Point(x, y), font);
    if (const auto& marked = storage_.markedRange()) {
        const double from = StringDrawing::sizeWithFont(shown.left(marked->location), font).width;
        const double to = StringDrawing::sizeWithFont(shown.left(marked->end()), font).width;
        // Marked text gets a one-point underline at the bottom of the line.
        context->fillRect(Rect(x + from, y + lineHeight - 1, to - from, 1));
    }
    if (isEditing()) {
        context->setFillColor(caretColor());
        if (selection.length > 0) {
            const double end = StringDrawing::sizeWithFont(shown.left(selection.end()), font).width;
            // The selection is painted over the text in the caret colour at 0.3 alpha;
            // restoreGState then puts the alpha and clip back.
            context->setAlpha(0.3);
            context->fillRect(Rect(x + cursorX, y, end - cursorX, lineHeight));
        } else {
            context->fillRect(Rect(x + cursorX, y, kCaretWidth, lineHeight));
        }
    }
    context->restoreGState();
}

void TextField::drawPlaceholderInRect(const Rect& rect) {
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    const double y = rect.origin.y + std::round((rect.size.height - font().lineHeight()) / 2);
    context->setFillColor(Color::colorWithWhite(0.7));
    // The placeholder is drawn in light grey, tail-truncated, with the field's alignment. The text
    // is empty here, so while editing the caret sits at the aligned start: the left edge, the
    // centre, or one caret width in from the right.
    StringDrawing::drawInRect(placeholder_,
                              Rect(rect.origin.x, y, rect.size.width, font().lineHeight()), font(),
                              LineBreakMode::TruncateTail, textAlignment());
    if (isEditing()) {
        context->setFillColor(caretColor());
        double x = rect.origin.x;
        if (textAlignment() == TextAlignment::Center) x += rect.size.width / 2;
        if (textAlignment() == TextAlignment::Right) x += rect.size.width - kCaretWidth;
        context->fillRect(Rect(x, y, kCaretWidth, font().lineHeight()));
    }
}

void TextField::drawRect(const Rect&) {
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    const Rect b = bounds();
    const Rect border = borderRectForBounds(b);
    // A background image, or its disabled variant when the field is disabled and one is set,
    // replaces the border style's drawing entirely.
    const auto& image = !isEnabled() && disabledBackground_ ? disabledBackground_ : background_;
    if (image) {
        image->drawInRect(border);
    } else if (borderStyle_ == TextBorderStyle::RoundedRect) {
        // Insetting by half a point keeps the 1-point stroke wholly inside the bounds.
        const BezierPath path = BezierPath::bezierPathWithRoundedRect(border.insetBy(0.5, 0.5), 5);
        context->setFillColor(Color::whiteColor());
        context->addPath(path);
        context->fillPath();
        context->setStrokeColor(Color::colorWithWhite(0.8));
        context->setLineWidth(1);
        context->addPath(path);
        context->strokePath();
    } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
        context->setStrokeColor(borderStyle_ == TextBorderStyle::Line ? Color::blackColor()
                                                                      : Color::colorWithWhite(0.6));
        context->strokeRectWithWidth(border.insetBy(0.5, 0.5), 1);
    }
    // The placeholder shows only when the stored text is empty, even while editing.
    if (storage_.text().isEmpty()) {
        drawPlaceholderInRect(placeholderRectForBounds(b));
    } else {
        drawTextInRect(isEditing() ? editingRectForBounds(b) : textRectForBounds(b));
    }
}

void TextField::layoutSubviews() {
    // The scroll is refitted first, since the bounds may have changed.
    keepScroll();
    const Rect b = bounds();
    auto place = [&](const std::shared_ptr<View>& view, bool shown, const Rect& frame) {
        if (!view) return;
        // A view that should not show is removed only if it is this field's subview. A view that
        // shows gets its frame and is added once.
        if (!shown) {
            if (view->superview() == this) view->removeFromSuperview();
            return;
        }
        view->setFrame(frame);
        if (view->superview() != this) addSubview(view);
    };
    place(leftView_, shows(leftMode_), leftViewRectForBounds(b));
    place(rightView_, shows(rightMode_), rightViewRectForBounds(b));
    // The clear button is made the first time it is needed and kept afterwards; its
    // touch-up-inside clears the field. It is then removed or placed like the side views.
    if (showsClearButton() && !clearButton_) {
        clearButton_ = std::make_shared<Button>();
        clearButton_->setImage(clearButtonImage(), kControlStateNormal);
        clearButton_->addTarget(this, kControlEventTouchUpInside,
                                [this](Control&, const Event*) { clear(); });
    }
    place(clearButton_, showsClearButton(), clearButtonRectForBounds(b));
}

Size TextField::sizeThatFits(Size size) const {
    // A given width passes through, otherwise the current width is used. The height is one line
    // plus the inset at top and bottom, rounded up: line height 20.3 with a rounded-rect border
    // gives 35.
    return {size.width > 0 ? size.width : bounds().size.width,
            std::ceil(font().lineHeight() + 2 * borderInset())};
}

void TextField::clear() {
    // The shared reference keeps the field alive while the delegate and editing code run. The
    // delegate can veto the clear. A field not yet editing must become first responder before it
    // empties, and textDidChange then reports the change as an edit.
    const auto keep = sharedView();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldClear(*this))
        return;
    if (!isEditing() && !becomeFirstResponder()) return;
    storage_.setText(QString());
    textDidChange();
}

// --- First responder --------------------------------------------------------

bool TextField::canBecomeFirstResponder() const {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    const auto delegate = delegate_.lock();
    // The first lambda lets the delegate refuse, and the second holds the start-of-editing work.
    // Unless clearsOnBegin empties the text, the caret goes to its end. The delegate hears of the
    // start before the control's actions run and before the notification is posted.
    return beginTextEditing(
        [&] { return !delegate || delegate->textFieldShouldBeginEditing(*this); },
        [&] {
            if (clearsOnBegin_) {
                storage_.setText(QString());
            } else {
                storage_.setSelectedRange({storage_.text().size(), 0});
            }
            keepScroll();
            setNeedsLayout();
            setNeedsDisplay();
            if (delegate) delegate->textFieldDidBeginEditing(*this);
            sendActionsForControlEvents(kControlEventEditingDidBegin);
            post(kTextFieldTextDidBeginEditingNotification);
        });
}

bool TextField::resignFirstResponder() {
    const auto delegate = delegate_.lock();
    return endTextEditing([&] { return !delegate || delegate->textFieldShouldEndEditing(*this); },
                          [&] {
                              // The scroll returns to zero so the field shows its text from the
                              // start once editing ends.
                              scroll_ = 0;
                              setNeedsLayout();
                              setNeedsDisplay();
                              if (delegate) delegate->textFieldDidEndEditing(*this);
                              sendActionsForControlEvents(kControlEventEditingDidEnd);
                              post(kTextFieldTextDidEndEditingNotification);
                          });
}

void TextField::endTrackingWithTouch(Touch* touch, const Event* event) {
    // Whether the finger lifted inside is read before Control's own handling runs.
    const bool inside = isTouchInside();
    Control::endTrackingWithTouch(touch, event);
    // The caret goes where the finger lifted.
    if (inside && isEnabled() && touch) beginEditingAt(touch->locationInView(this), false);
}

bool TextField::canPerformAction(const QString& action) const {
    return canPerformEditAction(action);
}

void TextField::performAction(const QString& action) {
    performEditAction(action);
}

void TextField::post(const QString& name) {
    // Each notification this method posts names this field as its sender.
    ns::NotificationCenter::defaultCenter().post(name, this);
}

// --- Keys ---------------------------------------------------------------

bool TextField::shouldChangeText(Range range, const QString& replacement) {
    const auto delegate = delegate_.lock();
    // With no delegate, every change is allowed.
    return !delegate || delegate->shouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::textDidChange() {
    // Does the same refresh as setText, plus EditingChanged actions and a change notification.
    // Layout matters because the clear button appears or goes with the text.
    keepScroll();
    setNeedsDisplay();
    setNeedsLayout();
    sendActionsForControlEvents(kControlEventEditingChanged);
    post(kTextFieldTextDidChangeNotification);
}

void TextField::textNeedsDisplay() {
    // Redraws without layout, after refitting the scroll, which depends on where the caret is.
    keepScroll();
    setNeedsDisplay();
}

void TextField::insertReturn() {
    // A number pad has no return key: the desktop's asks nothing of the delegate either.
    if (!isEditing() || !hasReturnKey()) return;
    const auto keep = sharedView();
    // The shared reference keeps the field alive through the callbacks, and marked text is
    // unmarked first. The field resigns only when the delegate agrees and actions are registered
    // for EditingDidEndOnExit; otherwise the return key does nothing more.
    storage_.unmark();
    auto delegate = delegate_.lock();
    const bool returns = !delegate || delegate->textFieldShouldReturn(*this);
    if (returns && hasActionsForEvents(kControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

}  // namespace ui

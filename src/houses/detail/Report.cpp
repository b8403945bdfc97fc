/*
 * Sends a report about a post from a two-field form: a required description and an optional
 * contact. Submit trims both fields and checks the description's character count against
 * kMinimumLength and kMaximumLength. It then sends the text through a tovikReport request with the
 * post id, category and script index, adds the device and app version to the contact, and covers
 * the screen with a loading view. The request's success and error callbacks remove that cover and
 * then either pop the screen or show why the send failed. While a field is edited, moveForm
 * shortens and scrolls the form's scroll view, and it restores them when the keyboard goes.
 */
#include "houses/detail/Report.h"

#include "net/EndpointTable.h"
#include "platform/foundation/timer.h"
#include "platform/uikit/activity_indicator_view.h"
#include "platform/uikit/button.h"
#include "platform/uikit/device.h"
#include "platform/uikit/image.h"
#include "platform/uikit/image_view.h"
#include "platform/uikit/label.h"
#include "platform/uikit/navigation_controller.h"
#include "platform/uikit/scroll_view.h"
#include "ui/navigation/UIViewController+Navigation.h"
#include "ui/widgets/AlertMessages.h"
#include "ui/widgets/FloatView.h"
#include "util/TextChecks.h"
#include "util/categories/TextCharacters.h"

namespace {

// Height of the scroll view with no keyboard; kKeyboardFormHeight is its height while either field
// is being edited.
constexpr double kFormHeight = 345;
constexpr double kKeyboardFormHeight = 195;
constexpr double kReportAnimationDuration = 0.3;

// The two title tags get 15-point text and every other tag 13-point. grey fills all three
// channels, so 128 gives rgb(128, 128, 128).
std::shared_ptr<ui::Label> formLabel(const ui::Rect& frame, const QString& text, int tag,
                                     int grey) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setTag(tag);
    label->setFont(ui::Font::systemFontOfSize(
        tag == Report::kReasonTitleTag || tag == Report::kContactTitleTag ? 15 : 13));
    label->setTextColor(ui::Color::rgb(grey, grey, grey));
    label->setBackgroundColor(ui::Color::clearColor());
    return label;
}

// Caps sit at half the image's width and height, so only the middle of the image stretches to fill
// the frame.
std::shared_ptr<ui::ImageView> inputBackground(const ui::Rect& frame) {
    auto background = std::make_shared<ui::ImageView>(frame);
    if (auto image = ui::Image::imageNamed(QStringLiteral("输入框.png"))) {
        background->setImage(image->stretchableImageWithLeftCapWidth(
            int(image->size().width / 2), int(image->size().height / 2)));
    }
    return background;
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

}  // namespace

Report::Report() {
    setHidesBottomBarWhenPushed(true);
    setEdgesForExtendedLayout(ui::kRectEdgeNone);
}

Report::~Report() = default;

void Report::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(QStringLiteral(" 举报"));
    view()->setBackgroundColor(ui::Color::rgb(235, 235, 235));
    // Both bar buttons hold the screen weakly, so a tap after it is gone does nothing.
    UIViewControllerNavigation::setNavigationBackButton(*this, [weak = weakAs<Report>()] {
        if (auto self = weak.lock()) self->onBack();
    });
    UIViewControllerNavigation::setNavigationRightButton(
        *this,
        [weak = weakAs<Report>()] {
            if (auto self = weak.lock()) self->Submit();
        },
        QStringLiteral("提交"));

    // The frame is 345 points high, but the content is 400, so the form scrolls even without a
    // keyboard.
    contentView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, kFormHeight));
    contentView_->setContentSize({320, 400});
    contentView_->setScrollEnabled(true);
    contentView_->setBackgroundColor(ui::Color::clearColor());
    view()->addSubview(contentView_);
    // A tap beside the fields puts the keyboard away.
    auto backdrop = std::make_shared<ui::Button>(ui::Rect(0, 0, 320, 400));
    backdrop->addTarget(this, ui::kControlEventTouchUpInside,
                        [this](ui::Control&, const ui::Event*) { RemoveKeyboard(); });
    // Added first, so it lies beneath every later field and catches only taps that miss them.
    contentView_->addSubview(backdrop);

    contentView_->addSubview(
        formLabel({15, 14, 80, 20}, QStringLiteral("情况说明"), kReasonTitleTag, 128));
    contentView_->addSubview(
        formLabel({85, 15, 220, 20}, QStringLiteral("（必填，5-200字）"), kReasonHintTag, 179));
    contentView_->addSubview(inputBackground({10, 40, 300, 130}));
    contentField_ = std::make_shared<ui::TextView>(ui::Rect(14, 44, 292, 122));
    contentField_->setFont(ui::Font::boldSystemFontOfSize(17));
    // Negative top and bottom insets draw the text 8 points closer to the text view's edges.
    contentField_->setContentInset({-8, 0, -8, 0});
    contentField_->setBackgroundColor(ui::Color::clearColor());
    contentField_->setDelegate(weakAs<Report>());
    contentView_->addSubview(contentField_);

    contentView_->addSubview(
        formLabel({15, 186, 80, 20}, QStringLiteral("联系方式"), kContactTitleTag, 128));
    contentView_->addSubview(formLabel({85, 187, 220, 20}, QStringLiteral("（选填，电话或邮箱）"),
                                       kContactHintTag, 179));
    contentView_->addSubview(inputBackground({10, 212, 300, 40}));
    addressField_ = std::make_shared<ui::TextField>(ui::Rect(18, 217, 284, 30));
    addressField_->setFont(ui::Font::systemFontOfSize(16));
    addressField_->setPlaceholder(QStringLiteral("方便我们与您联系"));
    addressField_->setDelegate(weakAs<Report>());
    contentView_->addSubview(addressField_);

    auto note = std::make_shared<ui::Label>(ui::Rect(15, 262, 290, 40));
    note->setText(
        QStringLiteral("我们会尽快核实被举报的信息，一经查实即作处理。感谢您帮助更多人安心找房！"));
    note->setNumberOfLines(2);
    note->setFont(ui::Font::systemFontOfSize(13));
    note->setTextColor(ui::Color::rgb(153, 153, 153));
    note->setBackgroundColor(ui::Color::clearColor());
    contentView_->addSubview(note);

    auto shadow = std::make_shared<ui::ImageView>(
        ui::Image::imageNamed(QStringLiteral("title bar－阴影.png")));
    shadow->setFrame({0, 0, 320, 7});
    // Index 0 puts the shadow behind the clear scroll view, so it shows along the top edge.
    view()->insertSubviewAtIndex(shadow, 0);

    // Built once and added only while a report is being sent; showLoading takes the view's bounds
    // again each time it shows.
    loadingView_ = std::make_shared<ui::View>(view()->bounds());
    loadingView_->setBackgroundColor(ui::Color::colorWithWhite(0.5, 0.5));
    indicator_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    indicator_->setCenter({160, 150});
    loadingView_->addSubview(indicator_);
}

void Report::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The description is ready for typing as the screen comes.
    if (!request_) contentField_->becomeFirstResponder();
}

// Offset and height change in one animation block, so the content scrolls while the frame shrinks
// or grows over kReportAnimationDuration.
void Report::moveForm(ui::Point offset, double height) {
    ui::View::beginAnimations(QStringLiteral("show"));
    ui::View::setAnimationDuration(kReportAnimationDuration);
    contentView_->setContentOffset(offset);
    contentView_->setFrame({0, 0, 320, height});
    ui::View::commitAnimations();
}

void Report::textViewDidBeginEditing(ui::TextView&) {
    // Keeps the current offset while shortening the form, so the description box does not jump.
    moveForm(contentView_->contentOffset(), kKeyboardFormHeight);
}

void Report::textFieldDidBeginEditing(ui::TextField&) {
    // Scrolls 150 points. The contact field at y 217 then sits at 67, inside the 195-point form
    // above the keyboard.
    moveForm({0, 150}, kKeyboardFormHeight);
}

bool Report::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    moveForm({0, 0}, kFormHeight);
    return true;
}

// Resigns both fields because either may hold the keyboard, then returns the form to the top at
// full height.
void Report::RemoveKeyboard() {
    contentField_->resignFirstResponder();
    addressField_->resignFirstResponder();
    moveForm({0, 0}, kFormHeight);
}

QString Report::contactWithDevice(const QString& contact) {
    const ui::Device& device = ui::Device::currentDevice();
    // The result is the contact, a semicolon, then the system name, the system version, a fixed
    // label and EndpointTable's version id, separated by commas. An empty contact therefore still
    // sends the device part.
    return contact + QStringLiteral(";%1,%2,%3,%4")
                         .arg(device.systemName(), device.systemVersion(),
                              QStringLiteral("软件版本"), EndpointTable::versionId());
}

void Report::Submit() {
    const QString description = trimmed(contentField_->text());
    // The trimmed text is written back, so the user sees exactly what was checked and sent.
    contentField_->setText(description);
    const qsizetype length = TextCharacters::countForLimit(description);
    // Counted with TextCharacters rather than UTF-16 units. Both bounds are inclusive.
    if (length < kMinimumLength || length > kMaximumLength) {
        AlertMessages::showAlertViewWithAlertTitle(kPromptTitle, kLengthMessage);
        return;
    }
    QString contact = trimmed(addressField_->text());
    addressField_->setText(contact);
    // reportMail_ is true only for a non-empty contact that the check rejects. Only such a contact
    // must contain '@'. An empty contact, or one the check accepts, passes as it is.
    reportMail_ = !contact.isEmpty() && !TextChecks::isPureNumandCharacters(contact);
    if (reportMail_ && !contact.contains(u'@')) {
        AlertMessages::showAlertViewWithAlertTitle(kPromptTitle, kContactMessage);
        return;
    }
    // Setting request_ here also stops viewDidAppear from raising the keyboard again.
    request_ = std::make_shared<tovikReport>(weakAs<Report>(), postId_);
    request_->SendReportWithCataId(categoryId_, majorCategoryScriptIndex_, description,
                                   contactWithDevice(contact), reportMail_);
    showLoading(true);
}

void Report::showLoading(bool shown) {
    if (shown) {
        loadingView_->setFrame(view()->bounds());
        view()->addSubview(loadingView_);
        indicator_->startAnimating();
    } else {
        indicator_->stopAnimating();
        loadingView_->removeFromSuperview();
    }
}

void Report::newNetWorkForTovikReport(tovikReport&) {
    // The thanks shows a second later, over whatever screen is left.
    ns::DelayedCall::schedule(ns::seconds(1),
                              [] { FloatView::showMessageInKeyWindow(kSentMessage); });
    showLoading(false);
    // The loading view comes down before the pop, so it does not linger if the screen cannot
    // leave.
    onBack();
}

void Report::newNetWorkForTovikReportError(const QVariantMap& failure) {
    // The typed report stays: the user reads why and may send it again.
    showLoading(false);
    // A failure map with no errDetail, or an empty one, falls back to kNetworkMessage.
    const QString reason = failure.value(QStringLiteral("errDetail")).toString();
    AlertMessages::showAlertViewWithAlertTitle(kFailedTitle,
                                               reason.isEmpty() ? kNetworkMessage : reason);
}

void Report::onBack() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void Report::clickedButtonAtIndex(ui::AlertView& alert, int) {
    // Only an alert tagged kCloseAlertTag closes the screen; any other alert just goes away.
    if (alert.tag() == kCloseAlertTag) onBack();
}

void Report::hideAlert(ui::AlertView& alert) {
    // Dismissed as if its first button had been tapped, then handled like a click.
    alert.dismissWithClickedButtonIndex(0, true);
    if (alert.tag() == kCloseAlertTag) onBack();
}

void Report::willMoveToParentViewController(ui::ViewController* parent) {
    ui::ViewController::willMoveToParentViewController(parent);
    // Leaving, the screen lets its report go: a late reply reaches no one.
    if (!parent && request_) tovikReport::cancel();
}

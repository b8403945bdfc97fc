// Reporting a post: the form's checks, the report as the service receives it, and what the
// screen does with each outcome.
#include "DetailScreenFixture.h"
#include "LimitTexts.h"
#include "ReferenceImage.h"

#include "houses/detail/Report.h"
#include "houses/detail/tovikReport.h"
#include "platform/uikit/keyboard.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/text_view.h"
#include "standin/FormFields.h"
#include "ui/widgets/FloatView.h"

using namespace standin;

// Opens the report screen through a real detail page and checks the form and the VotePost requests
// it sends.
class ReportTest : public DetailScreenFixture {
protected:
    // The report screen of a sample post, opened from its detail's tip box.
    void openReport() {
        post_ = listPost(1);
        // Category 7 and script index 1 are passed here and read back from the report screen in
        // the first test.
        show(QXPostDetailNew::initWithContent(post_, 7, 1));
        // The detail's own calls are answered before any fault is set for the report.
        waitForDetail();
        // Each opening shows a new detail, so the expected number of PostPvStat calls grows by one
        // every time.
        ++detailsShown_;
        ASSERT_TRUE(waitFor([&] { return sent("PostPvStat").size() == detailsShown_; }));
        ui::View* button = detail_->pageContent()->viewWithTag(QXPostDetailNew::kReportButtonTag);
        ASSERT_NE(button, nullptr);
        // Scrolls the detail to its end so the report button is on screen to be tapped.
        detail_->mainScrollView()->setContentOffset(
            {0, detail_->mainScrollView()->contentSize().height -
                    detail_->mainScrollView()->frame().size.height});
        settle();
        ASSERT_TRUE(driver_->tap(button));
        settle();
        report_ = std::dynamic_pointer_cast<Report>(navigation_->topViewController());
        ASSERT_NE(report_, nullptr);
    }
    void fill(const QString& description, const QString& contact) {
        report_->contentField()->setText(description);
        report_->addressField()->setText(contact);
    }
    [[nodiscard]] std::vector<RecordedRequest> reports() { return sent("VotePost"); }
    // True when the float message is up and its first subview shows `text`.
    [[nodiscard]] bool floatShows(const QString& text) {
        auto* message = window_->viewWithTag(FloatView::kFloatMessageTag);
        return message && driver_->textOf(message->subviews().front().get()) == text;
    }

    QVariantMap post_;
    std::shared_ptr<Report> report_;
    std::size_t detailsShown_ = 0;
};

TEST_F(ReportTest, TheFormIsCheckedByCharactersBeforeAnythingIsSent) {
    openReport();
    EXPECT_EQ(report_->title(), " 举报");
    EXPECT_EQ(report_->categoryId(), 7);
    EXPECT_EQ(report_->majorCategoryScriptIndex(), 1);
    EXPECT_EQ(report_->postId(), post_["puid"]);
    EXPECT_TRUE(report_->contentField()->isFirstResponder());

    // Fills the form, submits, expects an alert titled "提示" with `message`, and dismisses it so
    // the next case starts clean.
    const auto refused = [&](const QString& description, const QString& contact,
                             const QString& message) {
        fill(description, contact);
        report_->Submit();
        EXPECT_EQ(alertMessage(), message) << description.toStdString();
        EXPECT_EQ(alerts_->visibleAlert() ? alerts_->visibleAlert()->title() : QString(), "提示");
        dismissAlert();
    };
    // The spaces are trimmed in the field itself, leaving four characters, one under the minimum
    // of five.
    refused("  四个字啊  ", "", "情况说明必须为5-200字！");
    EXPECT_EQ(report_->contentField()->text(), "四个字啊") << "trimmed in place";
    // 201 characters is one over the maximum of 200.
    refused(QString(201, u'假'), "", "情况说明必须为5-200字！");
    // 200 characters of which some take two UTF-16 units are still 200.
    const QString house = QString::fromUtf8("\xF0\x9F\x8F\xA0");
    // A contact that is neither a mobile number nor an address is refused, and so is a number with
    // a dash.
    refused("房源是假的", "abc", "请输入有效的电话号码或邮箱！");
    refused("房源是假的", "010-6543210", "请输入有效的电话号码或邮箱！");
    EXPECT_TRUE(reports().empty());

    // 190 characters plus ten of `house` make 200 characters in more UTF-16 units, so this passes
    // only if the form counts characters; the contact is trimmed in the field too.
    fill(QString(190, u'假') + QString(10, u' ').replace(" ", house), " 13912345678 ");
    report_->Submit();
    EXPECT_EQ(alerts_->visibleAlert(), nullptr);
    EXPECT_EQ(report_->addressField()->text(), "13912345678");
    ASSERT_TRUE(waitFor([&] { return reports().size() == 1; }));
}

// The form counts the description as the service does (one table of texts tests both): what
// the form lets go, the service takes.
TEST_F(ReportTest, WhatTheFormSendsTheServiceTakes) {
    openReport();
    // Each row gives a text and the count the service makes of it; a row outside the bounds must
    // raise the length alert, and any other must be sent and close the screen.
    for (const LimitText& row : limitTexts()) {
        fill(row.text, "");
        report_->Submit();
        if (row.counted < Report::kMinimumLength || row.counted > Report::kMaximumLength) {
            EXPECT_EQ(alertMessage(), "情况说明必须为5-200字！") << row.name;
            dismissAlert();
            continue;
        }
        ASSERT_TRUE(waitFor([&] {
            return navigation_->topViewController() == detail_ || alerts_->visibleAlert();
        })) << row.name;
        ASSERT_EQ(navigation_->topViewController(), detail_)
            << row.name << ": " << alertMessage().toStdString();
        // The screen closed, so a fresh detail and report are opened for the next row.
        openReport();
    }
}

TEST_F(ReportTest, AReportGoesAsAFormAndTheScreenClosesWhenTheServiceTookIt) {
    openReport();
    fill("价格低得离谱 & 要求先付定金+押金", "");
    report_->Submit();
    EXPECT_NE(report_->loadingView()->superview(), nullptr) << "sending shows the loading layer";
    ASSERT_TRUE(waitFor([&] { return navigation_->topViewController() == detail_; }));
    const auto sentReports = reports();
    ASSERT_EQ(sentReports.size(), 1u);
    const FormFields form(sentReports[0].body);
    // The field names are checked in order; description repeats content.
    EXPECT_EQ(form.names(), (QList<QByteArray>{"categoryId", "majorCategoryScriptIndex",
                                               "cityScriptIndex", "phone", "email", "content",
                                               "reasonId", "postId", "agent", "description"}));
    // The "&" and "+" in the text come back unchanged after decoding.
    EXPECT_EQ(form.text("content"), "价格低得离谱 & 要求先付定金+押金")
        << "the form is URL-encoded";
    EXPECT_EQ(form.text("description"), form.text("content"));
    // With no contact the phone field still carries the device string that contactWithDevice
    // builds.
    EXPECT_EQ(form.text("phone"), Report::contactWithDevice(""));
    EXPECT_TRUE(form.text("phone").startsWith(";Phone OS,7.0,软件版本,2.3.0"));
    EXPECT_EQ(form.text("email"), "");
    // The city index goes in the form as "100" but not in the headers, while a sequence id header
    // is sent.
    EXPECT_EQ(form.text("cityScriptIndex"), "100");
    EXPECT_EQ(form.text("postId"), post_["puid"]);
    EXPECT_EQ(form.text("agent"), "0");
    EXPECT_EQ(sentReports[0].header("interface"), "VotePost");
    EXPECT_FALSE(sentReports[0].header("SeqId").isEmpty());
    EXPECT_TRUE(sentReports[0].header("cityScriptIndex").isEmpty());
    // The success float appears only after a delay, so the test waits 1.2 seconds.
    driver_->wait(1.2);
    EXPECT_TRUE(floatShows("提交成功！"));

    // An e-mail address goes in its own field.
    openReport();
    // An address goes in email with the device string added, and phone stays empty.
    fill("联系后要求先转账", "me@example.org");
    report_->Submit();
    ASSERT_TRUE(waitFor([&] { return reports().size() == 2; }));
    EXPECT_EQ(FormFields(reports()[1].body).text("email"),
              Report::contactWithDevice("me@example.org"));
    EXPECT_EQ(FormFields(reports()[1].body).text("phone"), "");
    EXPECT_TRUE(report_->reportMail());
}

TEST_F(ReportTest, ARefusedOrFailedReportStaysWithItsReasonToBeSentAgain) {
    openReport();
    fill("这套房子已经租出去了", "13912345678");
    // The failure set on the server answers status -1 with an errDetail, which becomes the alert's
    // message under the failure title.
    server().setFault({.prefix = paths::kDataShare,
                       .body = R"({"status":-1,"errDetail":"您已举报过该信息"})",
                       .times = 1});
    report_->Submit();
    ASSERT_TRUE(waitFor([&] { return alerts_->visibleAlert() != nullptr; }));
    EXPECT_EQ(alerts_->visibleAlert()->title(), "提交失败！");
    EXPECT_EQ(alertMessage(), "您已举报过该信息");
    dismissAlert();
    // The screen stays with its text, and the loading layer is taken away.
    EXPECT_EQ(navigation_->topViewController(), report_);
    EXPECT_EQ(report_->contentField()->text(), "这套房子已经租出去了");
    EXPECT_EQ(report_->loadingView()->superview(), nullptr);

    server().setFault({.prefix = paths::kDataShare, .status = 500, .times = 1});
    report_->Submit();
    ASSERT_TRUE(waitFor([&] { return alerts_->visibleAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "您的网络不稳定，请稍后再试");
    dismissAlert();
    EXPECT_EQ(navigation_->topViewController(), report_);

    // A reply that is no answer at all does not count as taken either.
    server().setFault({.prefix = paths::kDataShare, .body = "[]", .times = 1});
    report_->Submit();
    ASSERT_TRUE(waitFor([&] { return alerts_->visibleAlert() != nullptr; }));
    dismissAlert();
    EXPECT_EQ(navigation_->topViewController(), report_);

    report_->Submit();
    ASSERT_TRUE(waitFor([&] { return navigation_->topViewController() == detail_; }));
    // All four submissions reached the server; only the last, with no failure set, closed the
    // screen.
    EXPECT_EQ(reports().size(), 4u);
}

TEST_F(ReportTest, ALateReplyNeverReachesAScreenThatHasGone) {
    openReport();
    fill("图片与实际房屋不符", "");
    server().setFault({.prefix = paths::kDataShare, .hold = true, .times = 1});
    report_->Submit();
    // The weak pointer shows whether anything, the pending call included, still keeps the screen
    // alive.
    std::weak_ptr<Report> gone = report_;
    report_->onBack();
    settle();
    report_.reset();
    ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
    // The reply comes once the screen has gone: it reaches nobody.
    ASSERT_TRUE(letHeldRepliesArrive());
    // Waits past the 1.2 seconds the success float needs, so a late success would have shown by
    // now.
    driver_->wait(1.5);
    EXPECT_EQ(alerts_->visibleAlert(), nullptr);
    EXPECT_FALSE(floatShows("提交成功！"));
    EXPECT_EQ(navigation_->topViewController(), detail_) << "nothing popped the detail";
}

TEST_F(ReportTest, ReferenceScreen) {
    openReport();
    report_->contentField()->setText("房东要求先交一个月定金才能看房，不见面交易");
    report_->RemoveKeyboard();
    settle();
    // With the keyboard removed the content view is 345 high.
    EXPECT_EQ(report_->contentView()->frame().size.height, 345);
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "report_form.png"));
}

TEST_F(ReportTest, FeedbackGoesAsYJJYInEitherContactFormAndItsAnswerReachesTheScreen) {
    // Counts how often the feedback's success and error callbacks reach the screen.
    struct Screen final : TovikReportResponder {
        void newNetWorkForTovikReport(tovikReport&) override { ++answered; }
        void newNetWorkForTovikReportError(const QVariantMap&) override { ++failed; }
        int answered = 0;
        int failed = 0;
    };
    auto screen = std::make_shared<Screen>();
    // The login id set here is the loginId that ends the feedback body.
    context().setLogonState({.loginID = 4321, .sessionID = "s", .userId = 4321});
    auto feedback = std::make_shared<tovikReport>(screen, QString());
    // false sends the contact as phone, true as email; the body starts with the city index, then
    // phone, email and contents.
    feedback->SendFeedbackWithContent("列表加载太慢 & 希望+筛选", "13912345678", false);
    ASSERT_TRUE(waitFor([&] { return screen->answered == 1; }));
    auto sentFeedback = sent("YJJY");
    ASSERT_EQ(sentFeedback.size(), 1u);
    EXPECT_TRUE(sentFeedback[0].body.startsWith(
        "categoryScriptIndex=100&phone=13912345678&email=&contents="));
    EXPECT_TRUE(sentFeedback[0].body.endsWith("&loginId=4321"));
    EXPECT_EQ(FormFields(sentFeedback[0].body).text("contents"), "列表加载太慢 & 希望+筛选")
        << "the text is URL-encoded";
    EXPECT_EQ(sentFeedback[0].header("interface"), "YJJY");
    EXPECT_EQ(sentFeedback[0].header("userId"), context().userId().toUtf8());
    EXPECT_EQ(sentFeedback[0].header("contentformat"), "json2");
    // Unlike a report, feedback sends neither a sequence id nor a city index header.
    EXPECT_FALSE(sentFeedback[0].hasHeader("SeqId")) << "feedback carries no sequence id";
    EXPECT_FALSE(sentFeedback[0].hasHeader("cityScriptIndex"));

    feedback->SendFeedbackWithContent("地图打不开", "me@example.org", true);
    ASSERT_TRUE(waitFor([&] { return screen->answered == 2; }));
    const FormFields form(sent("YJJY").back().body);
    EXPECT_EQ(form.names(),
              (QList<QByteArray>{"categoryScriptIndex", "phone", "email", "contents", "loginId"}));
    EXPECT_EQ(form.text("phone"), "");
    EXPECT_EQ(form.text("email"), "me@example.org");

    // Whatever the service answers counts as sent; a call that fails is told nobody.
    feedback->SendFeedbackWithContent("", "", false);
    ASSERT_TRUE(waitFor([&] { return screen->answered == 3; }));
    // A 500 reaches the server but calls neither callback, so the counts stay at 3 and 0.
    server().setFault({.prefix = paths::kDataShare, .status = 500, .times = 1});
    feedback->SendFeedbackWithContent("闪退", "", false);
    ASSERT_TRUE(waitFor([&] { return sent("YJJY").size() == 4; }));
    settle();
    EXPECT_EQ(screen->answered, 3);
    EXPECT_EQ(screen->failed, 0);
}

TEST_F(ReportTest, AnAlertOfTheClosingTagClosesTheScreenAndOthersDoNot) {
    // Shows an alert with the report screen as its delegate and the given tag; only kCloseAlertTag
    // should close the screen.
    const auto alertOver = [&](int tag) {
        auto alert = std::make_shared<ui::AlertView>(
            "", "提示", std::static_pointer_cast<ui::AlertViewDelegate>(report_), "确定");
        alert->setTag(tag);
        alert->show();
        settle();
        return alert;
    };
    openReport();
    report_->setReportTitle("举报虚假信息");
    EXPECT_EQ(report_->reportTitle(), "举报虚假信息");
    // The report title is stored apart from the screen's own title, which stays " 举报".
    EXPECT_EQ(report_->title(), " 举报") << "the screen keeps its own title";
    alertOver(5);
    ASSERT_TRUE(alerts_->pressButtonAtIndex(0));
    settle();
    EXPECT_EQ(navigation_->topViewController(), report_);
    alertOver(Report::kCloseAlertTag);
    ASSERT_TRUE(alerts_->pressButtonAtIndex(0));
    settle();
    EXPECT_EQ(navigation_->topViewController(), detail_);

    openReport();
    auto other = alertOver(7);
    // hideAlert dismisses any alert, but pops the screen only for the closing tag.
    report_->hideAlert(*other);
    settle();
    EXPECT_EQ(alerts_->visibleAlert(), nullptr);
    EXPECT_EQ(navigation_->topViewController(), report_);
    auto closing = alertOver(Report::kCloseAlertTag);
    report_->hideAlert(*closing);
    settle();
    EXPECT_EQ(alerts_->visibleAlert(), nullptr);
    EXPECT_EQ(navigation_->topViewController(), detail_);

    openReport();
    // Report_returnCenter pops the screen straight back to the detail.
    report_->Report_returnCenter();
    settle();
    EXPECT_EQ(navigation_->topViewController(), detail_);
}

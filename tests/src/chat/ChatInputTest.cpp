// The input bar and the recording overlay on their own.
#include "chat/QXChatTextView.h"
#include "chat/VoiceHUD.h"

#include "LimitTexts.h"
#include "ReferenceImage.h"
#include "SandboxTest.h"

#include "platform/foundation/file_manager.h"
#include "platform/media/audio_device.h"
#include "platform/media/audio_session.h"
#include "platform/media/file_audio_device.h"
#include "platform/uikit/button.h"
#include "platform/uikit/keyboard.h"
#include "platform/uikit/menu_controller.h"
#include "platform/uikit/pasteboard.h"
#include "platform/uikit/screen.h"
#include "platform/uikit/test_driver.h"
#include "platform/uikit/text_view.h"
#include "platform/uikit/view_controller.h"
#include "platform/uikit/window.h"

#include <QFile>

namespace {

struct BarEvents : QXChatTextViewDelegate {
    void chatTextViewFinishedInput(QXChatTextView&, const QString& text) override { sent << text; }
    void chatTextViewWillSwitchVoiceChat(QXChatTextView&) override { ++switches; }
    void chatTextViewWillSendImage(QXChatTextView&) override { ++pictures; }
    void chatTextViewChangedCenter(QXChatTextView&, ui::Point, bool isResign) override {
        moves.push_back(isResign);
    }
    QStringList sent;
    int switches = 0;
    int pictures = 0;
    std::vector<bool> moves;
};

class ChatInputBarTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
        screen_ = std::make_shared<ui::ViewController>();
        window_->setRootViewController(screen_);
        bar_ = QXChatTextView::initWithFrame({0, 368, 320, 48});
        bar_->setDelegate(events_);
        screen_->view()->addSubview(bar_);
        driver_ = std::make_unique<ui::TestDriver>(window_);
    }
    void TearDown() override {
        ui::Screen::mainScreen().setHeight(480);
        driver_.reset();
        window_.reset();
        SandboxTest::TearDown();
    }
    // Asks the bar about replacing `range` of the text with `text`, as the field does.
    bool edit(ui::Range range, const QString& text) {
        return bar_->expandingTextViewShouldChangeTextInRange(*bar_->textView(), range, text);
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> screen_;
    std::shared_ptr<QXChatTextView> bar_;
    std::shared_ptr<BarEvents> events_ = std::make_shared<BarEvents>();
    std::unique_ptr<ui::TestDriver> driver_;
};

// Each block sets a text and asks the bar about one edit; a false answer with a changed text means
// the bar refused the edit and wrote the cut text itself, while an unchanged text means nothing
// went in.
TEST_F(ChatInputBarTest, TheTextStopsAtTwoHundredCharactersWhateverTheEdit) {
    bar_->textView()->setText(QString(199, 'a'));
    EXPECT_TRUE(edit({199, 0}, "b")) << "one more fits";
    bar_->textView()->setText(QString(200, 'a'));
    EXPECT_FALSE(edit({200, 0}, "b"));
    EXPECT_EQ(bar_->textView()->text().size(), 200);

    bar_->textView()->setText(QString(180, 'a'));
    // 180 plus 50 would make 230 characters, so only the first 20 of the pasted run are kept,
    // giving exactly 200.
    EXPECT_FALSE(edit({180, 0}, QString(50, 'z')));
    EXPECT_EQ(bar_->textView()->text(), QString(180, 'a') + QString(20, 'z'));

    bar_->textView()->setText(QString(50, 'a'));
    // With all 50 characters selected the 300 replacements are refused outright, and the old text
    // stays rather than being cut to 200.
    EXPECT_FALSE(edit({0, 50}, QString(300, 'z'))) << "the whole text selected";
    EXPECT_EQ(bar_->textView()->text(), QString(50, 'a'));

    // Characters as the reader counts them: an emoji is one, and no cut halves it.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    // Each 好 is one UTF-16 unit and one character, while the emoji is two units but counted as one
    // character, so 199 plus one grin is exactly 200.
    bar_->textView()->setText(QString(199, u'好'));
    EXPECT_TRUE(edit({199, 0}, grin)) << "one more character fits";
    bar_->textView()->setText(QString(198, u'好'));
    // Three emoji after 198 characters would make 201, so two go in whole and the third is dropped
    // rather than split.
    EXPECT_FALSE(edit({198, 0}, grin + grin + grin));
    EXPECT_EQ(bar_->textView()->text(), QString(198, u'好') + grin + grin);
    // The range of 4 units covers the two emoji, freeing two characters; "abc" would reach 201, so
    // only "ab" stays.
    EXPECT_FALSE(edit({198, 4}, "abc")) << "two emoji selected are two characters";
    EXPECT_EQ(bar_->textView()->text(), QString(198, u'好') + "ab");
    bar_->textView()->setText(QString(199, u'好') + grin + grin);
    // 199 plus two emoji is 201 characters set directly; the next edit cuts the text to 200 and
    // refuses the typed letter.
    EXPECT_FALSE(edit({0, 0}, "a")) << "a text set longer is cut";
    EXPECT_EQ(bar_->textView()->text(), QString(199, u'好') + grin);

    // Counted as every limit of the app and of its servers counts: a letter of many marks
    // counts more, and no run of them makes a message of 200 characters grow without end.
    for (const LimitText& row : limitTexts()) {
        bar_->textView()->setText({});
        // An empty field accepts a row only when its count under every limit stays at or below
        // 200.
        EXPECT_EQ(edit({0, 0}, row.text), row.counted <= 200) << row.name;
    }
    bar_->textView()->setText(QString(199, u'7') + "e");
    // The 300 combining marks would all join the final "e"; the edit is refused and the text is
    // left unchanged, so no run of marks lengthens a full text.
    EXPECT_FALSE(edit({200, 0}, QString(300, QChar(0x0301))));
    EXPECT_EQ(bar_->textView()->text(), QString(199, u'7') + "e");
    bar_->textView()->setText(QString(199, u'7') + "e" + QString(300, QChar(0x0301)));
    EXPECT_FALSE(edit({0, 0}, "a")) << "a text set longer is cut";
    // A text set with the "e" and its 300 marks is cut by the next edit back to the 199 digits,
    // dropping that overlong letter whole.
    EXPECT_EQ(bar_->textView()->text(), QString(199, u'7'));
}

// The 200 count the text after the edit: a skin tone typed after the last emoji of a full text
// goes in, as the text still holds 200 characters; a key that makes a 201st does not, and a paste
// takes of its start what joins and fits.
TEST_F(ChatInputBarTest, AKeyThatJoinsTheLastCharacterOfAFullTextGoesIn) {
    // The inner field is the one that takes first responder, typing and the menu; the bar's text
    // view wraps it.
    ui::TextView& field = *bar_->textView()->internalTextView();
    ASSERT_TRUE(field.becomeFirstResponder());
    driver_->wait(0.5);
    const QString full = QString(199, u'好');
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D");  // 👍
    const QString tone = QString::fromUtf8("\xF0\x9F\x8F\xBD");   // 🏽
    bar_->textView()->setText(full + thumb);
    // The tone joins the thumb into one character, so the text stays at 200 and is accepted; the
    // following "a" would be the 201st and is dropped.
    ASSERT_TRUE(driver_->type(tone));
    EXPECT_EQ(field.text(), full + thumb + tone);
    ASSERT_TRUE(driver_->type("a"));
    EXPECT_EQ(field.text(), full + thumb + tone) << "a 201st character";

    bar_->textView()->setText(full + thumb);
    // Scrolling to the end puts the caret on screen, so the long press below lands at the caret
    // and the paste goes after the thumb.
    bar_->textView()->scrollRangeToVisible({field.text().size(), 0});
    driver_->wait(0.5);
    ui::Pasteboard::generalPasteboard().setString(tone + "ab");
    driver_->longPressAt(field.convertPointToView(field.caretRect().center(), nullptr));
    ASSERT_TRUE(driver_->tapText("粘贴"));
    // Of the pasted tone and "ab", only the tone joins the last character and fits; the letters
    // are dropped.
    EXPECT_EQ(field.text(), full + thumb + tone);
}

// A paste that grows the bar to three lines and beyond shows the caret's line, the last, and
// no blank below the text; one cut at 200 characters leaves the caret after what went in, and in
// view.
TEST_F(ChatInputBarTest, APasteShowsTheLineOfTheCaretAfterWhatWentIn) {
    ui::TextView& field = *bar_->textView()->internalTextView();
    ui::MenuController& menu = ui::MenuController::sharedMenuController();
    ui::Pasteboard& pasteboard = ui::Pasteboard::generalPasteboard();
    // Hides any open menu first so the long press opens a fresh one, presses at the caret so the
    // paste goes there, and lays the window out so the frame and offset are current for the
    // checks.
    const auto pasteAtCaret = [&](const QString& text) {
        pasteboard.setString(text);
        menu.setMenuVisible(false);
        driver_->wait(0.5);
        driver_->longPressAt(field.convertPointToView(field.caretRect().center(), nullptr));
        ASSERT_TRUE(driver_->tapText("粘贴"));
        driver_->wait(0.5);
        window_->layoutIfNeeded();
    };
    // Whether the caret shows whole inside the field.
    const auto caretShows = [&] {
        const ui::Rect caret = field.caretRect();
        return caret.minY() >= field.bounds().minY() - 0.01 &&
               caret.maxY() <= field.bounds().maxY() + 0.01;
    };
    // Positive when the field is scrolled past the end of its content, leaving empty space under
    // the last line; 0.01 allows for rounding.
    const auto blankBelow = [&] {
        return field.contentOffset().y + field.bounds().size.height - field.contentSize().height;
    };
    ASSERT_TRUE(field.becomeFirstResponder());
    driver_->wait(0.5);
    // Four lines is more than the bar shows, so it stops growing at its maximum height and scrolls
    // instead.
    pasteAtCaret(QStringLiteral("近地铁\n采光好\n南北通透\n满五"));
    EXPECT_EQ(bar_->textView()->frame().size.height, bar_->textView()->maxHeight());
    EXPECT_LE(blankBelow(), 0.01);
    EXPECT_TRUE(caretShows());
    EXPECT_GT(field.contentOffset().y, 0) << "the first line scrolled away";

    bar_->textView()->setText({});
    ASSERT_TRUE(driver_->type(QString(190, u'好')));
    driver_->wait(0.5);
    ASSERT_TRUE(caretShows());
    // 190 plus 30 is 220, so 10 go in and the caret ends at 200, the end of the text.
    pasteAtCaret(QString(30, u'房'));
    EXPECT_EQ(field.text(), QString(190, u'好') + QString(10, u'房'));
    EXPECT_EQ(field.selectedRange(), (ui::Range{200, 0}));
    EXPECT_TRUE(caretShows()) << "at the end";
    EXPECT_LE(blankBelow(), 0.01);

    // In the middle, the caret stays after what went in.
    bar_->textView()->setText(QString(195, u'好'));
    field.setSelectedRange({10, 0});
    field.scrollRangeToVisible({10, 0});
    // 195 plus 10 letters is 205, so only "abcde" fits at position 10 and the caret moves to 15,
    // after them.
    pasteAtCaret(QStringLiteral("abcdefghij"));
    EXPECT_EQ(field.text(), QString(10, u'好') + "abcde" + QString(185, u'好'));
    EXPECT_EQ(field.selectedRange(), (ui::Range{15, 0}));
    EXPECT_TRUE(caretShows()) << "in the middle";
}

// A long press in the bar shows the edit menu a text field shows, with what the state allows
// (with nothing to select or paste, no menu). What is pasted is cut at 200 characters as typed
// text is, never inside an emoji.
TEST_F(ChatInputBarTest, ALongPressShowsTheEditMenuAndAPasteStopsAtTwoHundredCharacters) {
    ui::TextView& field = *bar_->textView()->internalTextView();
    ui::MenuController& menu = ui::MenuController::sharedMenuController();
    ui::Pasteboard& pasteboard = ui::Pasteboard::generalPasteboard();
    // A long press on the bar at rest (a bar that grows or moves takes no touch).
    const auto pressIn = [&] {
        menu.setMenuVisible(false);
        driver_->wait(0.5);
        driver_->longPressAt(field.convertPointToView(field.bounds().center(), nullptr));
        return menu.visibleTitles();
    };
    // An empty list of strings leaves nothing to paste.
    pasteboard.setStrings({});
    EXPECT_EQ(pressIn(), QStringList()) << "no text, nothing to paste";
    EXPECT_TRUE(field.isFirstResponder());
    pasteboard.setString(QStringLiteral("明天"));
    EXPECT_EQ(pressIn(), QStringList({"粘贴"}));
    ASSERT_TRUE(driver_->tapText("粘贴"));
    EXPECT_EQ(field.text(), "明天");
    pasteboard.setStrings({});
    EXPECT_EQ(pressIn(), QStringList({"选择", "全选"}));
    pasteboard.setString(QStringLiteral("下午"));
    EXPECT_EQ(pressIn(), QStringList({"选择", "全选", "粘贴"}));
    ASSERT_TRUE(driver_->tapText("全选"));
    EXPECT_EQ(field.selectedRange(), (ui::Range{0, 2}));
    EXPECT_EQ(pressIn(), QStringList({"剪切", "拷贝", "粘贴"}));
    pasteboard.setStrings({});
    EXPECT_EQ(pressIn(), QStringList({"剪切", "拷贝"}));
    ASSERT_TRUE(driver_->tapText("剪切"));
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(pasteboard.string(), "明天");

    // Typed or pasted, what passes 200 characters is cut where the 200th ends.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    // Runs the same cut once for typing and once for pasting: 199 characters plus the emoji make
    // 200, and "ab" is dropped.
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "typed");
        bar_->textView()->setText(QString(199, u'好'));
        if (pasted) {
            pasteboard.setString(grin + "ab");
            pressIn();
            ASSERT_TRUE(driver_->tapText("粘贴"));
        } else {
            ASSERT_TRUE(driver_->type(grin + "ab"));
        }
        // At the caret: where the press put it, or the end.
        EXPECT_EQ(QString(field.text()).remove(grin), QString(199, u'好'));
        // 199 units plus the emoji's two units is 201 UTF-16 units.
        EXPECT_EQ(field.text().size(), 201) << "the emoji whole, and nothing after it";
    }
}

TEST_F(ChatInputBarTest, VoiceModeKeepsTheTypedTextAsideAndHoldingTheTalkButtonLocksTheButtons) {
    ASSERT_TRUE(bar_->textView()->internalTextView()->becomeFirstResponder());
    driver_->wait(0.5);
    ASSERT_TRUE(driver_->type(QStringLiteral("下午三点")));
    // Switching to voice mode empties the shown text, hides the keyboard, enables the talk button
    // and tells the delegate once; the typed text comes back on the switch back.
    ASSERT_TRUE(driver_->tap(bar_->voiceButton()));
    driver_->wait(0.5);
    EXPECT_TRUE(bar_->isVoiceMode());
    EXPECT_TRUE(bar_->inputButton()->isEnabled());
    EXPECT_TRUE(bar_->textView()->text().isEmpty());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(events_->switches, 1);

    // While the talk button is held the other buttons do nothing.
    const ui::Point talk = bar_->inputButton()->convertPointToView({110, 16}, nullptr);
    window_->touchDown(talk);
    EXPECT_EQ(bar_->chatViewState(), QXChatTextView::kTalking);
    // Called directly while the touch is held; the checks below show both are ignored in the
    // talking state.
    bar_->switchMode();
    bar_->moreAction();
    EXPECT_TRUE(bar_->isVoiceMode());
    EXPECT_EQ(events_->pictures, 0);
    window_->touchUp(talk);
    EXPECT_EQ(bar_->inputButton()->currentTitle(), "按住 说话");

    ASSERT_TRUE(driver_->tap(bar_->voiceButton()));
    driver_->wait(0.5);
    EXPECT_FALSE(bar_->isVoiceMode());
    EXPECT_EQ(bar_->textView()->text(), QStringLiteral("下午三点"));
    // Back in text mode the input button is disabled again, and the keyboard is not raised until
    // the field is made first responder.
    EXPECT_FALSE(bar_->inputButton()->isEnabled());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << "the keyboard stays down";

    ASSERT_TRUE(bar_->textView()->internalTextView()->becomeFirstResponder());
    driver_->wait(0.5);
    ASSERT_TRUE(driver_->pressReturn());
    EXPECT_EQ(events_->sent, QStringList{QStringLiteral("下午三点")});
    // Return hands the text to the delegate but the bar keeps it.
    EXPECT_EQ(bar_->textView()->text(), QStringLiteral("下午三点")) << "the owner clears it";
}

// A message of two lines: up to the first and End put the caret after its last character,
// where it shows, and what is typed then follows that character.
TEST_F(ChatInputBarTest, EndOnTheFirstOfTwoLinesTypesAfterItsLastCharacter) {
    ui::TextView* field = bar_->textView()->internalTextView();
    ASSERT_TRUE(field->becomeFirstResponder());
    driver_->wait(0.5);
    const QString message = QStringLiteral("我对您的房源很感兴趣，请尽快联系我");
    ASSERT_TRUE(driver_->type(message));
    driver_->wait(0.5);
    const double firstLine = field->caretRectForPosition(0).minY();
    qsizetype endOfFirst = 1;
    // Walks forward until a caret position lies lower than position 0, so endOfFirst is the index
    // just past the first line's last character.
    while (endOfFirst < message.size() &&
           field->caretRectForPosition(endOfFirst).minY() == firstLine) {
        ++endOfFirst;
    }
    ASSERT_LT(endOfFirst, message.size()) << "two lines";

    ASSERT_TRUE(driver_->pressCaretKey(ui::CaretMovement::Up));
    ASSERT_TRUE(driver_->pressCaretKey(ui::CaretMovement::LineEnd));
    EXPECT_EQ(field->selectedRange().location, endOfFirst);
    // Whether the caret's blue shows in the middle of `caret`.
    const auto caretShowsIn = [&](const ui::Rect& caret) {
        const ui::Point middle = field->convertPointToView(caret.center(), nullptr);
        const QColor shown =
            driver_->screenshot(2)->pixels().pixelColor(int(middle.x * 2), int(middle.y * 2));
        return shown.blue() > 200 && shown.red() < 80;
    };
    EXPECT_EQ(field->caretRect().minY(), firstLine);
    EXPECT_TRUE(caretShowsIn(field->caretRect())) << "at the first line's end";
    // Position endOfFirst also has a rect at the start of the second line; the caret must not be
    // drawn there.
    EXPECT_FALSE(caretShowsIn(field->caretRectForPosition(endOfFirst))) << "not the second's start";
    ASSERT_TRUE(driver_->type("Z"));
    EXPECT_EQ(field->text(), message.left(endOfFirst) + "Z" + message.mid(endOfFirst));
}

TEST_F(ChatInputBarTest, OnATallScreenTheBarSitsOnTheKeyboard) {
    // Taller than the 480 that TearDown restores, so only this test sees the taller screen.
    ui::Screen::mainScreen().setHeight(568);
    ASSERT_TRUE(bar_->textView()->internalTextView()->becomeFirstResponder());
    driver_->wait(0.5);
    // The bar's top is 505 minus its own 48 minus the keyboard's height, and the delegate hears
    // one move with isResign false.
    EXPECT_EQ(bar_->frame().origin.y, 505 - 48 - ui::Keyboard::kHeight);
    EXPECT_EQ(events_->moves, std::vector<bool>{false});
    bar_->resignFirstResponder();
    driver_->wait(0.5);
    // On resign the bar returns to 457 (455 + 50 - 48) and a second move with isResign true is
    // recorded.
    EXPECT_EQ(bar_->frame().origin.y, 455 + 50 - 48);
    EXPECT_EQ(events_->moves, (std::vector<bool>{false, true}));
}

// Records each finished recording's path and length, and counts user cancels, so tests can tell a
// handover from a cancel.
struct RecorderEvents : VoiceHUDDelegate {
    void voiceRecorded(VoiceHUD&, const QString& path, double length) override {
        recorded.emplace_back(path, length);
    }
    void voiceRecordCancelledByUser(VoiceHUD&) override { ++cancels; }
    std::vector<std::pair<QString, double>> recorded;
    int cancels = 0;
};

// Each test gets a fresh audio session and a file-backed audio device that reads the reference
// spoken note and writes to out.wav in the sandbox; TearDown removes the device and resets the
// session after the HUD is gone.
class VoiceHUDTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        av::AudioSession::sharedInstance().reset();
        av::AudioDevice::install(std::make_shared<av::FileAudioDevice>(
            referenceImagePath("src/chat/data", "spoken-note.wav"), sandboxPath() + "/out.wav"));
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
        hud_ = VoiceHUD::initWithParentView(window_.get());
        hud_->setDelegate(events_);
        window_->addSubview(hud_);
        driver_ = std::make_unique<ui::TestDriver>(window_);
    }
    void TearDown() override {
        driver_.reset();
        hud_.reset();
        window_.reset();
        av::AudioDevice::install(nullptr);
        av::AudioSession::sharedInstance().reset();
        SandboxTest::TearDown();
    }
    // The fixed file name keeps the same path across both recordings of a test, so a second start
    // reuses it.
    [[nodiscard]] QString path() const { return sandboxPath() + "/1780300800"; }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<VoiceHUD> hud_;
    std::shared_ptr<RecorderEvents> events_ = std::make_shared<RecorderEvents>();
    std::unique_ptr<ui::TestDriver> driver_;
};

TEST_F(VoiceHUDTest, UnderASecondIsTooShortAndASecondOrMoreIsHandedOver) {
    hud_->startForFilePath(path());
    EXPECT_EQ(hud_->alpha(), 1);
    // 900 ms is under a second, so finishing reports nothing, shows the too-short message and
    // hides the HUD.
    clock().advance(900ms);
    hud_->finishRecording();
    EXPECT_TRUE(events_->recorded.empty());
    EXPECT_TRUE(driver_->findByText("时间过短，请重新录制"));
    EXPECT_EQ(hud_->alpha(), 0);

    hud_->startForFilePath(path());
    // Exactly one second is long enough: the delegate gets the path and a length of at least 1,
    // with 1e-9 allowed for rounding, and the HUD then forgets its path.
    clock().advance(1000ms);
    hud_->finishRecording();
    ASSERT_EQ(events_->recorded.size(), 1u);
    EXPECT_EQ(events_->recorded[0].first, path());
    EXPECT_GE(events_->recorded[0].second, 1.0 - 1e-9);
    EXPECT_TRUE(hud_->recorderFilePath().isEmpty());
}

TEST_F(VoiceHUDTest, SixtySecondsEndTheRecordingByItselfAndAnOldFileIsReplaced) {
    // Writes 100000 bytes of "x" at the recording path so the test can check the recording
    // overwrites it.
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    hud_->startForFilePath(path());
    // Advancing past sixty seconds stops the recording without any finish call and reports a
    // length just over 60.
    clock().advance(61s);
    EXPECT_FALSE(hud_->isRecording());
    ASSERT_EQ(events_->recorded.size(), 1u);
    EXPECT_GT(events_->recorded[0].second, 60.0);
    EXPECT_LT(events_->recorded[0].second, 60.2);
    QFile recorded(path());
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(recorded.read(4), "RIFF") << "the recording, not the old file";
    // 44 header bytes plus 16000 bytes for each of 60 seconds is 960044 bytes, so no audio past
    // the sixtieth second is kept.
    EXPECT_EQ(recorded.size(), 44 + 60 * 16000) << "sixty seconds and not a sample more";
}

TEST_F(VoiceHUDTest, CancellingTellsOnlyTheCancelAndLeavesThePartialFile) {
    hud_->startForFilePath(path());
    clock().advance(1500ms);
    // The release-to-cancel state is set first; cancelling then tells the delegate only of the
    // cancel and hides the HUD, while the partial file stays on disk.
    hud_->setRecordingType(VoiceHUD::kReleaseToCancel);
    hud_->cancelRecording();
    EXPECT_EQ(events_->cancels, 1);
    EXPECT_TRUE(events_->recorded.empty());
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(path()));
    EXPECT_EQ(hud_->alpha(), 0);
}

TEST_F(VoiceHUDTest, WithoutAMicrophoneOrPermissionNothingIsRecorded) {
    // Reinstalls the device with no source path; starting then does not record and shows kNoInput.
    av::AudioDevice::install(
        std::make_shared<av::FileAudioDevice>(QString(), sandboxPath() + "/o.wav"));
    hud_->startForFilePath(path());
    EXPECT_FALSE(hud_->isRecording());
    EXPECT_TRUE(driver_->findByText(VoiceHUD::kNoInput));

    av::AudioSession::sharedInstance().setRecordPermissionAnswer(false);
    // The denial is not yet seen; canRecord turns false only after the main loop has run.
    EXPECT_TRUE(hud_->canRecord()) << "yes while the user has not answered";
    drainMainLoop();
    EXPECT_FALSE(hud_->canRecord());
}

}  // namespace

// Favourites: the rule every saver keeps, the detail's button, the favourites tab and the
// remark editor, over a real message store.
#include "../detail/DetailScreenFixture.h"
#include "LimitTexts.h"
#include "ReferenceImage.h"

#include "houses/detail/QXAddSignController.h"
#include "houses/favourites/QXHistoryCell.h"
#include "houses/favourites/QXHistoryController.h"
#include "houses/shared/HouseFavourites.h"
#include "net/transport/Json.h"
#include "platform/foundation/notification_center.h"
#include "platform/uikit/label.h"
#include "platform/uikit/menu_controller.h"
#include "platform/uikit/pasteboard.h"
#include "platform/uikit/text_layout.h"
#include "platform/uikit/text_view.h"
#include "ui/widgets/FloatView.h"

using namespace standin;

// Fixture over DetailScreenFixture that records every favourites notification posted during a test
// in posted_, and adds helpers that count stored rows, build numbered posts, run raw SQL on the
// store, and open the favourites tab or a remark editor.
class FavouritesTest : public DetailScreenFixture {
protected:
    // The base setup runs before the subscriptions, so the message store exists when observing
    // starts.
    void SetUp() override {
        DetailScreenFixture::SetUp();
        // Observes both favourites notifications, so each add, remove or remark change appends its
        // name to posted_. The lambda captures name by value, so each observer records its own
        // name.
        for (const QString& name : {HouseFavourites::kAddHistoryNotification,
                                    HouseFavourites::kSignChangedNotification}) {
            observations_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const ns::Notification&) { posted_ << name; }));
        }
    }
    // The observations go first, so no notification can reach posted_ while the tab and the base
    // fixture are torn down.
    void TearDown() override {
        observations_.clear();
        history_.reset();
        DetailScreenFixture::TearDown();
    }

    // Counts rows straight from the store for the favourites user, whatever any screen shows at
    // the time.
    [[nodiscard]] static int savedCount() {
        return QXIMDatabase::shared().historyCountByUserId(HouseFavourites::userIdText());
    }
    // Takes a saved post out, saves another, as the photo pager's button does.
    static HouseFavourites::Outcome toggle(const QVariantMap& post) {
        // isSaved picks the call, so two toggles in a row on one saved post remove it and then add
        // it back.
        return HouseFavourites::isSaved(post) ? HouseFavourites::remove(post)
                                              : HouseFavourites::add(post);
    }
    // Gives each i its own puid and a title that carries i, so a loop can save many distinct
    // posts; major_category is always 1.
    [[nodiscard]] static QVariantMap numbered(int i) {
        return {{"puid", QString::number(900000 + i)},
                {"title", QString("房源%1").arg(i)},
                {"major_category", 1}};
    }
    // Runs one statement on the store, as a damaged or locked file would behave.
    static void onStore(const QString& statement) {
        // Runs on the store's queue, in order with the app's own access. An ASSERT_TRUE inside the
        // lambda records the failure but only returns from the lambda, not from the test.
        QXIMDatabase::shared().queue().inDatabase(
            [&](JSSQLite& db) { ASSERT_TRUE(db.executeUpdate(statement)); });
    }
    // The favourites tab as the root of the stack.
    void showHistory() {
        // A fresh controller each time, so its list is read from the store as it stands at this
        // call.
        history_ = std::make_shared<QXHistoryController>();
        // Set without animation; settle then lets the tab load and lay out before the caller
        // asserts.
        navigation_->setViewControllers({history_}, false);
        settle();
    }
    // Saves a sample post and opens its remark editor.
    std::shared_ptr<QXAddSignController> openRemarkOfSavedPost() {
        const QVariantMap post = listPost(1);
        // EXPECT rather than ASSERT, because the helper returns a value: a failed save is reported
        // and the editor still opens.
        EXPECT_EQ(HouseFavourites::add(post), HouseFavourites::Outcome::Done);
        // Drops the add notification, so tests see only what the editor itself posts.
        posted_.clear();
        auto editor = std::make_shared<QXAddSignController>();
        editor->setPuid(post["puid"].toString());
        // The plain controller underneath gives the editor somewhere to return to; tests expect
        // one controller left once the editor closes.
        navigation_->setViewControllers({std::make_shared<ui::ViewController>(), editor}, false);
        settle();
        return editor;
    }
    [[nodiscard]] QString floatMessage() {
        // The float message is found by its tag and its text is read from its first subview; an
        // empty string means no message is showing.
        auto* message = window_->viewWithTag(FloatView::kFloatMessageTag);
        return message ? driver_->textOf(message->subviews().front().get()) : QString();
    }
    [[nodiscard]] QXHistoryCell* row(int index) {
        // dynamic_cast yields null when the table returns no cell for that index or a cell of
        // another type, so callers check before they dereference.
        return dynamic_cast<QXHistoryCell*>(
            history_->listTable()->cellForRowAtIndexPath({0, index}));
    }

    // Notification names in the order they were posted; openRemarkOfSavedPost and some tests clear
    // it to count from a known point.
    QStringList posted_;
    // Held for the whole test; TearDown clears these before anything else.
    std::vector<std::shared_ptr<ns::NotificationCenter::Observation>> observations_;
    // Null until showHistory runs; reset in TearDown.
    std::shared_ptr<QXHistoryController> history_;
};

// Fills the store to one short of fifty, saves the fiftieth from the detail's button, and checks
// that a fifty-first is refused while removing and re-adding an existing favourite still works.
TEST_F(FavouritesTest, TheFiftyFirstSaveIsRefusedButARemovalAlwaysGoes) {
    // Each of the 49 direct saves posts one add notification, so posted_ holds 49 afterwards.
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(HouseFavourites::add(numbered(i)), HouseFavourites::Outcome::Done);
    }
    EXPECT_EQ(posted_.size(), 49);
    const QVariantMap post = listPost(1);
    // The last two arguments come back later as masterIndex and majorIndex, as the tab test
    // checks.
    show(QXPostDetailNew::initWithContent(post, 7, 1));
    ASSERT_NE(detail_->favBtn(), nullptr);
    EXPECT_EQ(detail_->favBtn()->currentTitle(), "收藏");
    // This tap makes the fiftieth save: the title turns to the remark title, the float message
    // confirms it, and the store reaches 50.
    ASSERT_TRUE(driver_->tap(detail_->favBtn()));
    EXPECT_EQ(detail_->favBtn()->currentTitle(), "备注") << "the fiftieth is taken";
    EXPECT_EQ(floatMessage(), "收藏成功");
    EXPECT_EQ(savedCount(), 50);
    EXPECT_TRUE(events().isEmpty()) << "a list's detail logs no chat event";

    // The predicate picks a sample whose puid differs from the first post, so it is not saved yet
    // and saving it would make a fifty-first.
    auto another = QXPostDetailNew::initWithContent(
        listPost(1,
                 [&](const SamplePost& p) {
                     return p.record["puid"].toString() != post["puid"].toString();
                 }),
        7, 1);
    // With from type 1 this detail logs the collect event that the first detail, left at its
    // default, did not log.
    another->setFromType(1);
    show(another);
    ASSERT_TRUE(driver_->tap(detail_->favBtn()));
    EXPECT_EQ(alertMessage(), "客官，您收藏的房源超出限制，请管理看房记中的房源后再做添加");
    dismissAlert();
    // The refused save leaves the button offering to save, and the store still holds 50.
    EXPECT_EQ(detail_->favBtn()->currentTitle(), "收藏");
    EXPECT_EQ(savedCount(), 50);
    EXPECT_EQ(events(), QStringList{"chat_houses_collect"});
    // Still 50: the refused save posted nothing.
    EXPECT_EQ(posted_.size(), 50);

    // At the limit a saved post still goes, and each change is announced.
    EXPECT_EQ(toggle(post), HouseFavourites::Outcome::Done);
    // The first toggle removes the saved post (store at 49) and posts one notification.
    EXPECT_EQ(posted_.size(), 51);
    EXPECT_EQ(toggle(post), HouseFavourites::Outcome::Done);
    // The second toggle saves it again at 49, under the limit, and posts again.
    EXPECT_EQ(posted_.size(), 52);
    // A post with no puid cannot be saved at all.
    EXPECT_EQ(HouseFavourites::add({{"title", "no puid"}}), HouseFavourites::Outcome::Failed);
}

// The store keeps a post as JSON text: one the writer cannot write whole is not saved at all
// (a row that does not read back would count as a favourite nobody can open).
TEST_F(FavouritesTest, APostTooDeepToWriteWholeIsNotSavedAndTheScreenStaysAsItWas) {
    // Wrapping a string in 130 nested lists gives the post a depth the JSON writer cannot write
    // whole.
    QVariantMap post = listPost(1);
    QVariant member = QStringLiteral("底");
    for (int level = 0; level < 130; ++level) member = QVariantList{member};
    post["extra"] = member;
    show(QXPostDetailNew::initWithContent(post, 7, 1));
    ASSERT_NE(detail_->favBtn(), nullptr);
    // The tap tries a save; the title, the float message, the store and posted_ must all stay as
    // they were before it.
    ASSERT_TRUE(driver_->tap(detail_->favBtn()));
    EXPECT_EQ(detail_->favBtn()->currentTitle(), "收藏");
    EXPECT_TRUE(floatMessage().isEmpty()) << floatMessage().toStdString();
    EXPECT_EQ(savedCount(), 0);
    EXPECT_TRUE(posted_.isEmpty());
    // The direct call reports Failed for the same post, as the button's path did.
    EXPECT_EQ(HouseFavourites::add(post), HouseFavourites::Outcome::Failed);
}

// Saves from the detail, checks the stored row, opens the remark editor with the same button, and
// checks that the button turns back when the favourite is removed while the editor covers the
// detail.
TEST_F(FavouritesTest, TheDetailsButtonFollowsTheStoreWheneverItAppears) {
    const QVariantMap post = listPost(3);
    show(QXPostDetailNew::initWithContent(post, 7, 3));
    ASSERT_TRUE(driver_->tap(detail_->favBtn()));
    ASSERT_EQ(detail_->favBtn()->currentTitle(), "备注");
    // Saved as the whole post under its kind.
    const auto rows = QXIMDatabase::shared().historyListByUserId("0");
    ASSERT_EQ(rows.size(), 1);
    // c_id holds the major index given to initWithContent, 3 here.
    EXPECT_EQ(rows[0]["c_id"].toInt(), 3);
    // content is the whole post as JSON text; parsing it gives back the title.
    EXPECT_EQ(json_JSON(rows[0]["content"]).toMap()["title"], post["title"]);

    // The remark button opens the editor for this post.
    ASSERT_TRUE(driver_->tap(detail_->favBtn()));
    settle();
    auto editor = std::dynamic_pointer_cast<QXAddSignController>(navigation_->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->puid(), post["puid"]);
    EXPECT_EQ(events().back(), "house_detail_remark");
    // Taken out elsewhere meanwhile: back on the detail the button offers to save again.
    ASSERT_EQ(HouseFavourites::remove({{"puid", post["puid"]}}), HouseFavourites::Outcome::Done);
    // goBack returns to the detail, and its button must read the store again as it reappears.
    editor->goBack();
    settle();
    EXPECT_EQ(detail_->favBtn()->currentTitle(), "收藏");
}

// Takes the tab from empty to three saved posts: the empty picture, a refused edit, a live reload
// on notification, row order and heights, a reference screenshot, opening a row, and a reload when
// the tab shows again.
TEST_F(FavouritesTest, TheTabListsNewestFirstWithRemarksAndOpensTheSavedCopy) {
    showHistory();
    EXPECT_EQ(history_->title(), "看房记");
    EXPECT_NE(history_->view()->viewWithTag(QXHistoryController::kNoInfoTag), nullptr);
    // With nothing saved, Edit only alerts; the title stays and the table never enters editing.
    ASSERT_TRUE(driver_->tap(history_->rightButton()));
    EXPECT_EQ(alertMessage(), "收藏房源后才能进行编辑哦");
    dismissAlert();
    EXPECT_EQ(history_->rightButton()->currentTitle(), "编辑");
    EXPECT_FALSE(history_->listTable()->isEditing());

    // Saving while the tab shows reloads it at once.
    const QVariantMap rent = listPost(1, [](const SamplePost& p) { return p.hasImage; });
    const QVariantMap share = listPost(3, [](const SamplePost& p) { return p.hasImage; });
    const QVariantMap sale = listPost(5, [](const SamplePost& p) { return p.hasImage; });
    for (const auto* post : {&rent, &share, &sale}) {
        ASSERT_EQ(HouseFavourites::add(*post), HouseFavourites::Outcome::Done);
        // Ten seconds between saves give each row its own save time: sale, saved last, comes
        // first.
        clock().advance(10s);
    }
    // Writes share's remark straight into the store, which posts nothing, so the sign notification
    // is posted by hand.
    ASSERT_TRUE(QXIMDatabase::shared().updateHistorySign("周六下午看房，房东姓王", "0",
                                                         share["puid"].toString()));
    ns::NotificationCenter::defaultCenter().post(HouseFavourites::kSignChangedNotification);
    settle();
    ASSERT_EQ(history_->listData().size(), 3);
    EXPECT_EQ(history_->view()->viewWithTag(QXHistoryController::kNoInfoTag), nullptr);
    EXPECT_EQ(row(0)->left1Lbl()->text(), sale["title"]) << "newest first";
    // A row with a remark is 90 high; one without is 70, and its remark label is hidden.
    EXPECT_EQ(history_->listTable()->rectForRowAtIndexPath({0, 1}).size.height, 90);
    EXPECT_EQ(row(1)->bottomLabel()->text(), "周六下午看房，房东姓王");
    EXPECT_FALSE(row(1)->signIcon()->isHidden());
    EXPECT_EQ(history_->listTable()->rectForRowAtIndexPath({0, 2}).size.height, 70);
    EXPECT_TRUE(row(2)->bottomLabel()->isHidden());
    // The last row's line spans the full 320 width, while the others are inset 10 each side (300
    // wide); all sit 0.5 high at the bottom of a 70-high row.
    EXPECT_EQ(row(2)->lineView()->frame(), ui::Rect(0, 69.5, 320, 0.5)) << "under the last row";
    EXPECT_EQ(row(0)->lineView()->frame(), ui::Rect(10, 69.5, 300, 0.5));
    // Waits until each of the three rows has an image that is not the loading picture, so the
    // screenshot compares final thumbnails.
    ASSERT_TRUE(waitFor([&] {
        const auto loading = ui::Image::imageNamed("信息列表-加载中.png");
        for (int i = 0; i < 3; ++i) {
            if (!row(i) || !row(i)->thumbnailView()->image() ||
                row(i)->thumbnailView()->image() == loading)
                return false;
        }
        return true;
    }));
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "favourites.png"));

    // Tapping the newest row opens a detail on the saved copy, with master index 7 and the sale
    // post's major index 5.
    ASSERT_TRUE(driver_->tap(row(0)));
    settle();
    auto detail = std::dynamic_pointer_cast<QXPostDetailNew>(navigation_->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->post()["puid"], sale["puid"]);
    EXPECT_EQ(detail->masterIndex(), 7);
    EXPECT_EQ(detail->majorIndex(), 5);
    EXPECT_EQ(events().back(), "bn_house_detail");

    // Changed while the tab is covered: it reloads when it shows again.
    ASSERT_EQ(HouseFavourites::remove({{"puid", rent["puid"]}}), HouseFavourites::Outcome::Done);
    EXPECT_EQ(history_->listData().size(), 3);
    navigation_->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(history_->listData().size(), 2);
}

// A row whose content is not valid JSON is listed with an unreadable title, opens nothing, and
// goes only when the user deletes it; a delete the store refuses keeps the row; deleting the last
// row brings the empty state back.
TEST_F(FavouritesTest, AnUnreadableRowStaysUntilTheUserDeletesItAndFailedDeletesKeepRows) {
    // Stores a cut-off JSON text under puid 777 for user "0" and kind 1, going around
    // HouseFavourites.
    ASSERT_TRUE(QXIMDatabase::shared().saveHistoryContent("{\"puid\":", "0", "777", 1));
    ASSERT_EQ(HouseFavourites::add(listPost(1)), HouseFavourites::Outcome::Done);
    showHistory();
    ASSERT_EQ(history_->listData().size(), 2);
    EXPECT_EQ(savedCount(), 2) << "nothing was deleted behind the user's back";
    // The two rows' order is not fixed here, so the unreadable row's index is found by its title.
    const int unreadable = row(0)->left1Lbl()->text() == "该房源信息已无法读取" ? 0 : 1;
    EXPECT_EQ(row(unreadable)->left1Lbl()->text(), "该房源信息已无法读取");
    ASSERT_TRUE(driver_->tap(row(unreadable)));
    EXPECT_TRUE(alertMessage().startsWith("该房源信息已无法读取"));
    dismissAlert();
    // Only the tab is in the stack, so the tap opened no detail.
    EXPECT_EQ(navigation_->viewControllers().size(), 1u) << "nothing to open";

    ASSERT_TRUE(driver_->tap(history_->rightButton()));
    EXPECT_EQ(history_->rightButton()->currentTitle(), "完成");
    // Calls the table's delete path directly, as an edit-mode delete would.
    history_->commitEditingStyle(*history_->listTable(), ui::TableViewCellEditingStyle::Delete,
                                 {0, unreadable});
    settle();
    EXPECT_EQ(history_->listData().size(), 1);
    EXPECT_EQ(savedCount(), 1);

    // A store that refuses the delete keeps the row on screen.
    onStore("CREATE TRIGGER keep BEFORE DELETE ON history BEGIN SELECT RAISE(ABORT, 'kept'); END");
    history_->commitEditingStyle(*history_->listTable(), ui::TableViewCellEditingStyle::Delete,
                                 {0, 0});
    EXPECT_EQ(alertMessage(), "删除失败，请稍后再试");
    dismissAlert();
    EXPECT_EQ(history_->listData().size(), 1);
    // The data and the table both still hold the row.
    EXPECT_EQ(history_->listTable()->numberOfRowsInSection(0), 1);
    onStore("DROP TRIGGER keep");

    // The last row gone: the picture shows and the edit mode ends.
    history_->commitEditingStyle(*history_->listTable(), ui::TableViewCellEditingStyle::Delete,
                                 {0, 0});
    settle();
    EXPECT_TRUE(history_->listData().isEmpty());
    EXPECT_NE(history_->view()->viewWithTag(QXHistoryController::kNoInfoTag), nullptr);
    EXPECT_EQ(history_->rightButton()->currentTitle(), "编辑");
    EXPECT_FALSE(history_->listTable()->isEditing());
}

// Checks the editor's empty state and hint, the 200-character limit on typing, composed characters
// and trimming, and that confirming saves and announces only when the remark changed.
TEST_F(FavouritesTest, ARemarkKeeps200CharactersAndOnlyAChangeIsSavedAndAnnounced) {
    const QString puid = listPost(1)["puid"].toString();
    auto editor = openRemarkOfSavedPost();
    ui::TextView& input = *editor->inputView();
    EXPECT_EQ(editor->title(), "备注");
    EXPECT_TRUE(input.text().isEmpty());
    EXPECT_FALSE(editor->placeholderLabel()->isHidden());
    {
        // The hint shows whole within its label.
        const ui::Label& hint = *editor->placeholderLabel();
        // Lays the hint out at the label's own size, line count and break mode; if it is not
        // truncated, the whole hint fits.
        ui::TextLayout::Options options;
        options.width = hint.bounds().size.width;
        options.height = hint.bounds().size.height;
        options.maximumLines = hint.numberOfLines();
        options.mode = hint.lineBreakMode();
        EXPECT_FALSE(ui::TextLayout(hint.text(), hint.font(), options).isTruncated());
    }
    settle();
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "remark_editor.png"));

    // Typing stops at 200 characters; an emoji is one of them; deleting is always possible.
    const QString house = QString::fromUtf8("\xF0\x9F\x8F\xA0");
    input.setText(QString(199, u'好'));
    // 199 plus one emoji makes 200 characters: allowed.
    EXPECT_TRUE(editor->shouldChangeTextInRange(input, {199, 0}, house));
    input.setText(QString(199, u'好') + house);
    // The text is 201 units long but 200 characters, so one more letter would be a 201st.
    EXPECT_FALSE(editor->shouldChangeTextInRange(input, {201, 0}, "a"));
    // Deleting is allowed even at the limit.
    EXPECT_TRUE(editor->shouldChangeTextInRange(input, {0, 1}, ""));
    // Two characters replaced by two letters keep the count at 200.
    EXPECT_TRUE(editor->shouldChangeTextInRange(input, {0, 2}, "ab")) << "replacing in place";
    // Counted as every limit of the app and of its servers counts.
    for (const LimitText& row : limitTexts()) {
        input.setText(QString());
        EXPECT_EQ(editor->shouldChangeTextInRange(input, {0, 0}, row.text), row.counted <= 200)
            << row.name;
    }
    // The e and its 300 combining marks form one character, the 200th; textViewDidChange removes
    // it whole rather than leaving the e without its marks.
    input.setText(QString(199, u'7') + "e" + QString(300, QChar(0x0301)));
    editor->textViewDidChange(input);
    EXPECT_EQ(input.text(), QString(199, u'7')) << "the letter of 300 marks goes whole";
    // A paste of 250 keeps the first 200, never half an emoji.
    input.setText(QString(199, u'好') + house + house + QString(49, u'好'));
    editor->textViewDidChange(input);
    EXPECT_EQ(input.text(), QString(199, u'好') + house);
    EXPECT_TRUE(editor->placeholderLabel()->isHidden());

    // OK stores the remark, posts the sign notification once, logs the confirm event and returns
    // to the controller underneath.
    ASSERT_TRUE(driver_->tap(editor->okButton()));
    settle();
    EXPECT_EQ(QXIMDatabase::shared().historySignByUserId("0", puid), QString(199, u'好') + house);
    EXPECT_EQ(posted_, QStringList{HouseFavourites::kSignChangedNotification});
    EXPECT_EQ(events().back(), "house_remark_confirm");
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);

    // Opened again it shows the remark; confirming it unchanged announces nothing.
    editor = std::make_shared<QXAddSignController>();
    editor->setPuid(puid);
    navigation_->pushViewController(editor, false);
    settle();
    EXPECT_EQ(editor->inputView()->text(), QString(199, u'好') + house);
    EXPECT_TRUE(editor->placeholderLabel()->isHidden());
    // Confirming unchanged text closes the editor but posts nothing, so posted_ stays at one.
    editor->finishedInput();
    settle();
    EXPECT_EQ(posted_.size(), 1);
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

TEST_F(FavouritesTest, ARemarkIsMendedWhereATapPutsTheCaret) {
    const QString puid = listPost(1)["puid"].toString();
    auto editor = openRemarkOfSavedPost();
    ui::TextView& input = *editor->inputView();
    input.setText("采光好安静");
    // The caret rectangle after the third character; the tap lands two points right of its centre,
    // converted to window coordinates.
    const ui::Rect caret = input.caretRectForPosition(3);
    driver_->tapAt(input.convertPointToView(caret.center() + ui::Point(2, 0), nullptr));
    ASSERT_TRUE(input.isFirstResponder());
    // The comma goes in at the caret, between the third and fourth characters.
    driver_->type("，");
    ASSERT_TRUE(driver_->tap(editor->okButton()));
    settle();
    EXPECT_EQ(QXIMDatabase::shared().historySignByUserId("0", puid), "采光好，安静");
}

// The 200 count the remark after each key: a skin tone typed after the last emoji of a full
// remark goes in, as the remark still holds 200 characters, and so does a family typed key by
// key after 199, stored whole; a key that makes a 201st does not, nor do two letters typed over
// one emoji selected.
TEST_F(FavouritesTest, AKeyThatJoinsTheLastCharacterOfAFullRemarkGoesIn) {
    const QString puid = listPost(1)["puid"].toString();
    auto editor = openRemarkOfSavedPost();
    ui::TextView& input = *editor->inputView();
    const QString full = QString(199, u'好');
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D");  // 👍
    const QString tone = QString::fromUtf8("\xF0\x9F\x8F\xBD");   // 🏽
    // 199 characters plus one emoji: a full remark.
    input.setText(full + thumb);
    ASSERT_TRUE(driver_->tap(&input));
    ASSERT_TRUE(input.isFirstResponder());
    // The caret after the emoji's two units, at the very end.
    input.setSelectedRange({input.text().size(), 0});
    // The tone joins the thumb into one character, so the remark still counts 200 and the key goes
    // in.
    ASSERT_TRUE(driver_->type(tone));
    EXPECT_EQ(input.text(), full + thumb + tone);
    ASSERT_TRUE(driver_->type("a"));
    EXPECT_EQ(input.text(), full + thumb + tone) << "a 201st character";
    // Selects thumb and tone, four units from 199; two letters would turn one character into two,
    // 201 in all.
    input.setSelectedRange({199, 4});
    ASSERT_TRUE(driver_->type("ab"));
    EXPECT_EQ(input.text(), full + thumb + tone) << "two letters over one emoji";
    // One letter over the same selection replaces the whole emoji and keeps 200.
    ASSERT_TRUE(driver_->type("a"));
    EXPECT_EQ(input.text(), full + "a");
    // A remark stored longer still loses characters.
    input.setText(QString(250, u'好'));
    // A backspace on a 250-character remark is accepted, and the text then holds 200 characters.
    ASSERT_TRUE(driver_->pressBackspace());
    EXPECT_EQ(input.text(), QString(200, u'好'));

    input.setText(full);
    const QString joiner = QStringLiteral("\u200D");
    // Types a family key by key after 199 characters; each zero-width joiner and each following
    // person joins the character before it, so every key goes in.
    for (const QString& key :
         {QString::fromUtf8("\xF0\x9F\x91\xA8"), joiner, QString::fromUtf8("\xF0\x9F\x91\xA9"),
          joiner, QString::fromUtf8("\xF0\x9F\x91\xA7")})
        ASSERT_TRUE(driver_->type(key));
    // The same sequence as one string, to check that it was stored whole.
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    EXPECT_EQ(input.text(), full + family);
    ASSERT_TRUE(driver_->tap(editor->okButton()));
    settle();
    EXPECT_EQ(QXIMDatabase::shared().historySignByUserId("0", puid), full + family);
}

// A long press in the remark shows the edit menu with what the state allows; a paste keeps its
// lines and obeys the 200 characters as typing does: over a selection it takes the selection's
// place, and past the limit it changes nothing.
TEST_F(FavouritesTest, ALongPressInARemarkShowsTheEditMenuAndAPasteKeepsTheLimit) {
    auto editor = openRemarkOfSavedPost();
    ui::TextView& input = *editor->inputView();
    ui::MenuController& menu = ui::MenuController::sharedMenuController();
    ui::Pasteboard& pasteboard = ui::Pasteboard::generalPasteboard();
    // Hides any menu first, long-presses 60 by 20 points into the input, and returns the titles
    // the menu then shows.
    const auto pressIn = [&] {
        menu.setMenuVisible(false);
        driver_->longPressAt(
            input.convertPointToView(input.bounds().origin + ui::Point(60, 20), nullptr));
        return menu.visibleTitles();
    };
    pasteboard.setStrings({});
    // With no text and an empty pasteboard the menu shows nothing, yet the press still focuses the
    // input.
    EXPECT_EQ(pressIn(), QStringList()) << "no text, nothing to paste";
    EXPECT_TRUE(input.isFirstResponder());
    pasteboard.setString(QStringLiteral("南向主卧\n房东周六下午在家"));
    EXPECT_EQ(pressIn(), QStringList{"粘贴"});
    ASSERT_TRUE(driver_->tapText("粘贴"));
    EXPECT_EQ(input.text(), "南向主卧\n房东周六下午在家");
    EXPECT_TRUE(editor->placeholderLabel()->isHidden());
    // With text and nothing selected it offers select, select all and paste.
    EXPECT_EQ(pressIn(), (QStringList{"选择", "全选", "粘贴"}));
    settle();
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "remark_editor_menu.png"));
    ASSERT_TRUE(driver_->tapText("全选"));
    // With everything selected it offers cut, copy and paste.
    EXPECT_EQ(pressIn(), (QStringList{"剪切", "拷贝", "粘贴"}));

    // 150 characters selected give their place to 200.
    input.setText(QString(150, u'好'));
    input.setSelectedRange({0, 150});
    pasteboard.setString(QString(200, u'房'));
    EXPECT_EQ(pressIn(), (QStringList{"剪切", "拷贝", "粘贴"}));
    ASSERT_TRUE(driver_->tapText("粘贴"));
    EXPECT_EQ(input.text(), QString(200, u'房'));
    // Full, it takes no more, pasted or typed.
    pasteboard.setString(QStringLiteral("安静"));
    EXPECT_EQ(pressIn(), (QStringList{"选择", "全选", "粘贴"}));
    // At 200 with nothing selected, neither the paste nor the typed text changes anything.
    ASSERT_TRUE(driver_->tapText("粘贴"));
    ASSERT_TRUE(driver_->type(QStringLiteral("安静")));
    EXPECT_EQ(input.text(), QString(200, u'房'));
}

// A remark the store refuses, or whose row is gone, brings an alert and keeps the editor with its
// text, and nothing is announced.
TEST_F(FavouritesTest, ARemarkTheStoreCouldNotKeepIsToldAndStaysOnScreen) {
    const QString puid = listPost(1)["puid"].toString();
    auto editor = openRemarkOfSavedPost();

    // Aborts every update on history, so writing the remark fails.
    onStore("CREATE TRIGGER locked BEFORE UPDATE ON history BEGIN SELECT RAISE(ABORT, 'x'); END");
    editor->inputView()->setText("南向主卧");
    editor->finishedInput();
    EXPECT_EQ(alertMessage(), "备注保存失败，请稍后再试");
    dismissAlert();
    EXPECT_EQ(navigation_->topViewController(), editor) << "the text waits to be sent again";
    EXPECT_EQ(editor->inputView()->text(), "南向主卧");
    EXPECT_TRUE(posted_.isEmpty());
    onStore("DROP TRIGGER locked");

    // Taken out of the favourites meanwhile: there is no row to hold it.
    ASSERT_EQ(HouseFavourites::remove({{"puid", puid}}), HouseFavourites::Outcome::Done);
    posted_.clear();
    editor->finishedInput();
    EXPECT_EQ(alertMessage(), "该房源已不在看房记中，备注未能保存");
    dismissAlert();
    EXPECT_TRUE(posted_.isEmpty());
    // Leaving by the back button saves nothing.
    editor->goBack();
    settle();
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

// A checkbox given to a cell stores the mark time in b_time, positive when marked and negated when
// cleared; a write that fails causes no reload; then checks the cell's text-only columns.
TEST_F(FavouritesTest, AMarkSetOnItsCheckboxIsStoredAndTheTextLayoutKeepsItsColumns) {
    ASSERT_EQ(HouseFavourites::add(numbered(1)), HouseFavourites::Outcome::Done);
    showHistory();
    ASSERT_EQ(history_->listData().size(), 1);
    QXHistoryCell* cell = row(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->checkboxView(), nullptr) << "no cell shows a checkbox of its own";
    // The cell has no checkbox of its own, so one is made at 250,20, 30 points square.
    auto checkbox = std::make_shared<ui::Button>(ui::Rect(250, 20, 30, 30));
    cell->setCheckboxView(checkbox);
    // b_time of the first stored row for the favourites user, or 0 when there is no row.
    const auto stored = [] {
        return QXIMDatabase::shared()
            .historyListByUserId(HouseFavourites::userIdText())
            .value(0)
            .value("b_time")
            .toLongLong();
    };
    // The tap marks the row, and the list reloads from what the store kept.
    ASSERT_TRUE(driver_->tap(checkbox.get()));
    settle();
    EXPECT_GT(stored(), 0) << "marked: the time of marking";
    EXPECT_EQ(events().back(), "house_list_remark");
    EXPECT_TRUE(row(0)->checkboxViewSelected()) << "the list shows what the store kept";
    EXPECT_TRUE(checkbox->isSelected());
    ASSERT_TRUE(driver_->tap(checkbox.get()));
    settle();
    EXPECT_LT(stored(), 0) << "cleared: minus the time";
    EXPECT_FALSE(row(0)->checkboxViewSelected());

    // A mark the store did not write changes nothing on screen.
    onStore("DROP TABLE history");
    const QStringList before = events();
    // Called directly: it still logs one event but keeps the list as it was.
    history_->historyCellCheckboxSelected(*row(0), true);
    EXPECT_EQ(events().size(), before.size() + 1);
    EXPECT_EQ(history_->listData().size(), 1) << "no reload";

    // Without thumbnails a row is text in columns: title, place, time, price and the third
    // line's right-hand text, left of the have-pictures icon when the post has pictures.
    QXHistoryCell text;
    text.setFrame({0, 0, 320, 70});
    text.setContent({{"masterId", 7},
                     {"majorId", 1},
                     {"left1", "整租 两室"},
                     {"left2", "朝阳"},
                     {"left3", "3分钟前"},
                     {"right2", "0元/月"},
                     {"right3", "89㎡"},
                     {"haveImage", true}});
    // With thumbnails off, the left column starts at 8 and the thumbnail view stays hidden.
    text.setIsShowWifiImage(false);
    text.layoutIfNeeded();
    EXPECT_EQ(text.left1Lbl()->frame(), ui::Rect(8, 8, 304, 20));
    EXPECT_EQ(text.left2Lbl()->frame(), ui::Rect(8, 29, 250, 16));
    EXPECT_EQ(text.left3Lbl()->frame(), ui::Rect(8, 46, 205, 16));
    EXPECT_EQ(text.right2Lbl()->frame(), ui::Rect(220, 29, 90, 16));
    // The right2 text given above is not shown as it is; this text appears instead.
    EXPECT_EQ(text.right2Lbl()->text(), "面议");
    // With pictures, the right-hand text of the third line ends at 287, leaving 290 to 308 for the
    // icon.
    EXPECT_EQ(text.right3Lbl()->frame(), ui::Rect(197, 46, 90, 16));
    EXPECT_FALSE(text.right3Lbl()->isHidden());
    EXPECT_FALSE(text.haveImageView()->isHidden());
    EXPECT_EQ(text.haveImageView()->frame(), ui::Rect(290, 46, 18, 18));
    EXPECT_TRUE(text.thumbnailView()->isHidden());
    // Content without haveImage hides the icon, and the third line's right text moves to 220,
    // under right2.
    text.setContent({{"masterId", 7}, {"majorId", 1}, {"right3", "89㎡"}});
    text.layoutIfNeeded();
    EXPECT_EQ(text.right3Lbl()->frame().origin.x, 220) << "without pictures, no room for the icon";
    EXPECT_TRUE(text.haveImageView()->isHidden());
}

// The community page against the stand-in: what it asks for, what it shows of a sample
// community, the sections of thin or odd records, and its failures.
#include "CommunityFixture.h"

#include "ReferenceImage.h"
#include "houses/community/QXChartView.h"
#include "houses/community/QXCommunityDetailController.h"
#include "houses/community/QXCommunityImageView.h"
#include "houses/community/QXLeisiFangList.h"
#include "map/QXMapView.h"
#include "net/EndpointTable.h"
#include "net/QXIMRequest.h"
#include "platform/uikit/scroll_view.h"
#include "ui/image/ImageView.h"
#include "ui/widgets/LoadingOverlay.h"

namespace {

// Image name of the arrow drawn inside a "more" button; moreButtons() finds such buttons by
// comparing their image with the one looked up under this name.
const QString kMoreArrow = QStringLiteral("详情页下箭头.png");

// The page's calls send their model query as the URL-encoded form field "class"; this returns that
// field decoded from UTF-8, so tests can compare it as one exact string.
QString pageClassOf(const standin::RecordedRequest& request) {
    return QString::fromUtf8(standin::FormFields(request.body).value("class"));
}

}  // namespace

// Adds to the community fixture the page under test and helpers that only look at direct children
// of the page's main scroll view, so a view nested deeper is not found.
class CommunityPageTest : public CommunityFixture {
protected:
    // Opens the page of `community` from one of its posts and waits for its base reply.
    void open(const standin::SampleCommunity& community, bool showLists = true) {
        // The page is built from a post of the sample community; showLists decides whether it
        // offers the entrances to the community's house lists.
        page_ = QXCommunityDetailController::forPost(postIn(community), showLists);
        openPage();
    }
    void openPage() {
        // Taken just before the push, so the price window the page asks for can be rebuilt from
        // this time in the first test.
        sentAt_ = ns::Clock::shared().timeIntervalSince1970();
        push(page_);
        // The loading overlay goes when the reply is in.
        ASSERT_TRUE(waitFor([&] {
            // A page whose view is not loaded yet also has no overlay, so the isViewLoaded check
            // keeps the wait from passing before the page has started.
            return page_->isViewLoaded() && !page_->view()->viewWithTag(LoadingOverlay::kTag);
        }));
    }
    // Opens a page whose base reply is `base`, `facilities` and `prices`.
    void openWith(const QJsonObject& base, const QJsonValue& facilities = QJsonArray(),
                  const QJsonValue& prices = QJsonArray()) {
        // The next reply carries the three model results inside "data" with success 1, so a test
        // can feed any record, including facilities or prices that are not arrays.
        replyOnce(
            {{"success", 1},
             {"data",
              QJsonObject{{"XiaoquModel", QJsonObject{{"getXiaoquBaseInfoByCityPinyin", base}}},
                          {"XiaoquDetailPageModel", QJsonObject{{"getXiaoquPeitao", facilities}}},
                          {"XiaoquPriceModel", QJsonObject{{"getXiaoquPrice", prices}}}}}});
        // This page is not built from a post: it gets the city key and pinyin directly and always
        // shows the list entrances.
        page_ = std::make_shared<QXCommunityDetailController>();
        page_->setCityKey("beijing");
        page_->setCommunityPinyin("somewhere");
        page_->setShowOtherListEntrance(true);
        openPage();
    }
    [[nodiscard]] ui::ScrollView& scroll() { return *page_->mainScrollView(); }
    // Counts direct button children of the scroll view that hold an image view showing the arrow
    // image; a button with no subviews is skipped before its children are searched.
    [[nodiscard]] int moreButtons() {
        int count = 0;
        for (const auto& child : scroll().subviews()) {
            auto* button = dynamic_cast<ui::Button*>(child.get());
            if (!button || button->subviews().empty()) continue;
            for (const auto& inner : button->subviews()) {
                auto* image = dynamic_cast<ui::ImageView*>(inner.get());
                if (image && image->image() && image->image() == ui::Image::imageNamed(kMoreArrow))
                    ++count;
            }
        }
        return count;
    }
    // Returns the first direct label whose text begins with `text`, or nullptr when none does, so
    // callers assert non-null before reading it.
    [[nodiscard]] ui::Label* labelStartingWith(const QString& text) {
        for (const auto& child : scroll().subviews()) {
            auto* label = dynamic_cast<ui::Label*>(child.get());
            if (label && label->text().startsWith(text)) return label;
        }
        return nullptr;
    }
    // The first map view among the scroll view's direct children, or nullptr when the page drew no
    // map.
    [[nodiscard]] QXMapView* map() {
        for (const auto& child : scroll().subviews()) {
            if (auto* found = dynamic_cast<QXMapView*>(child.get())) return found;
        }
        return nullptr;
    }

    std::shared_ptr<QXCommunityDetailController> page_;
    double sentAt_ = 0;
};

TEST_F(CommunityPageTest, ASampleCommunityShowsItsPricePhotosHousesAndTrend) {
    const auto& community = richCommunity();
    const QJsonObject base = standin::CommunityCalls::baseInfo(community);
    open(community);
    // The photos come from a second call made after the base reply, so the test waits for them
    // before counting calls.
    ASSERT_TRUE(waitFor([&] { return !page_->photoInfoData().isEmpty(); }));
    EXPECT_EQ(page_->title(), "小区详情");

    // One call for the record, facilities and prices, one for the photos.
    const auto sent = calls("HousingXiaoquInfo");
    ASSERT_EQ(sent.size(), 2u);
    // The price window ends 432000 seconds (5 × 86400, five days) before the send time and starts
    // 300 days before that end; both bounds are sent as whole seconds with "%.0f".
    const double end = sentAt_ - 432000;
    const QString city = community.cityPinyin;
    const QString key = community.pinyin;
    // Every model after the first names the city and the community pinyin as its _classArgs, e.g.
    // ["beijing", {"pinyin":"somewhere"}].
    const QString args = QString("[\"%1\", {\"pinyin\":\"%2\"}]").arg(city, key);
    // The whole class string is compared, spacing included, so any change in the order or format
    // of the query breaks this check.
    EXPECT_EQ(
        pageClassOf(sent[0]),
        QString("{\"XiaoquModel\":{\"getXiaoquBaseInfoByCityPinyin\":[\"%1\", \"%2\"]}, "
                "\"XiaoquDetailPageModel\":{\"getXiaoquPeitao\":\"NULL\", \"_classArgs\":%3}, "
                "\"XiaoquPriceModel\":{\"getXiaoquPrice\":[\"%4\", \"%5\"], \"_classArgs\":%3}}")
            .arg(city, key, args)
            .arg(QString::asprintf("%.0f", end - 300 * 86400.0), QString::asprintf("%.0f", end)));
    // The photo call asks by the community id taken from the base reply, not by pinyin.
    EXPECT_EQ(pageClassOf(sent[1]),
              QString("{\"XiaoquPhotoModel\":{\"getXiaoquPhotoInfoByXiaoquId\":"
                      "[\"%1\"], \"_classArgs\":%2}}")
                  .arg(community.id)
                  .arg(args));
    // Header names are compared in order after dropping token, Host, Content-Length and
    // Connection; only the first nine remaining names are checked.
    QStringList names;
    for (const QByteArray& name : sent[0].headerNames()) names << QString::fromLatin1(name);
    names.removeAll("token");
    names.removeAll("Host");
    names.removeAll("Content-Length");
    names.removeAll("Connection");
    EXPECT_EQ(names.mid(0, 9),
              (QStringList{"customerId", "clientAgent", "model", "userId", "versionId",
                           "contentformat", "agency", "interface", "Accept-Encoding"}));

    // The tile: price, change, the photos (paths on the image host, and whole addresses).
    QXCommunityImageView* tile = page_->imagePicker();
    ASSERT_NE(tile, nullptr);
    // Type 1 is the tile with a picture; the thin-record test expects 0 when there is none.
    EXPECT_EQ(tile->type(), 1);
    EXPECT_EQ(tile->avgPrice(), base["avg_price"].toString() + "元/㎡");
    const double change = base["avg_price_change"].toDouble();
    EXPECT_EQ(tile->changeGoesDown(), change < 0);
    // The change is shown unsigned with one decimal as a percentage, e.g. -0.034 gives "3.4%" with
    // the down arrow.
    EXPECT_EQ(tile->changeText(), QString::asprintf("%.1f%%", std::abs(change) * 100));
    EXPECT_EQ(tile->imageURL(), EndpointTable::imageHost() + "/" + base["thumb_image"].toString());
    const QStringList photos = tile->allImageURL();
    // photo_num arrives as a string and sets the number of photo addresses; with 4 photos the last
    // one ends in "-3.jpg".
    ASSERT_EQ(photos.size(), base["photo_num"].toString().toInt());
    // The first photo is a path joined to the image host, while the last is a whole address on the
    // test server's own root, so the tile must take both forms.
    EXPECT_EQ(photos.first(),
              EndpointTable::imageHost() + QString("/posts/xq%1-0.jpg").arg(community.id));
    EXPECT_EQ(photos.last(),
              server().root() +
                  QString("/img/posts/xq%1-%2.jpg").arg(community.id).arg(photos.size() - 1));

    // The houses the stand-in holds for it, by kind.
    EXPECT_EQ(rowValue(scroll(), "二  手 房"),
              QString("%1套").arg(standin::Posts::ofCommunity(community.id, 5).size()));
    EXPECT_EQ(rowValue(scroll(), "出  租 房"),
              QString("%1套").arg(standin::Posts::ofCommunity(community.id, 1).size()));
    EXPECT_EQ(rowValue(scroll(), "合  租 房"),
              QString("%1套").arg(standin::Posts::ofCommunity(community.id, 3).size()));
    EXPECT_EQ(rowValue(scroll(), "开  发 商"), base["developer"].toString());
    EXPECT_EQ(rowValue(scroll(), "所在区域"),
              community.districtName + " - " + community.streetName);
    EXPECT_EQ(rowValue(scroll(), "小区地址"), base["address"].toString());
    ASSERT_NE(labelStartingWith("竣工时间"), nullptr);
    EXPECT_EQ(labelStartingWith("竣工时间")->text(), "竣工时间: " + base["finish_at"].toString());
    // The property type label is reached by its tag, not by a row caption.
    EXPECT_EQ(
        dynamic_cast<ui::Label*>(scroll().viewWithTag(QXCommunityDetailController::kPropTypeTag))
            ->text(),
        base["prop_type"].toString());

    // The trend of its last six months, under its name.
    ASSERT_NE(page_->chartView(), nullptr);
    // The chart's first group holds six points, and its last point is the last price the page
    // received.
    EXPECT_EQ(page_->chartView()->groupsData().value(0).toList().size(), 6);
    EXPECT_EQ(page_->chartView()->groupsData().value(0).toList().last(),
              page_->priceInfoData().last());
    EXPECT_NE(labelStartingWith(community.name + "房价走势"), nullptr);
    // The content must be at least 50 points taller than the frame, so the page can really scroll.
    EXPECT_GE(scroll().contentSize().height, scroll().frame().size.height + 50);
}

TEST_F(CommunityPageTest, TheArrowFollowsTheChangeUpDownOrFlat) {
    for (const auto& [name, sign] :
         {std::pair{"up", 1}, std::pair{"down", -1}, std::pair{"flat", 0}}) {
        // For each sign a community is chosen whose change has that sign and which has more than
        // one price.
        const auto& community =
            communityWhere([sign](const auto&, const QJsonObject& base, const QJsonArray& prices) {
                const double change = base["avg_price_change"].toDouble();
                return prices.size() > 1 && (sign > 0   ? change > 0
                                             : sign < 0 ? change < 0
                                                        : change == 0);
            });
        open(community);
        QXCommunityImageView* tile = page_->imagePicker();
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_EQ(tile->changeGoesDown(), sign < 0) << name;
        // Only a change of zero shows "0.0%"; up and flat both keep the arrow from pointing down.
        EXPECT_EQ(tile->changeText() == "0.0%", sign == 0) << name;
    }
}

TEST_F(CommunityPageTest, ThinAndOddRecordsLeaveTheirSectionsOut) {
    // A 25-character name takes two lines, which is why the completion label sits at 62 + 5.5
    // below.
    const QString longName = QString("碧").repeated(25);
    const QString fifty = QString("介").repeated(50);
    // Each field tests one case: photo_num "0" means no photo call, empty finish_at and a missing
    // developer show the placeholder, plot_ratio 0 draws no row, green_ratio 0.35 shows "35%", and
    // an empty rent_num draws no row.
    openWith({{"id", 7},
              {"photo_num", "0"},
              {"name", longName},
              {"finish_at", ""},
              {"plot_ratio", 0},
              {"green_ratio", 0.35},
              {"description", fifty},
              {"latlng", "b116.40,39.90"},
              {"sell_num", "3"},
              {"rent_num", ""},
              {"share_num", "1"},
              {"avg_price", "0"}},
             QJsonArray{QJsonObject{{"equip_id", 9}, {"content", "面馆"}},
                        QJsonObject{{"equip_id", 3}, {"content", "派出所"}},
                        QJsonObject{{"equip_id", "9"}, {"content", "小吃"}},
                        QJsonObject{{"equip_id", 9}}},
             "none");
    EXPECT_EQ(calls("HousingXiaoquInfo").size(), 1u) << "no photos, no photo request";
    EXPECT_EQ(page_->imagePicker()->type(), 0) << "no picture";
    EXPECT_TRUE(page_->imagePicker()->avgPrice().isEmpty());
    EXPECT_EQ(page_->chartView(), nullptr) << "prices that are no list";
    // The name continues on a second line; the section is 62 high.
    EXPECT_EQ(labelStartingWith("竣工时间")->frame().origin.y, 62 + 5.5);
    EXPECT_EQ(labelStartingWith("竣工时间")->text(), "竣工时间: 暂无信息");
    EXPECT_EQ(rowValue(scroll(), "开  发 商"), "暂无信息");
    EXPECT_TRUE(rowValue(scroll(), "容  积 率").isNull());
    EXPECT_EQ(rowValue(scroll(), "绿  化 率"), "35%");
    // Contents of the same equip id are joined with a comma in the order received.
    EXPECT_EQ(rowValue(scroll(), "美\u3000\u3000食"), "面馆,小吃");
    EXPECT_TRUE(rowValue(scroll(), "出  租 房").isNull()) << "an empty count draws no row";
    EXPECT_EQ(rowValue(scroll(), "合  租 房"), "1套");
    EXPECT_EQ(rowValue(scroll(), "小区介绍"), fifty) << "fifty characters stay whole";
    EXPECT_EQ(moreButtons(), 0);
    ASSERT_NE(map(), nullptr);
    // From "b116.40,39.90" the map gets "39.90,116.40": the two parts swap places and the leading
    // letter is not kept.
    EXPECT_EQ(map()->location(), "39.90,116.40");
    // The record has no district or street, so no area row is drawn.
    EXPECT_TRUE(rowValue(scroll(), "所在区域").isNull());
}

TEST_F(CommunityPageTest, MoreButtonsShowTheirSectionsInFull) {
    const QString introduction = QString("介").repeated(51);
    // A 51-character introduction is one over the 50 shown whole, and the four facilities have
    // different equip ids.
    openWith({{"id", 7},
              {"photo_num", "0"},
              {"name", "四季花园"},
              {"thumb_image", "posts/xq7.jpg"},
              {"description", introduction},
              {"latlng", "116.40"}},
             QJsonArray{QJsonObject{{"equip_id", 9}, {"content", "a"}},
                        QJsonObject{{"equip_id", 7}, {"content", "b"}},
                        QJsonObject{{"equip_id", 8}, {"content", "c"}},
                        QJsonObject{{"equip_id", 4}, {"content", "d"}}});
    QXCommunityImageView* tile = page_->imagePicker();
    EXPECT_EQ(tile->type(), 1);
    // Past 50 characters the introduction is cut to its first 50 and followed by "...".
    EXPECT_EQ(rowValue(scroll(), "小区介绍"), introduction.left(50) + "...");
    EXPECT_TRUE(rowValue(scroll(), "银\u3000\u3000行").isNull()) << "three rows until asked";
    EXPECT_EQ(moreButtons(), 2);
    // A latlng without a comma draws no map at all.
    EXPECT_EQ(map(), nullptr) << "a place without a comma";

    // Each handler opens one section in full and removes its own more button, so the count drops
    // from 2 to 1 to 0.
    page_->detailOpenBtnEvent();
    EXPECT_EQ(rowValue(scroll(), "小区介绍"), introduction);
    EXPECT_EQ(moreButtons(), 1);
    page_->nearbyInfoOpenBtnEvent();
    EXPECT_EQ(rowValue(scroll(), "银\u3000\u3000行"), "d");
    EXPECT_EQ(moreButtons(), 0);
    // Redrawing the sections moves the existing tile back onto the scroll view rather than
    // building a new one.
    EXPECT_EQ(page_->imagePicker(), tile) << "the tile is kept, moved, never made again";
    EXPECT_EQ(tile->superview(), &scroll());
}

TEST_F(CommunityPageTest, FailuresShowTheirNoticesAndLeavingCancelsTheCall) {
    // A reply with success 0 shows the no-record notice, removes the overlay and draws no rows.
    replyOnce({{"success", 0}});
    open(richCommunity());
    EXPECT_EQ(noticeOf(*page_), "暂无该小区信息");
    EXPECT_EQ(page_->view()->viewWithTag(LoadingOverlay::kTag), nullptr);
    EXPECT_EQ(rowsOf(scroll()), 0);

    // An empty base object still counts as a record, but data without the base model shows the
    // notice.
    openWith(QJsonObject());
    EXPECT_TRUE(noticeOf(*page_).isEmpty()) << "an empty record is a record";
    replyOnce({{"success", 1}, {"data", QJsonObject{{"XiaoquModel", QJsonObject{}}}}});
    open(richCommunity());
    EXPECT_EQ(noticeOf(*page_), "暂无该小区信息");

    // One HTTP 500 on the data share path shows the unstable-network notice and still removes the
    // overlay.
    server().setFault({.prefix = standin::paths::kDataShare, .status = 500, .times = 1});
    open(richCommunity());
    EXPECT_EQ(noticeOf(*page_), "您的网络不稳定，请稍后再试");
    EXPECT_EQ(page_->view()->viewWithTag(LoadingOverlay::kTag), nullptr);

    // Leaving while the record is on its way gives up the call, which tells the page nothing.
    server().setFault({.prefix = standin::paths::kDataShare, .hold = true, .times = 1});
    // Counting calls before the push lets the wait see the new request, since earlier tests in
    // this case already made some.
    const std::size_t before = calls("HousingXiaoquInfo").size();
    page_ = QXCommunityDetailController::forPost(postIn(richCommunity()), true);
    push(page_);
    ASSERT_TRUE(waitFor([&] { return calls("HousingXiaoquInfo").size() > before; }));
    navigation_->popViewControllerAnimated(false);
    // Every operation still in the client's queue must be cancelled once the page has left.
    bool anyRunning = false;
    for (const auto& queued : QXIMRequest::shared().httpClient()->operationQueue()->operations())
        anyRunning = anyRunning || !queued->isCancelled();
    EXPECT_FALSE(anyRunning);
    ASSERT_TRUE(waitFor([&] {
        return QXIMRequest::shared().httpClient()->operationQueue()->operations().empty();
    }));
    // The cancelled call reaches the page with neither a notice nor any record data.
    EXPECT_TRUE(noticeOf(*page_).isEmpty());
    EXPECT_TRUE(page_->detailData().isEmpty());
}

TEST_F(CommunityPageTest, ACountRowOpensTheCommunitysHousesOfItsKind) {
    const auto& community = richCommunity();
    open(community);
    // The count rows are the first tappable rows: sale, rent, shared rent.
    std::vector<ui::Button*> rows;
    for (const auto& child : scroll().subviews()) {
        if (auto* button = dynamic_cast<ui::Button*>(child.get())) rows.push_back(button);
    }
    ASSERT_GE(rows.size(), 3u);
    // For each count row: the major id its list must open with, the list title, and the event
    // logged for the tap.
    const struct {
        int major;
        const char* title;
        const char* event;
    } kinds[] = {{5, "二手房", "xiaoqu_bn_sold"},
                 {1, "出租房", "xiaoqu_bn_rent"},
                 {3, "合租房", "xiaoqu_bn_rentshare"}};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        // The scroll is reset before each tap so the row is on screen for the driver to hit.
        scroll().setContentOffset({0, 0});
        ASSERT_TRUE(driver_->tap(rows[i]));
        settle();
        auto list = std::dynamic_pointer_cast<QXLeisiFangList>(navigation_->topViewController());
        ASSERT_NE(list, nullptr) << kinds[i].title;
        EXPECT_EQ(list->majorId(), kinds[i].major);
        EXPECT_EQ(list->showTitle(), kinds[i].title);
        EXPECT_EQ(list->domainValue(), community.cityPinyin);
        EXPECT_EQ(list->xiaoquInfo(),
                  (QVariantMap{{"domain", community.cityPinyin}, {"pinyin", community.pinyin}}));
        EXPECT_EQ(events().value(int(i)), kinds[i].event);
        navigation_->popViewControllerAnimated(false);
        settle();
    }
    EXPECT_EQ(events().size(), 3);
}

TEST_F(CommunityPageTest, ReferenceCommunityPageWithItsTrend) {
    open(richCommunity());
    // The reference shot needs the photos received and the tile showing a real picture rather than
    // its default image.
    ASSERT_TRUE(waitFor([&] {
        return !page_->photoInfoData().isEmpty() &&
               !page_->imagePicker()->imageView()->isDefaultImage();
    }));
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "community_page.png"));
    // Scrolled to its end: the facilities, introduction, place and the trend chart.
    scroll().setContentOffset(
        {0, scroll().contentSize().height - scroll().frame().size.height - 50});
    ASSERT_NE(map(), nullptr);
    // Screenshots drive rendering so the map loads its tiles; the shot is taken only when loading
    // has stopped and at least one tile is cached.
    ASSERT_TRUE(waitFor([&] {
        (void)driver_->screenshot();
        return !map()->mapView()->isLoadingTiles() && map()->mapView()->cachedTileCount() > 0;
    }));
    EXPECT_TRUE(matchesReferenceImage(driver_->screenshot(2)->pixels(), "src/houses/reference",
                                      "community_page_trend.png"));
}

// The wheel over the small map scrolls the page as it does anywhere on it, wherever the map
// slides under the pointer; the wheel with Ctrl held zooms the map, as a touchpad pinch does.
TEST_F(CommunityPageTest, TheWheelOverTheSmallMapScrollsThePageAndWithCtrlZoomsTheMap) {
    open(richCommunity());
    ASSERT_NE(map(), nullptr);
    const map::MapView& inner = *map()->mapView();
    // The map is placed about 200 points below the top of the visible area, capped by the largest
    // offset, so there is room to scroll both ways.
    scroll().setContentOffset(
        {0, std::min(map()->frame().origin.y - 200, scroll().maximumContentOffset().y)});
    // The map's centre in window coordinates, where each wheel event is sent.
    const ui::Point over = map()->convertRectToView(map()->bounds(), nullptr).center();
    const double offset = scroll().contentOffset().y;
    const double width = inner.worldWidth();
    for (int notch = 1; notch <= 3; ++notch) {
        ASSERT_TRUE(driver_->wheel(over, 1));
        // Each notch up moves the page 40 points toward its top, e.g. three notches take 120 off
        // the offset.
        EXPECT_EQ(scroll().contentOffset().y, offset - 40 * notch);
    }
    for (int notch = 1; notch <= 3; ++notch) ASSERT_TRUE(driver_->wheel(over, -1));
    EXPECT_EQ(scroll().contentOffset().y, offset);
    // Three notches down return the page to where it was, and the map's world width is unchanged.
    EXPECT_EQ(inner.worldWidth(), width) << "the map did not zoom";

    // Two notches with Ctrl held zoom one level, which doubles the world width and leaves the page
    // offset alone.
    ASSERT_TRUE(driver_->wheel(over, 2, true));
    driver_->wait(1);
    EXPECT_NEAR(inner.worldWidth(), 2 * width, 1e-6) << "two notches: one level in";
    EXPECT_EQ(scroll().contentOffset().y, offset);
}

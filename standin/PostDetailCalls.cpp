/*
 * Answers the post-detail interfaces: reading a post (GetPost, GetPostByPuid), counting a view
 * (PostPvStat), a report (VotePost) and app feedback (YJJY). detailRecord starts from a
 * SamplePost's record and adds photo URLs, a generated description, a d_sign and the phone, which
 * is DES-CBC enciphered for some puids. Every extra is drawn from generators seeded by the puid,
 * so each call gives the same record. post() decides which puids exist for all of these calls.
 * install() registers the handlers: views go to the PostViews held by Endpoints, and reports and
 * feedback share one counter in a DetailState that the handlers own through a shared pointer.
 */
#include "standin/PostDetailCalls.h"

#include "src/net/QXCipherConstants.h"
#include "standin/Communities.h"
#include "standin/FormFields.h"
#include "standin/PostViews.h"
#include "standin/Posts.h"
#include "standin/SamplePeople.h"
#include "util/categories/TextCharacters.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>

namespace standin {

namespace {

// Fitting keys that addHouseFacts takes for a rental, each with a chance of 6 in 10, and joins
// with commas into "peizhi".
const QStringList kDetailFacilities{"chuang", "yigui",    "shafa",    "dianshi", "bingxiang",
                                    "xiyiji", "kongtiao", "reshuiqi", "kuandai", "nuanqi"};
// This list and the three below are picked from uniformly by index in addHouseFacts, so adding an
// entry changes the picks for every post.
const QStringList kOrientations{"南北", "朝南", "朝东", "朝西", "东南"};
const QStringList kPayments{"押一付三", "押一付一", "押二付一", "半年付"};
const QStringList kMoveIn{"随时入住", "一周内入住", "月底入住"};
const QStringList kSexes{"男女不限", "限女生", "限男生"};
// Candidate sentences that describeHouse shuffles per post; the order matters only for kBusStop,
// whose entry is replaced in place.
const QStringList kSurroundings{
    "小区环境安静，绿化很好，物业管理规范，进出有门禁。",
    "周边超市、菜场、银行齐全，步行十分钟可到公交站，上下班很方便。",  // kBusStop
    "附近有小学和幼儿园，带孩子的家庭住着省心。",
    "楼下就是商业街，吃饭购物都很方便，晚上也不吵。",
    "采光好，冬天阳光能照进客厅，夏天通风凉快。",
};
// Index into kSurroundings of the bus-stop sentence; it must move with that entry if the list is
// reordered.
constexpr int kBusStop = 1;
// In place of the bus stop, for a house whose title says it is near the underground.
const QString kUnderground = "周边超市、菜场、银行齐全，步行五分钟可到地铁站，上下班很方便。";
// Who lets or sells the house, among those sentences: a rented house has a landlord, a house
// for sale an owner.
const QString kLandlordSentence = "房东人很好说话，家具家电都是近两年新买的，保养得很好。";
const QString kOwnerSentence = "业主自住，装修和家具家电都保养得很好，可以留给买家。";

// The same refusal text is given when the description is under 5 characters and when it is over
// 200.
constexpr char kReportTooShort[] = "情况说明必须为5-200字";
// Refusal for any puid that post() does not accept.
constexpr char kNoSuchPost[] = "该信息不存在或已删除";

// What the stand-in remembers between calls beside the views (PostViews): the reports.
struct DetailState {
    // Guards lastReport only; the checks on the form run before it is taken.
    std::mutex mutex;
    // The last id handed out, pre-incremented, so the first id is 1. Reports and feedback draw
    // from this one counter, so their ids interleave.
    qint64 lastReport = 0;
};

// DES-CBC is only offered by OpenSSL's legacy provider, loaded once with the default one.
const EVP_CIPHER* desCBC() {
    // A function-local static, so the providers are loaded and the cipher fetched once, even with
    // several threads. A failed fetch caches nullptr, and encipher then returns an empty string on
    // every call.
    static const EVP_CIPHER* cipher = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    }();
    return cipher;
}

// Builds the description from fields addHouseFacts put into the record. `random` is the caller's
// generator seeded by the puid: one draw for the sentence count, then the shuffle, so the text is
// the same on every call for one post.
QString describeHouse(const QJsonObject& record, std::mt19937& random) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Category 5 is the only one treated as for sale; every other accepted category is written as
    // a rental.
    const bool forSale = record["major_category"].toInt() == 5;
    // "南北朝向", but "朝南" as it stands.
    const QString facing = record["chaoxiang"].toString();
    // Each .arg fills the lowest-numbered placeholders still left: the three-string call fills %1
    // to %3, the area fills %4, the two strings fill %5 and %6, and the floors fill %7 and %8.
    QString text = QStringLiteral("%1%2，%3，面积%4平米，%5，%6，在%7层（共%8层）。")
                       .arg(record["xiaoqu"].toString(), record["huxing"].toString(),
                            forSale ? QStringLiteral("业主诚心出售") : QStringLiteral("出租"))
                       .arg(record["area"].toObject()["v"].toInt())
                       .arg(record["fitment"].toString(),
                            facing.startsWith(u'朝') ? facing : facing + QStringLiteral("朝向"))
                       .arg(record["ceng"].toObject()["v"].toInt())
                       .arg(record["ceng_total"].toString());
    // Some descriptions run long, so the detail cuts them and offers the whole text; no
    // sentence is said twice. A house for sale has an owner, not a landlord.
    const int sentences = pick(1, 4);
    // A copy, so the constant list stays as it is. With the owner or landlord sentence there are
    // six candidates, of which 1 to 4 are used, so the index below stays in range.
    QStringList surroundings = kSurroundings;
    surroundings << (forSale ? kOwnerSentence : kLandlordSentence);
    // A house "近地铁" names its station, always and first.
    const bool nearUnderground = record["title"].toString().contains(QStringLiteral("近地铁"));
    // Replaced before the shuffle so the station sentence takes the bus stop's place and the two
    // are never said together.
    if (nearUnderground) surroundings[kBusStop] = kUnderground;
    std::shuffle(surroundings.begin(), surroundings.end(), random);
    // Moved to the front after the shuffle, so the station is among the sentences taken even when
    // only one is.
    if (nearUnderground) surroundings.move(surroundings.indexOf(kUnderground), 0);
    for (int i = 0; i < sentences; ++i) text += surroundings[i];
    // A rental ends with its payment terms and move-in time from addHouseFacts; when a field is
    // missing, toString gives an empty string there.
    if (!forSale) {
        text += QStringLiteral("%1，%2，欢迎随时来电看房。")
                    .arg(record["fukuan"].toString(), record["ruzhu"].toString());
    } else {
        text += QStringLiteral("产权清晰，可随时看房，欢迎来电咨询。");
    }
    return text;
}

// The image id is puid * 100 + number. For example, puid 42 photo 3 gives 4203, so numbers from 1
// to 99 keep the photos of different puids apart.
QString photoUrl(const QByteArray& rootUrl, qint64 puid, int number) {
    return QString::fromLatin1(rootUrl) + paths::kImageHost +
           QStringLiteral("/posts/%1_640-480_7-0.jpg").arg(puid * 100 + number);
}

// Empty when SamplePeople has no broker for the id; postByPuid then leaves out "commentOwnerInfo".
QJsonObject ownerInfo(qint64 userId, const QByteArray& rootUrl) {
    const auto broker = SamplePeople::broker(userId);
    if (!broker) return {};
    return QJsonObject{
        {"userId", QString::number(broker->userId)},
        {"name", broker->name},
        {"userHead", QString::fromLatin1(rootUrl) + paths::kImageHost +
                         QStringLiteral("/avatars/brokers/%1.jpg").arg(broker->userId)},
        {"companyName", broker->shopName},
        {"creditRate", broker->creditScore},
        {"phone", broker->phone},
    };
}

// The puid comes from a "puid" header, trimmed. Text that is not a number gives 0, which post()
// refuses.
qint64 puidOf(const RecordedRequest& request) {
    return request.header("puid").trimmed().toLongLong();
}

// An unknown puid is not refused here: the reply has status 0 and an empty "posts" array.
Reply getPost(const RecordedRequest& request, const QByteArray& rootUrl) {
    const QJsonObject record = PostDetailCalls::detailRecord(puidOf(request), rootUrl);
    return Reply::json(QJsonObject{
        {"status", 0}, {"posts", record.isEmpty() ? QJsonArray() : QJsonArray{record}}});
}

Reply postByPuid(const PostViews& views, const RecordedRequest& request,
                 const QByteArray& rootUrl) {
    const qint64 puid = puidOf(request);
    QJsonObject data = PostDetailCalls::detailRecord(puid, rootUrl);
    if (data.isEmpty()) return Endpoints::refusal(QString::fromUtf8(kNoSuchPost));
    // Not null: detailRecord is non-empty only when post() found this puid.
    const SamplePost* post = PostDetailCalls::post(puid);
    // For example, puid 1234 with 2 counted views gives 100 + 334 + 2 = 436.
    data["view_times"] = QString::number(100 + puid % 900 + views.of(puid));
    const QJsonObject owner = ownerInfo(post->posterId, rootUrl);
    if (!owner.isEmpty()) data["commentOwnerInfo"] = owner;
    const SampleCommunity* community = Communities::byId(post->communityId);
    // 0 when the post's community is unknown.
    data["avg_price"] = QString::number(community ? Communities::averagePrice(*community) : 0);
    return Reply::json(QJsonObject{{"status", 0}, {"data", data}});
}

// "PostPvStat": jsonArgs={"puid","city","categoryId","majorCategoryScriptIndex"}.
Reply countView(PostViews& views, const RecordedRequest& request) {
    // jsonArgs is JSON text carried inside a form field.
    const QJsonObject args =
        QJsonDocument::fromJson(FormFields(request.body).value("jsonArgs")).object();
    // The puid must be a JSON string: a number gives a null string, hence 0, and the call is
    // refused.
    const qint64 puid = args["puid"].toString().toLongLong();
    if (!PostDetailCalls::post(puid)) return Endpoints::refusal(QString::fromUtf8(kNoSuchPost));
    // Views are counted only for puids that post() accepts.
    views.add(puid);
    return Reply::json(QJsonObject{{"status", 0}});
}

// "VotePost": the report form; the description between 5 and 200 characters, counted as the
// app's form counts them.
Reply report(DetailState& state, const RecordedRequest& request) {
    const FormFields form(request.body);
    const qsizetype length = TextCharacters::countForLimit(form.text("content"));
    if (length < 5 || length > 200) return Endpoints::refusal(QString::fromUtf8(kReportTooShort));
    if (!PostDetailCalls::post(form.text("postId").toLongLong()))
        return Endpoints::refusal(QString::fromUtf8(kNoSuchPost));
    // Taken only around the counter, after the form has been checked.
    const std::lock_guard lock(state.mutex);
    return Reply::json(QJsonObject{
        {"status", 0}, {"errDetail", ""}, {"data", QJsonObject{{"reportId", ++state.lastReport}}}});
}

// "YJJY": feedback on the app; the text must not be empty.
Reply feedback(DetailState& state, const RecordedRequest& request) {
    // Text of only whitespace counts as empty.
    if (FormFields(request.body).text("contents").trimmed().isEmpty())
        return Endpoints::refusal(QStringLiteral("反馈内容不能为空"));
    const std::lock_guard lock(state.mutex);
    return Reply::json(QJsonObject{{"status", 0},
                                   {"errDetail", ""},
                                   {"data", QJsonObject{{"feedbackId", ++state.lastReport}}}});
}

}  // namespace

// Enciphers the UTF-8 text with DES-CBC, using kDESKey and kDESInitialisationVector, with
// OpenSSL's default block padding. The result is base64 text, or an empty string if any step
// fails.
QString PostDetailCalls::encipher(const QString& text) {
    const QByteArray plain = text.toUtf8();
    QByteArray key(qxcipher::kDESKey);
    // DES takes exactly 8 key bytes: a longer key is cut and a shorter one is padded with zero
    // bytes.
    key = key.left(8).leftJustified(8, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Room for the padding, which adds at most one 8-byte block: an 11-byte phone becomes 16
    // bytes.
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    // Each step runs only if the one before succeeded. desCBC() returns the cached cipher, so
    // calling it twice costs nothing.
    const bool ok =
        context && desCBC() &&
        EVP_CipherInit_ex2(context, desCBC(), reinterpret_cast<const unsigned char*>(key.data()),
                           qxcipher::kDESInitialisationVector.data(), 1, nullptr) == 1 &&
        EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(plain.data()),
                         int(plain.size())) == 1 &&
        EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written,
                           &last) == 1;
    // Freed on every path, whether or not the steps succeeded.
    EVP_CIPHER_CTX_free(context);
    if (!ok) return QString();
    // Keeps only the bytes written: for 11 bytes, 8 from Update and 8 from Final, so 16.
    out.truncate(written + last);
    return QString::fromLatin1(out.toBase64());
}

// Seeded with puid * 7 + 3, apart from detailRecord's seed, so a post's facts are the same on
// every call. Values are drawn in a fixed order, so adding or moving a pick changes every value
// drawn after it.
void PostDetailCalls::addHouseFacts(QJsonObject& record, const SamplePost& post) {
    std::mt19937 random(std::uint32_t(post.puid * 7 + 3));
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // A building of 5 to 33 floors, and a floor from 1 to that total.
    const int total = pick(5, 33);
    record["ceng"] = QJsonObject{{"v", pick(1, total)}, {"u", QStringLiteral("层")}};
    record["ceng_total"] = QString::number(total);
    record["chaoxiang"] = kOrientations[pick(0, int(kOrientations.size()) - 1)];
    const SampleCommunity* community = Communities::byId(post.communityId);
    // Only rentals draw payment, move-in and fittings, so the draws for "sex" and "address" come
    // at different points in the sequence for sales and for rentals.
    if (post.major == 5) {
        // The house is as old as its community; unknown with its completion.
        if (community && community->finishYear > 0)
            record["niandai"] = Communities::kSampleYear - community->finishYear;
    } else {
        record["fukuan"] = kPayments[pick(0, int(kPayments.size()) - 1)];
        record["ruzhu"] = kMoveIn[pick(0, int(kMoveIn.size()) - 1)];
        QStringList fittings;
        for (const QString& key : kDetailFacilities) {
            if (pick(0, 9) < 6) fittings << key;
        }
        record["peizhi"] = QJsonObject{{"v", fittings.join(u',')}};
    }
    // Only category 3 gets a restriction on who may rent.
    if (post.major == 3) record["sex"] = kSexes[pick(0, int(kSexes.size()) - 1)];
    // A building number from 1 to 28, drawn only when the community is known.
    if (community) record["address"] = community->name + QStringLiteral("%1号楼").arg(pick(1, 28));
}

// Null for a puid of 0 or less, an unknown puid, or a post of any category but 1, 3 or 5. Every
// handler here uses this as its test of existence.
const SamplePost* PostDetailCalls::post(qint64 puid) {
    const SamplePost* found = puid > 0 ? Posts::byPuid(puid) : nullptr;
    return found && (found->major == 1 || found->major == 3 || found->major == 5) ? found : nullptr;
}

// A relative path with the same image id as photoUrl, but with the requested size and without a
// host.
QString PostDetailCalls::photoPath(qint64 puid, int number, int width, int height) {
    return QStringLiteral("posts/%1_%2-%3_3-0.jpg").arg(puid * 100 + number).arg(width).arg(height);
}

// Ranges from 3 (puid a multiple of kMaxPhotos - 2) up to kMaxPhotos.
int PostDetailCalls::photoCount(qint64 puid) {
    return 3 + int(puid % (kMaxPhotos - 2));
}

// Only puids that are multiples of 3 get an enciphered phone: 300 does, 301 does not. When
// encipher fails, the phone is empty.
QString PostDetailCalls::wirePhone(qint64 puid, const QString& phone) {
    return puid % 3 == 0 ? encipher(phone) : phone;
}

// Empty when post() refuses the puid. The generator seeded with puid * 11 + 5 is used only by
// describeHouse.
QJsonObject PostDetailCalls::detailRecord(qint64 puid, const QByteArray& rootUrl) {
    const SamplePost* post = PostDetailCalls::post(puid);
    if (!post) return {};
    QJsonObject record = post->record;
    std::mt19937 random(std::uint32_t(puid * 11 + 5));
    // Without images there is no "ThumbImageUrls", and "image_count" is 0.
    if (post->hasImage) {
        QStringList photos;
        const int count = photoCount(puid);
        for (int i = 1; i <= count; ++i) photos << photoUrl(rootUrl, puid, i);
        record["ThumbImageUrls"] = photos.join(u',');
        record["image_count"] = count;
    } else {
        record["image_count"] = 0;
    }
    record["description"] = describeHouse(record, random);
    // The first 16 hex digits of the MD5 of the puid written in decimal.
    record["d_sign"] = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(puid), QCryptographicHash::Md5)
            .toHex()
            .left(16));
    record["phone"] = wirePhone(puid, post->record["phone"].toString());
    return record;
}

void PostDetailCalls::install(Endpoints& endpoints) {
    // Owned by the VotePost and YJJY handlers together, so it lives as long as either of them.
    const auto state = std::make_shared<DetailState>();
    endpoints.addInterface("GetPost", getPost);
    // Captured by reference, so the PostViews held by Endpoints must outlive these handlers.
    PostViews& views = endpoints.postViews();
    endpoints.addInterface("GetPostByPuid",
                           [&views](const RecordedRequest& request, const QByteArray& rootUrl) {
                               return postByPuid(views, request, rootUrl);
                           });
    // Counting a view needs no root URL, so the second argument is ignored.
    endpoints.addInterface("PostPvStat",
                           [&views](const RecordedRequest& request, const QByteArray&) {
                               return countView(views, request);
                           });
    endpoints.addInterface("VotePost", [state](const RecordedRequest& request, const QByteArray&) {
        return report(*state, request);
    });
    endpoints.addInterface("YJJY", [state](const RecordedRequest& request, const QByteArray&) {
        return feedback(*state, request);
    });
}

}  // namespace standin

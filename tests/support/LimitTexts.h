#pragma once

// Texts at the edges of the 5-to-200-character limits, with what each counts: the report form
// and its server, the chat bar and the remark are tested with this one table, so that the app
// and the stand-in never count apart. Each character counts one, and one more for each further
// ten code points it holds; the counts are written out here, not worked out by the code tested.

#include <QString>

#include <vector>

struct LimitText {
    const char* name;
    QString text;
    qsizetype counted;
};

inline std::vector<LimitText> limitTexts() {
    const QString digits = QString(199, u'7');
    const QString thumbWithTone = QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    const QString flag = QString::fromUcs4(U"\U0001F1E8\U0001F1F3");
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString england = QString::fromUcs4(
        U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
    // Ten code points: a kiss of two with a skin tone each.
    const QString kiss = QString::fromUcs4(
        U"\U0001F469\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FC");
    const auto marked = [](int marks) {
        return QStringLiteral("e") + QString(marks, QChar(0x0301));
    };
    return {
        {"a skin-toned thumb as the 200th", digits + thumbWithTone, 200},
        {"a skin-toned thumb as the 201st", digits + "7" + thumbWithTone, 201},
        {"a flag as the 200th", digits + flag, 200},
        {"a joined family as the 200th", digits + family, 200},
        {"a tag flag as the 200th", digits + england, 200},
        {"a kiss of ten code points as the 200th", digits + kiss, 200},
        {"an accented letter as the 200th", digits + marked(1), 200},
        {"a letter of nine marks as the 200th", digits + marked(9), 200},
        {"a letter of ten marks counts two", digits + marked(10), 201},
        {"a letter of 300 marks counts 31", digits + marked(300), 230},
        {"four with a skin-toned thumb", "777" + thumbWithTone, 4},
        {"five with a flag", "7777" + flag, 5},
    };
}

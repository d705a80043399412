#pragma once

// Texts of a panel file or design project that no text item could lay out
// in time, as rows of a data table, with one ordinary text that must show as
// it stands. Each costly one is far beyond the characters a shown text may
// hold, so it is refused whatever else the measure weighs.

#include "RichText/WTextBounds.h"

#include <QRegularExpression>
#include <QString>
#include <QtTest>

namespace CostlyTexts {

// Columns "text" (the file's text) and "costly" (whether it must show
// shortened), and the rows.
inline void addRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("costly");
    QTest::newRow("64,000 letters") << QString(64000, QLatin1Char('a')) << true;
    QTest::newRow("64,000 characters switching direction")
        << QString::fromUtf8("a\u05d0").repeated(32000) << true;
    QTest::newRow("a letter and 63,999 combining marks")
        << QLatin1String("a") + QString(63999, QChar(0x0301)) << true;
    QTest::newRow("an ordinary name in two directions") << QString::fromUtf8("Hall \u05d0\u05d1 2") << false;
}

// `count` spans of distinct font sizes and weights, one character each: Qt
// loads a font for every one.
inline QString distinctFontSpans(int count)
{
    QString spans;
    for (int i = 0; i < count; ++i)
        spans += QStringLiteral("<span style=\"font-size:%1px; font-weight:%2\">x</span>")
                     .arg(8 + i / 9)
                     .arg(100 + i % 9 * 100);
    return spans;
}

// Expects exactly one warning "<where>: ... - shown shortened" for a costly
// text, and none for an ordinary one.
inline void expectOneWarning(const char *where, bool costly)
{
    const QRegularExpression warning(
        QStringLiteral("^%1: .* - shown shortened$").arg(QRegularExpression::escape(QLatin1String(where))));
    if (costly)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QTest::failOnWarning(warning);
}

// True when `shown` is what a text item may show of `text`: the text itself
// when it is ordinary, else its start as plain text, shortened with an
// ellipsis.
inline bool shownAsMeasured(const QString &shown, const QString &text, bool costly)
{
    if (!costly)
        return shown == text;
    return shown.size() <= WTextBounds::ShortenedCharacters + 1 && shown.endsWith(QChar(0x2026)) &&
           text.startsWith(shown.chopped(1)) && WTextBounds::measure(shown, false).refusal().isEmpty();
}

} // namespace CostlyTexts

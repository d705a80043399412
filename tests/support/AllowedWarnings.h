#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// Declares warnings a test expects any number of times, none included, while
// it lives: the socket errors of devices that are not there, for example.
// They are logged as information and fail nothing. A warning that comes a
// known number of times is declared with QTest::ignoreMessage instead.
// Critical messages are declared here too (the guard fails on them before the
// test library could match an ignored one).
class AllowedWarnings
{
public:
    AllowedWarnings() = default;
    explicit AllowedWarnings(const QString &pattern) { allow(pattern); }
    AllowedWarnings(const QString &category, const QString &pattern) { allow(category, pattern); }
    ~AllowedWarnings();
    AllowedWarnings(const AllowedWarnings &) = delete;
    AllowedWarnings &operator=(const AllowedWarnings &) = delete;

    // A regular expression a whole warning is matched against (partly).
    void allow(const QString &pattern);
    // The same, for the warnings of one logging category only
    // ("vantor.interface").
    void allow(const QString &category, const QString &pattern);
    // Whether a live declaration allows the warning; a pattern bound to a
    // category allows only that category's warnings (any, when the caller
    // knows no category).
    static bool allows(const QString &message, const char *category = nullptr);

    struct Pattern
    {
        QString category;
        QRegularExpression expression;
    };

private:
    QList<Pattern> m_patterns;
};

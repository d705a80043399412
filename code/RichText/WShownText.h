#pragma once

#include "RichText/WTextPictures.h"

#include <QObject>
#include <QString>

#include <memory>

// A text of the window's own (a title of the tool bar or the status bar)
// with its data: pictures held within the picture budget, as a widget's
// texts are: QML binds `text` and shows `shown`, which loads no picture from
// elsewhere, shows a text beyond the bounds of a shown text (WTextBounds)
// shortened, as plain text, and names the default
// picture in place of any picture that cannot be shown, until the budget has
// room again.
class WShownText : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool rich READ isRich WRITE setRich NOTIFY richChanged)
    Q_PROPERTY(QString shown READ shown NOTIFY shownChanged)
    // The format (a Qt::TextFormat) that `shown` was measured in and is to be
    // shown in: rich text for markup, else plain text.
    Q_PROPERTY(int format READ format NOTIFY shownChanged)

public:
    explicit WShownText(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // True for a Text item in rich text format; an automatic format's text
    // otherwise.
    bool isRich() const { return m_rich; }
    void setRich(bool rich);
    QString shown() const { return m_shown; }
    int format() const { return m_richText ? Qt::RichText : Qt::PlainText; }

signals:
    void textChanged();
    void richChanged();
    void shownChanged();

private:
    void update();
    void onRoomFreed();

    QString m_text;
    // The text without the pictures it may not load.
    QString m_kept;
    QString m_shown;
    bool m_rich = false;
    bool m_richText = false;
    bool m_pending = false;
    std::unique_ptr<WTextPictures> m_pictures;
};

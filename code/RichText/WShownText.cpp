#include "RichText/WShownText.h"

#include "RichText/WTextBounds.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WPictureProvider.h"

#include <QGuiApplication>
#include <QQmlEngine>

WShownText::WShownText(QObject *parent) : QObject(parent) {}

void WShownText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // As a widget's texts: no picture from elsewhere.
    m_kept = WTextPictures::withoutRemoteImages(text);
    emit textChanged();
    update();
}

void WShownText::setRich(bool rich)
{
    if (rich == m_rich)
        return;
    m_rich = rich;
    m_pictures.reset();
    emit richChanged();
    update();
}

void WShownText::update()
{
    QString shown = m_text;
    bool richText = m_rich;
    // A text without markup within the bounds of a shown text is shown as
    // it stands; any other goes through the gate of the widgets' texts.
    if (WTextPictures::showsMarkup(m_rich ? WTextPictures::Rich : WTextPictures::Auto, m_text) ||
        m_pictures || !WTextBounds::measure(m_text, false).refusal().isEmpty()) {
        if (!m_pictures)
            m_pictures = std::make_unique<WTextPictures>(m_rich ? WTextPictures::Rich : WTextPictures::Auto);
        // The window's own texts are drawn at their own lengths, their
        // pictures decoded for the screen's pixels.
        WPictureProvider::installIn(qmlEngine(this));
        m_pictures->setLengths({1.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0});
        shown = m_pictures->show(m_kept);
        richText = m_pictures->showsRichText();
        if (m_pictures->isRefused())
            connect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WShownText::onRoomFreed,
                    Qt::UniqueConnection);
    }
    if (shown != m_shown || richText != m_richText) {
        // The format first: a binding of the text's format reads it when the
        // text changes.
        m_richText = richText;
        m_shown = shown;
        emit shownChanged();
    }
}

void WShownText::onRoomFreed()
{
    // Asked again after the current event, not while the budget is busy.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            if (m_pictures && m_pictures->isRefused())
                update();
        },
        Qt::QueuedConnection);
}

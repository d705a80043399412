/*
 * Keeps a numeric text field showing its control's value and turns typed numbers into fader
 * values. A change comes in through linkValue, which writes the transform's link text into the
 * item's "text" property and passes the change on to the next linked widget. Typed text comes back
 * through outputCurrentText, which parses it and hands the number to the linked WSlider. The
 * m_updating flag is shared by both paths, so a text the field writes itself is not read back as
 * typing.
 */
#include "Widgets/WTextEdit.h"

#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"
#include "Widgets/WSlider.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

WTextEdit::WTextEdit(QQuickItem *parent) : WWidget(parent) {}

WTextEdit::~WTextEdit() = default;

void WTextEdit::initialize()
{
    WWidget::initialize();
}

void WTextEdit::load(QQuickItem *) {}

bool WTextEdit::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    return processRect(key, value) || processData(key, value) || processGeometry(key, value);
}

void WTextEdit::showLinkText()
{
    if (!m_pTransform || !m_pWidget)
        return;
    const QString text = m_pTransform->getLinkData();
    if (text.isEmpty())
        return;
    // outputCurrentText returns at once while this flag is set, so the write below is never taken
    // as user input.
    m_updating = true;
    setProperty("text", text);
    m_updating = false;
}

void WTextEdit::linkValue(WWidget *source)
{
    // Stopping when the change started here ends the trip round the link ring.
    if (source == this || !m_pTransform)
        return;
    showLinkText();
    if (m_pLink)
        m_pLink->linkValue(source);
}

bool WTextEdit::parseTypedValue(const QString &text, float *value)
{
    // Accepts an optional sign, digits with an optional fraction, and an optional "%" or "dB" in
    // any case, with spaces allowed around them: " -10.5 dB" gives -10.5, ".5" gives 0.5, and
    // "1e3" is refused.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*(?:%|dB)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const float parsed = match.captured(1).toFloat(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

void WTextEdit::outputCurrentText(QString text)
{
    if (m_updating)
        return;
    auto *target = qobject_cast<WSlider *>(m_pLink.data());
    float value = 0.0f;
    if (!target || !m_pTransform || !parseTypedValue(text, &value)) {
        if (!target)
            qCDebug(lcWidgets) << "WTextEdit: typed text" << text << "has no fader to go to";
        else
            qCDebug(lcWidgets) << "WTextEdit: typed text" << text << "is no number";
        // A rejected text is overwritten with the current value, so wrong input does not stay in
        // the field.
        if (m_pTransform)
            setProperty("text", m_pTransform->getLinkData());
        return;
    }
    target->takeUserValue(value);
    // The fader told this field on sending; when it could not send, show the
    // value it holds now.
    showLinkText();
}

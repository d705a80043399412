#pragma once

#include "Transforms/TTransform.h"

#include <QStringList>

// Base of the transforms that choose one entry of a list given by the
// control's attribute "set" (TChrL, THexL, TStrL). The widget value is the
// entry's index, one byte; the device text is the entry. A reply is looked up
// in the list: a reply that names no entry keeps the last reply index, with
// a warning (once for the same reply in a row), and every reply is announced
// with replyValueReady.
//
// A subclass says how its list is read from the set, how a device text is
// found in it and which text (and, for byte codes, which byte) an index
// stands for.
class TListTransform : public TTransform
{
    Q_OBJECT

public:
    void setData(unsigned char &value) override;
    void setReplyData(QString &text) override;
    void getData(unsigned char &value) override;
    void getData(QString &text) override;
    void getReplyData(unsigned char &value) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    int getLength() override;

protected:
    TListTransform() = default;

    // The index of the entry a non-empty device text names, -1 for none.
    virtual int positionOf(const QString &text) const = 0;
    // The device text of the entry at the index; empty past the list.
    virtual QString textAt(unsigned char index) const = 0;
    // The byte getData gives for the index: the index itself, unless the
    // entries are byte codes.
    virtual unsigned char byteAt(unsigned char index) const { return index; }
    // How the warning names a reply that is no entry.
    virtual const char *unknownReplyText() const { return "is not in the set"; }

    // The fields of the set up to the first empty one, at most limit of them;
    // more is cut with a warning that counts them as what ("codes", "texts").
    QStringList leadingSetFields(int limit, const char *what) const;
    // The class name, for the debug and warning lines.
    QString typeName() const;

    unsigned char m_index = 0;
    unsigned char m_replyIndex = 0;
    // The last reply outside the set that was warned about; a reply in the
    // set forgets it.
    QString m_unknownReplyTold;
    bool m_bUnknownReplyTold = false;
};

#pragma once

#include <QString>

class CControl;
class TTransform;
class XmlWriter;

// The attribute block of one control: the keys of its "attributes" property
// in the panel file (channel indexes, command structure, value range, display
// format, transform name and more). Held by value inside its control.
class CAttributes
{
public:
    // The command structure of level meters ("GL" requests).
    static constexpr unsigned int LevelStructure = 10;

    CAttributes();
    virtual ~CAttributes();

    // One key of the block; keyword is the block's element name ("list" or
    // "range"). Unknown keys are ignored. Always true.
    bool process(QString &keyword, QString &key, const QString &value);
    // End of the block: derives the format precision.
    void terminate(const QString &keyword);

    // "0x" (lower-case x) followed by hexadecimal digits, or decimal; 0 for
    // anything else.
    static unsigned int getUInt(const QString &text);

    void setChannelLabel(const QString &label);
    void setCardPin(int pin);

    void setIndex1(int index);
    void setIndex2(int index);
    int swapIndex1(int index);
    int swapIndex2(int index);

    void setFormatPrecision(int precision);

    // The transform of the control whose id the "link" key names; null when
    // there is none.
    TTransform *getTransformLink() const;

    void setControl(CControl *control) { m_pControl = control; }
    CControl *getControl() const { return m_pControl; }

    QString getAttributeType() const { return m_attributeType; }
    int getIndex1() const { return m_index1; }
    int getIndex2() const { return m_index2; }
    unsigned int getLink() const { return m_link; }
    QString getSet() const { return m_set; }
    QString getFormat() const { return m_format; }
    QString getTransform() const { return m_transform; }
    QString getUnits() const { return m_units; }
    float getMinimum() const { return m_minimum; }
    float getMinLimit() const { return m_minLimit; }
    float getMaximum() const { return m_maximum; }
    float getMaxLimit() const { return m_maxLimit; }
    float getStep() const { return m_step; }
    int getFormatPrecision() const { return m_formatPrecision; }
    unsigned int getField() const { return m_field; }
    unsigned int getStruct() const { return m_struct; }
    QString getChannelLabel() const { return m_channelLabel; }
    int getCardPin() const { return m_cardPin; }
    QString getCallType() const { return m_callType; }
    bool getEnableEdit() const { return m_enableEdit; }
    bool getActionSet() const { return m_actionSet; }
    bool getActionReset() const { return m_actionReset; }
    bool getDoNotPoll() const { return m_doNotPoll; }

    void setMinimum(float value) { m_minimum = value; }
    void setMaximum(float value) { m_maximum = value; }
    void setUnits(const QString &units) { m_units = units; }
    void setMinLimit(float value) { m_minLimit = value; }
    void setMaxLimit(float value) { m_maxLimit = value; }

    void trace() const;

    bool write(XmlWriter *writer);
    void writeList(XmlWriter *writer);
    void writeRange(XmlWriter *writer);

    // Removes CR, LF, NUL and the double quote, which would let a panel file
    // split or close a device command; warns when it removed anything.
    static QString cleanCommandText(const QString &text, const QString &key);

private:
    static float toFloat(const QString &text, const QString &key);

    QString m_attributeType;
    int m_index1 = 0;
    int m_index2 = 0;
    unsigned int m_link = 0;
    QString m_set;
    QString m_format;
    QString m_transform;
    QString m_units;
    float m_minimum = 0.0f;
    float m_minLimit = -40.0f;
    float m_maximum = 0.0f;
    float m_maxLimit = 0.0f;
    float m_step = 0.0f;
    int m_formatPrecision = 0;
    unsigned int m_field = 0;
    unsigned int m_struct = 0;
    QString m_channelLabel;
    int m_cardPin = -1;
    QString m_callType;
    bool m_enableEdit = true;
    CControl *m_pControl = nullptr;
    bool m_actionSet = false;
    bool m_actionReset = false;
    bool m_doNotPoll = false;
};

#pragma once

#include <QObject>
#include <QString>

// One slice of a dashboard pie chart: a status text, how many devices have
// it and the status colour. Held by shared pointers, without a parent.
class PieChartSliceData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ getLabel CONSTANT)
    Q_PROPERTY(double value READ getValue CONSTANT)
    Q_PROPERTY(QString color READ getColor CONSTANT)

public:
    explicit PieChartSliceData(QObject *parent = nullptr) : QObject(parent) {}

    QString getLabel() const { return m_label; }
    double getValue() const { return m_value; }
    QString getColor() const { return m_color; }
    void setLabel(const QString &label)
    {
        if (label != m_label)
            m_label = label;
    }
    void setValue(double value)
    {
        if (value != m_value)
            m_value = value;
    }
    void setColor(const QString &color)
    {
        if (color != m_color)
            m_color = color;
    }

private:
    QString m_label;
    double m_value = 0.0;
    QString m_color;
};

#pragma once

#include <QString>

class QXmlAttributes;
class XmlWriter;

// The project information of the open panel: facility name, three contacts,
// six comment lines and the exit PIN. Both files of a panel archive carry it:
// the design project as attributes of the elements of its "ProjectInfo"
// section, the panel file as texts of the keys of its "Project" section. Both
// readers hand what they find to the same object, so the file read later wins
// for each field it carries.
//
// The exit PIN is shared by the whole class and kept in memory only: it is
// never logged, shown in the project text or stored in settings.
class MProject
{
public:
    MProject();
    virtual ~MProject();

    // Facility "SITE NAME", every other field empty; the exit PIN stays.
    void reset();

    // One element of the design project's section, by element name and attributes.
    bool processAttributes(const QString &element, const QXmlAttributes &attributes);
    // One value of the panel file's section: section element, key element, text.
    void processAttributes(const QString &section, const QString &key, const QString &value);

    void processFacility(const QString &key, const QString &value);
    void processBusiness(const QString &key, const QString &value);
    void processEngineer(const QString &key, const QString &value);
    void processCustomer(const QString &key, const QString &value);
    void processComments(const QString &key, const QString &value);
    void processExitCode(const QString &key, const QString &value);

    QString getFacilityName() const { return m_facilityName; }
    QString getBusinessName() const { return m_businessName; }
    QString getBusinessEmail() const { return m_businessEmail; }
    QString getBusinessTel() const { return m_businessTel; }
    QString getEngineerName() const { return m_engineerName; }
    QString getEngineerEmail() const { return m_engineerEmail; }
    QString getEngineerTel() const { return m_engineerTel; }
    QString getCustomerName() const { return m_customerName; }
    QString getCustomerAddress() const { return m_customerAddress; }
    QString getCustomerEmail() const { return m_customerEmail; }
    QString getCustomerTel() const { return m_customerTel; }
    // Comment 1 to 6; "" for any other number.
    QString getComment(int number) const;

    static QString getExitPIN();

    // The text of "Project Information...": facility and the three contacts.
    QString getDialogString() const;

    // Writes the panel file's section; false without a writer or when a write fails.
    bool write(XmlWriter *writer) const;

    // Debug lines of the contacts and comments (never the exit PIN).
    void trace() const;

    static constexpr int CommentCount = 6;

private:
    QString m_businessName;
    QString m_businessEmail;
    QString m_businessTel;
    QString m_engineerName;
    QString m_engineerEmail;
    QString m_engineerTel;
    QString m_customerName;
    QString m_customerAddress;
    QString m_customerEmail;
    QString m_customerTel;
    QString m_comments[CommentCount];
    QString m_facilityName;

    static QString s_exitPIN;
};

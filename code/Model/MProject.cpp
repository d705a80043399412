/*
 * Collects the open panel's project information through two read paths. The first
 * processAttributes takes a whole element with its attributes and overwrites every field of that
 * element. The second takes one key and its text at a time and routes it by section to a process
 * method. write emits the section and key names that the second path reads, so a written panel
 * file reads back into the same fields. The exit PIN sits in a class-wide static, which reset
 * leaves alone.
 */
#include "Model/MProject.h"

#include "Model/MLog.h"
#include "RichText/WShownPlainText.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QtCore5Compat/QXmlAttributes>

#include <initializer_list>

// Shared by every MProject; only processFacility, the two exit-code paths and destruction of the
// program change it.
QString MProject::s_exitPIN;

namespace {

const QString kSiteName = QStringLiteral("SITE NAME");

// "comment1" .. "comment6" to 0 .. 5, else -1.
int commentIndex(const QString &key)
{
    static const QString prefix = QStringLiteral("comment");
    // Accepts exactly "comment" followed by one character. "comment12" fails the length test. A
    // non-digit gives digitValue -1, and "comment0" or "comment7" fall outside 1..CommentCount, so
    // each of these yields -1.
    if (!key.startsWith(prefix) || key.size() != prefix.size() + 1)
        return -1;
    const int number = key.at(prefix.size()).digitValue();
    return (number >= 1 && number <= MProject::CommentCount) ? number - 1 : -1;
}

QString commentKey(int index)
{
    // Index 0 gives "comment1", the same key that commentIndex maps back to 0.
    return QStringLiteral("comment%1").arg(index + 1);
}

QString heading(const char *text)
{
    // Uses the "MProject" translation context, so the section titles are looked up under that
    // context.
    return QCoreApplication::translate("MProject", text);
}

// A field as the dialog shows it, on one line of the box: the files allow
// far longer texts than a name or an address.
QString shownField(const QString &value)
{
    // Turns each field into one line sized for the dialog box, tagging any messages with the model
    // log category and this label.
    return WShownPlainText::oneLine(value, lcModel(), "Project information",
                                    WShownPlainText::BoxLineCharacters);
}

} // namespace

MProject::MProject()
{
    // Starts the facility as "SITE NAME" and clears the contacts and comments.
    reset();
}

MProject::~MProject() = default;

void MProject::reset()
{
    m_businessName.clear();
    m_businessEmail.clear();
    m_businessTel.clear();
    m_engineerName.clear();
    m_engineerEmail.clear();
    m_engineerTel.clear();
    m_customerName.clear();
    m_customerAddress.clear();
    m_customerEmail.clear();
    m_customerTel.clear();
    for (QString &comment : m_comments)
        comment.clear();
    // reset gives the facility a default name, while the other fields stay empty.
    m_facilityName = kSiteName;
}

bool MProject::processAttributes(const QString &element, const QXmlAttributes &attributes)
{
    const auto attribute = [&attributes](const char *name) {
        return XmlHandler::getAttribute(QLatin1String(name), attributes);
    };
    // Unknown element names fall through and change nothing.
    if (element == QLatin1String("Facility")) {
        m_facilityName = attribute("name");
    } else if (element == QLatin1String("BusinessManeger")) {
        m_businessName = attribute("name");
        m_businessEmail = attribute("email");
        m_businessTel = attribute("tel");
    } else if (element == QLatin1String("Engineer")) {
        m_engineerName = attribute("name");
        m_engineerEmail = attribute("email");
        m_engineerTel = attribute("tel");
    } else if (element == QLatin1String("Customer")) {
        m_customerName = attribute("name");
        m_customerAddress = attribute("address");
        m_customerEmail = attribute("email");
        m_customerTel = attribute("tel");
    } else if (element == QLatin1String("Comments")) {
        // All six comment attributes are read and assigned, unlike the key-by-key path, which sets
        // one comment at a time.
        for (int i = 0; i < CommentCount; ++i)
            m_comments[i] = XmlHandler::getAttribute(commentKey(i), attributes);
    } else if (element == QLatin1String("ExitCode")) {
        // This path reads the attribute "ExitPIN"; the panel-file path reads the key "exitPIN".
        s_exitPIN = attribute("ExitPIN");
    }
    // Always true, including for elements that are ignored.
    return true;
}

void MProject::processAttributes(const QString &section, const QString &key, const QString &value)
{
    // A section not listed here is ignored.
    if (section == QLatin1String("Facility"))
        processFacility(key, value);
    else if (section == QLatin1String("BusinessManeger"))
        processBusiness(key, value);
    else if (section == QLatin1String("Engineer"))
        processEngineer(key, value);
    else if (section == QLatin1String("Customer"))
        processCustomer(key, value);
    else if (section == QLatin1String("Comments"))
        processComments(key, value);
    else if (section == QLatin1String("ExitCode"))
        processExitCode(key, value);
}

void MProject::processFacility(const QString &key, const QString &value)
{
    if (key == QLatin1String("name"))
        m_facilityName = (value == QLatin1String("None")) ? QString() : value;
    // The design tool writes the facility first; a panel without an exit
    // code section therefore has no exit PIN.
    s_exitPIN.clear();
}

void MProject::processBusiness(const QString &key, const QString &value)
{
    if (key == QLatin1String("name"))
        m_businessName = value;
    else if (key == QLatin1String("email"))
        m_businessEmail = value;
    else if (key == QLatin1String("tel"))
        m_businessTel = value;
}

void MProject::processEngineer(const QString &key, const QString &value)
{
    if (key == QLatin1String("name"))
        m_engineerName = value;
    else if (key == QLatin1String("email"))
        m_engineerEmail = value;
    else if (key == QLatin1String("tel"))
        m_engineerTel = value;
}

void MProject::processCustomer(const QString &key, const QString &value)
{
    if (key == QLatin1String("name"))
        m_customerName = value;
    else if (key == QLatin1String("email"))
        m_customerEmail = value;
    else if (key == QLatin1String("tel"))
        m_customerTel = value;
    else if (key == QLatin1String("address"))
        m_customerAddress = value;
}

void MProject::processComments(const QString &key, const QString &value)
{
    const int index = commentIndex(key);
    // Keys outside comment1..comment6 are dropped silently.
    if (index >= 0)
        m_comments[index] = value;
}

void MProject::processExitCode(const QString &key, const QString &value)
{
    if (key == QLatin1String("exitPIN"))
        s_exitPIN = value;
}

QString MProject::getComment(int number) const
{
    // Numbered from 1: getComment(1) returns m_comments[0], while 0 or 7 return an empty string.
    return (number >= 1 && number <= CommentCount) ? m_comments[number - 1] : QString();
}

QString MProject::getExitPIN()
{
    return s_exitPIN;
}

QString MProject::getDialogString() const
{
    const QString nl = QStringLiteral("\n");
    QString text;
    // Each section is a translated heading line, one line per field and then a blank line. For
    // example, the facility part reads "Facility\n<name>\n\n". Comments and the exit PIN are not
    // included.
    const auto section = [&text, &nl](const char *title, std::initializer_list<const QString *> fields) {
        text += heading(title) + nl;
        for (const QString *field : fields)
            text += shownField(*field) + nl;
        text += nl;
    };
    section("Facility", {&m_facilityName});
    section("Business Manager", {&m_businessName, &m_businessEmail, &m_businessTel});
    section("Engineer", {&m_engineerName, &m_engineerEmail, &m_engineerTel});
    section("Customer", {&m_customerName, &m_customerAddress, &m_customerEmail, &m_customerTel});
    return text;
}

bool MProject::write(XmlWriter *writer) const
{
    // Without a writer nothing is written and the result is false.
    if (!writer)
        return false;
    // Each later step is written as "call && ok", so every call still runs after an earlier
    // failure, and ok stays false once any call has failed.
    bool ok = writer->openSection(QStringLiteral("Project"));
    ok = writer->openSection(QStringLiteral("Property"), QStringLiteral("attributes")) && ok;

    ok = writer->openSection(QStringLiteral("Facility")) && ok;
    ok = writer->writeValue(QStringLiteral("name"),
                            m_facilityName.isEmpty() ? QStringLiteral("None") : m_facilityName) &&
         ok;
    ok = writer->closeSection(QStringLiteral("Facility")) && ok;

    // The section is closed even if one of its writes failed; the result is false if the open, any
    // write or the close failed.
    const auto person = [&](const QString &section, const QList<QPair<const char *, QString>> &keys) {
        bool written = writer->openSection(section);
        for (const auto &key : keys)
            written = writer->writeValue(QLatin1String(key.first), key.second) && written;
        return writer->closeSection(section) && written;
    };
    ok = person(QStringLiteral("BusinessManeger"),
                {{"name", m_businessName}, {"email", m_businessEmail}, {"tel", m_businessTel}}) &&
         ok;
    ok = person(QStringLiteral("Engineer"),
                {{"name", m_engineerName}, {"email", m_engineerEmail}, {"tel", m_engineerTel}}) &&
         ok;
    ok = person(QStringLiteral("Customer"), {{"name", m_customerName},
                                             {"address", m_customerAddress},
                                             {"email", m_customerEmail},
                                             {"tel", m_customerTel}}) &&
         ok;

    ok = writer->openSection(QStringLiteral("Comments")) && ok;
    // All six comment keys are written, including empty ones, so reading back clears comments that
    // are absent from memory.
    for (int i = 0; i < CommentCount; ++i)
        ok = writer->writeValue(commentKey(i), m_comments[i]) && ok;
    ok = writer->closeSection(QStringLiteral("Comments")) && ok;

    ok = writer->openSection(QStringLiteral("ExitCode")) && ok;
    // The ExitCode section is always written, but its key only when a PIN exists. On reading,
    // processFacility clears the PIN first, so a panel saved without a PIN loads without one.
    if (!s_exitPIN.isEmpty())
        ok = writer->writeValue(QStringLiteral("exitPIN"), s_exitPIN) && ok;
    ok = writer->closeSection(QStringLiteral("ExitCode")) && ok;

    ok = writer->closeSection(QStringLiteral("Property")) && ok;
    ok = writer->closeSection(QStringLiteral("Project")) && ok;
    return ok;
}

void MProject::trace() const
{
    // The exit PIN and the facility are not logged.
    qCDebug(lcModel) << "Business" << m_businessName << m_businessEmail << m_businessTel;
    qCDebug(lcModel) << "Engineer" << m_engineerName << m_engineerEmail << m_engineerTel;
    qCDebug(lcModel) << "Customer" << m_customerName << m_customerEmail << m_customerTel << m_customerAddress;
    qCDebug(lcModel) << "Comment" << m_comments[0] << m_comments[1] << m_comments[2] << m_comments[3]
                     << m_comments[4] << m_comments[5];
}

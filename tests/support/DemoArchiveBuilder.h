#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Packs the sources of the built-in demo (demo/ in the repository) into a
// panel archive, with text replacements applied to the panel file and the
// design project first: a test points the processor at its simulator's port
// or changes the canvas this way.
class DemoArchiveBuilder
{
public:
    using Replacement = QPair<QString, QString>;

    // Replaces text in both the panel file and the design project.
    void replace(const QString &from, const QString &to) { m_replacements.append({from, to}); }

    // Writes the archive; false (with a warning) when a source is missing or
    // the archive cannot be written.
    bool write(const QString &archivePath, const QString &workFolder) const;

    static QString demoFolder();

private:
    QList<Replacement> m_replacements;
};

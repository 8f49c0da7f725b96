#include "console/settings_home.h"

#include "base/messages.h"
#include "saving/small_file.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString maker = QStringLiteral("Quellwave");
// Where Qt kept them while the program named no organisation.
const QString no_maker = QStringLiteral("Unknown Organization");

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The files that QSettings reads for `organization` and the application, the organisation's and
// the system's that it falls back on included, named without reading any of them: a format of
// the program's own, which reads nothing, is kept in the same folders under another suffix.
QStringList settings_files(const QString& organization)
{
    static const QString probe_suffix = QStringLiteral("tavro-probe");
    static const QSettings::Format probe = QSettings::registerFormat(
        probe_suffix, [](QIODevice&, QSettings::SettingsMap&) { return true; },
        [](QIODevice&, const QSettings::SettingsMap&) { return true; });
    QStringList files;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        for (const QString& application : {QCoreApplication::applicationName(), QString()}) {
            const QString probed = QSettings(probe, scope, organization, application).fileName();
            files.append(probed.chopped(probe_suffix.size()) + QStringLiteral("conf"));
        }
    return files;
}
#endif

// The first settings file that would not be read, with why. The registry, elsewhere, holds
// no file.
std::optional<QString> unreadable_settings()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    for (const QString& organization : {maker, no_maker})
        for (const QString& file : settings_files(organization))
            if (const std::optional<QString> why = regular_file_problem(file, settings_size_max))
                return message::settings_not_read(file, *why);
#endif
    return std::nullopt;
}

// The settings from here on are those of an empty folder, removed at the program's end.
void settle_on_defaults()
{
    static std::unique_ptr<QTemporaryDir> folder;
    folder = std::make_unique<QTemporaryDir>();
    // Where none can be made, one that cannot be: nothing is read, nothing kept.
    const QString path = folder->isValid() ? folder->path() : QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

} // namespace

std::optional<QString> settle_settings_home()
{
    QCoreApplication::setOrganizationName(maker);
    if (std::optional<QString> told = unreadable_settings()) {
        settle_on_defaults();
        return told;
    }
    QSettings settings;
    if (!settings.allKeys().isEmpty())
        return std::nullopt;
    const QSettings earlier(QSettings::UserScope, no_maker, QCoreApplication::applicationName());
    for (const QString& key : earlier.allKeys())
        settings.setValue(key, earlier.value(key));
    return std::nullopt;
}

#include "PlayerLocator.h"

#include "OleError.h"
#include "PlayerInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QPluginLoader>

#include <memory>
#include <vector>

namespace {

QStringList& overridePaths() {
    static QStringList paths;
    return paths;
}

// Loaded modules stay loaded until the program ends.
std::vector<std::unique_ptr<QPluginLoader>>& loaded() {
    static std::vector<std::unique_ptr<QPluginLoader>> loaders;
    return loaders;
}

// The modules (.so files) of a folder, by name. The suffix is checked by hand, not by a
// wildcard filter, which would compile a regular expression and load the expression engine at
// start-up; and only the modules are sorted, not everything else in the folder (the build
// tree's folder holds every test program too).
QStringList modulesIn(const QString& folder) {
    QStringList modules;
    QDirIterator entries(folder, QDir::Files);
    while (entries.hasNext()) {
        QString file = entries.next();
        if (file.endsWith(QLatin1String(".so"))) {
            modules.append(std::move(file));
        }
    }
    modules.sort();
    return modules;
}

} // namespace

namespace PlayerLocator {

QStringList searchPaths() {
    if (!overridePaths().isEmpty()) {
        return overridePaths();
    }
    // QUVANTEL_PLUGINS_FROM_BIN: the installed module folder seen from the installed
    // executable's folder (packaging/CMakeLists.txt).
    const QString here = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(here + QStringLiteral("/" QUVANTEL_PLUGINS_FROM_BIN)), here};
}

void setSearchPaths(const QStringList& folders) {
    overridePaths() = folders;
}

PreviewPlayerFactory* load(const QString& classId) {
    for (const QString& folder : searchPaths()) {
        for (const QString& file : modulesIn(folder)) {
            auto loader = std::make_unique<QPluginLoader>(file);
            const QJsonObject meta = loader->metaData();
            if (meta.value(QStringLiteral("IID")).toString() !=
                    QLatin1String(PreviewPlayerFactory_iid) ||
                meta.value(QStringLiteral("MetaData"))
                        .toObject()
                        .value(QStringLiteral("ClassId"))
                        .toString()
                        .compare(classId, Qt::CaseInsensitive) != 0) {
                continue;
            }
            QObject* root = loader->instance();
            if (!root) {
                throw EOleSysError(EOleSysError::errorInModule);
            }
            auto* factory = qobject_cast<PreviewPlayerFactory*>(root);
            if (!factory) {
                throw EOleSysError(EOleSysError::noInterface);
            }
            loaded().push_back(std::move(loader));
            return factory;
        }
    }
    throw EOleSysError(EOleSysError::classNotRegistered);
}

} // namespace PlayerLocator

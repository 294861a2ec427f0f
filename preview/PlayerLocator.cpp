#include "PlayerLocator.h"

#include "OleError.h"
#include "PlayerInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>

#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>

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

// The modules (.so files) of a folder, by name. The folder is read straight from the system:
// only the modules' names are made into strings and sorted, not everything else in the folder
// (the build tree's folder holds every test program too), and no name filter compiles a regular
// expression. Hidden names are left out; a link that leads nowhere fails to load and is passed
// over by load().
QStringList modulesIn(const QString& folder) {
    QStringList modules;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()),
                                                  closedir);
    if (!dir) {
        return modules;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        const bool file =
            entry->d_type == DT_REG || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (file && !name.starts_with('.') && name.size() > 3 && name.ends_with(".so")) {
            modules.append(folder + u'/' + QFile::decodeName(entry->d_name));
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

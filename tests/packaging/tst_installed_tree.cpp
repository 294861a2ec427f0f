// Run from the bin folder of an installed tree (install-tree.sh copies it there): the program's
// lookups find the player module and the preview movie where the tree put them, with nothing
// beside the executable. The script names the files it found in the tree.

#include "FlashControl.h"
#include "PlayerInterface.h"
#include "PlayerLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {

QString expectedFile(const char* variable) {
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qFatal("%s must name a file of the installed tree", variable);
    }
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class InstalledTreeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Quvantel"));
        QSettings().remove(QStringLiteral("Preview/Movie"));
        const QDir here(QCoreApplication::applicationDirPath());
        QVERIFY2(here.entryList({QStringLiteral("*.so")}, QDir::Files).isEmpty(),
                 "the installed folder alone may serve the module here");
        QVERIFY(!here.exists(QStringLiteral("flash檔案")));
    }

    void playerModuleFromInstalledFolder() {
        const QString module = expectedFile("QUVANTEL_INSTALLED_PLUGIN");
        QStringList folders;
        for (const QString& folder : PlayerLocator::searchPaths()) {
            folders.append(QFileInfo(folder).canonicalFilePath());
        }
        QVERIFY2(folders.contains(QFileInfo(module).absolutePath()),
                 qPrintable(folders.join(u' ')));
        PreviewPlayerFactory* factory = nullptr;
        try {
            factory = PlayerLocator::load(QString::fromLatin1(FlashControl::classId));
        } catch (const std::exception& failure) {
            QFAIL(failure.what());
        }
        QVERIFY(factory);
        QVERIFY(factory->create());
    }

    void movieFromInstalledDataFolder() {
        QCOMPARE(QFileInfo(FlashControl::movieFile()).canonicalFilePath(),
                 expectedFile("QUVANTEL_INSTALLED_MOVIE"));
    }
};

QTEST_MAIN(InstalledTreeTest)
#include "tst_installed_tree.moc"

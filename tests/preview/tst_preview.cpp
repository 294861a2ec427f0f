// The preview control: its saved state, finding the player module by class identifier, and
// the control's life (held state, activation once, the movie setting).

#include "FlashControl.h"
#include "OleError.h"
#include "PlayerLocator.h"
#include "SavedState.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Each call returns a fresh copy, which a test may damage freely. A missing file ends the whole
// run through qFatal, since no test here means anything without the block.
QByteArray storedBlock() {
    QFile file(QStringLiteral(FORMS_DIR "/Unit1.ShockwaveFlash1.bin"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read the stored saved state");
    }
    return file.readAll();
}

// Returns the message of the EOleError the action throws, or an empty string if it throws nothing.
// Exceptions of other types pass through and fail the test.
QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EOleError& failure) {
        return QString::fromStdU16String(failure.message());
    }
    return {};
}

} // namespace

using Mutation = std::function<void(QByteArray&)>;
// Lets a test table hold a Mutation in a column, so that each row can carry its own way of
// damaging the block.
Q_DECLARE_METATYPE(Mutation)

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. It clears the movie setting that movieFileSetting
    // stores and the search folders that playerModuleFailures sets; with the empty list the module
    // beside the executables must be found again.
    void init() {
        QCoreApplication::setOrganizationName(QStringLiteral("Quvantel"));
        QSettings().remove(QStringLiteral("Preview/Movie"));
        PlayerLocator::setSearchPaths({});
    }

    void storedBlockReads() {
        const QByteArray block = storedBlock();
        // The size adds up as 16 bytes of header, 172 for the two paths, 20 + 16 + 22 + 20 for the
        // four other filled texts, 6 * 8 for the empty texts and 5 * 4 for the flags: 334.
        QCOMPARE(block.size(), 334);
        const SavedState state = SavedState::parse(block);
        // The extent is in hundredths of a millimetre: 689 / 96 * 2540 = 18229.8, rounded to
        // 18230, and 264 / 96 * 2540 = 6985.
        QCOMPARE(state.extent, QSize(18230, 6985)); // 689 x 264 px at 96 dpi
        QCOMPARE(state.items.size(), 17);
        const QVariantMap p = state.properties();
        const QString path = p.value("Movie").toString();
        // In the block 39 characters take 78 bytes; with two bytes of type, four of length and two
        // of terminator an item takes 86, the figure behind the offsets in
        // corruptBlockIsRejected_data.
        QCOMPARE(path.size(), 39);
        QVERIFY(path.startsWith(QStringLiteral("D:\\")));
        QVERIFY(path.endsWith(QStringLiteral("\\flash檔案\\mation.swf")));
        QCOMPARE(p.value("Src").toString(), path);
        QCOMPARE(p.value("WMode").toString(), QStringLiteral("Window"));
        QCOMPARE(p.value("Quality").toString(), QStringLiteral("High"));
        QCOMPARE(p.value("Scale").toString(), QStringLiteral("ShowAll"));
        QCOMPARE(p.value("AllowScriptAccess").toString(), QStringLiteral("always"));
        // The six filled texts are checked by value above; counting the other eleven items, 3 + 2
        // + 6, accounts for all 17.
        int set = 0, clear = 0, emptyTexts = 0;
        for (const SavedState::Item& item : state.items) {
            if (item.type == SavedState::flagType) {
                (item.value.toBool() ? set : clear)++;
            } else if (item.value.toString().isEmpty()) {
                ++emptyTexts;
            }
        }
        QCOMPARE(set, 3);
        QCOMPARE(clear, 2);
        QCOMPARE(emptyTexts, 6);
        // Writing the state back must give the same bytes, so parsing may lose nothing, not even
        // in items no check above names.
        QCOMPARE(state.serialize(), block);
    }

    // Each row damages an intact block in one place and expects the exact message. The offset in
    // it is where the reader stood: sometimes the start of the item, sometimes the field within
    // it.
    void corruptBlockIsRejected_data() {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("The preview's saved state is corrupt: ");
        QTest::newRow("empty") << Mutation([](QByteArray& b) { b.clear(); })
                               << prefix + "the tag runs past the end at byte 0";
        QTest::newRow("wrong tag") << Mutation([](QByteArray& b) { b[0] = 0; })
                                   << prefix + "wrong tag at byte 0";
        // Numbers are stored lowest byte first, so a 4 in the second byte of the version field at
        // 4 reads as 00000400.
        QTest::newRow("unknown version") << Mutation([](QByteArray& b) { b[5] = 4; })
                                         << prefix + "unknown version 00000400 at byte 4";
        // The width at bytes 8 to 11 is still whole; the height starts at 12 and lacks two bytes,
        // hence the offset 12 and not 8.
        QTest::newRow("cut inside the extent") << Mutation([](QByteArray& b) { b.truncate(14); })
                                               << prefix + "the extent runs past the end at byte 12";
        QTest::newRow("cut inside the first path")
            << Mutation([](QByteArray& b) { b.truncate(40); })
            << prefix + "a text runs past the end at byte 22";
        // The block holds no item count: items are read until the bytes run out, so a stray byte
        // is taken for the start of another item's type.
        QTest::newRow("one byte too many") << Mutation([](QByteArray& b) { b.append('\0'); })
                                           << prefix + "an item's type runs past the end at byte 334";
        QTest::newRow("cut inside the last text's terminator")
            << Mutation([](QByteArray& b) { b.chop(1); })
            << prefix + "a text's terminator runs past the end at byte 332";
        QTest::newRow("unknown item type") << Mutation([](QByteArray& b) { b[16] = 3; })
                                           << prefix + "an item of unknown type 3 at byte 16";
        // The length field follows the two-byte type at 16. Text is stored in units of two bytes,
        // so an odd length cannot be right.
        QTest::newRow("odd text length") << Mutation([](QByteArray& b) { b[18] = 81; })
                                         << prefix + "a text of 81 bytes at byte 16";
        // Byte 21 is the highest byte of the length, which becomes more than two thousand million;
        // it must be refused against the bytes that are left.
        QTest::newRow("huge text length")
            << Mutation([](QByteArray& b) { b[21] = char(0x7F); })
            << prefix + "a text runs past the end at byte 22";
        // The first path starts at 22 and takes 78 bytes, so its terminator begins at byte 100.
        QTest::newRow("text without terminator") << Mutation([](QByteArray& b) { b[100] = 'x'; })
                                                 << prefix + "a text without its terminator at byte 16";
        QTest::newRow("flag of value 1") << Mutation([](QByteArray& b) {
            // The first flag follows the two paths and "Window": 16 + 2 * 86 + 20.
            b[208 + 2] = 1;
            // The value is sixteen bits wide, so both bytes are written; otherwise the stored high
            // byte would stay part of it.
            b[208 + 3] = 0;
        }) << prefix + "a flag of value 1 at byte 208";
        // 334 + 65536 = 65870. The contents up to byte 334 are intact, so the report at byte 0
        // shows that the size is checked before any item.
        QTest::newRow("larger than any state")
            << Mutation([](QByteArray& b) { b.append(QByteArray(64 * 1024, '\0')); })
            << prefix + "a block of 65870 bytes is too large at byte 0";
    }
    void corruptBlockIsRejected() {
        QFETCH(Mutation, mutate);
        QFETCH(QString, message);
        QByteArray block = storedBlock();
        mutate(block);
        QCOMPARE(failureOf([&] { SavedState::parse(block); }), message);
    }

    // The two extra items survive writing and reading, making 19, but properties() has names for
    // only 17 and leaves them out.
    void itemsPastTheNamedOnesAreIgnored() {
        SavedState state = SavedState::parse(storedBlock());
        state.items.append({SavedState::flagType, true});
        state.items.append({SavedState::textType, QStringLiteral("extra")});
        const SavedState again = SavedState::parse(state.serialize());
        QCOMPARE(again.items.size(), 19);
        QCOMPARE(again.properties().size(), 17);
    }

    void playerModuleIsFoundByClassId() {
        // The build puts the player module beside the executables.
        std::unique_ptr<FlashControl> control;
        // Constructing the control is enough to need the module, so a failed lookup would surface
        // here and not at activation.
        QVERIFY(failureOf([&] { control = std::make_unique<FlashControl>(); }).isEmpty());
        QVERIFY(control);
    }

    void playerModuleFailures_data() {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("code");
        // This row searches only the temporary folder with its fake module; the next keeps the
        // usual folders and asks for another identifier. Both must end in the same error.
        QTest::newRow("no module in the folders") << FlashControl::classId << true << "Class not registered" << 0x80040154u;
        QTest::newRow("no module for that identifier") << "{00000000-0000-0000-0000-000000000000}" << false << "Class not registered" << 0x80040154u;
    }
    void playerModuleFailures() {
        QFETCH(QString, classId);
        QFETCH(bool, emptyFolder);
        QFETCH(QString, message);
        QFETCH(quint32, code);
        QTemporaryDir folder;
        // A file that looks like a module but is none is passed over.
        QFile fake(folder.filePath(QStringLiteral("libfake.so")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a module");
        fake.close();
        if (emptyFolder) {
            // This replaces the usual folders, so the real module cannot be found. The folder goes
            // away with the test, and init() resets the list before the next row.
            PlayerLocator::setSearchPaths({folder.path()});
        }
        try {
            PlayerLocator::load(classId);
            QFAIL("no failure");
        } catch (const EOleSysError& failure) {
            // The exception is caught here and not through failureOf, which would keep the message
            // but lose the code and the kind.
            QCOMPARE(QString::fromStdU16String(failure.message()), message);
            QCOMPARE(failure.errorCode(), code);
            QCOMPARE(failure.kindName(), "EOleSysError");
        }
    }

    void errorCodeTexts_data() {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x80040154") << 0x80040154u << "Class not registered";
        QTest::newRow("0x80004002") << 0x80004002u << "No such interface supported";
        // A code without a text of its own falls back to its hexadecimal digits, padded to eight:
        // 0x1F gives 0000001F.
        QTest::newRow("no text: eight upper-case digits") << 0x8000ABCDu << "OLE error 8000ABCD";
        QTest::newRow("no text: leading zeros") << 0x1Fu << "OLE error 0000001F";
    }
    void errorCodeTexts() {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdU16String(EOleSysError::textFor(code)), text);
    }

    void activatesOnceInPlace() {
        QWidget site;
        site.resize(700, 400);
        auto* control = new FlashControl(&site);
        // The control sits 40 px down in the site, so the player window's expected origin of (0,
        // 0) below shows that it is placed relative to the control.
        control->setGeometry(0, 40, 689, 264);
        control->setSavedStateResource(QStringLiteral(FORMS_DIR "/Unit1.ShockwaveFlash1.bin"));
        QCOMPARE(control->savedState().size(), 334);
        QVERIFY(!control->isActive());
        control->activate();
        QVERIFY(control->isActive());
        QWidget* window = control->playerWindow();
        QCOMPARE(window->parentWidget(), control);
        QCOMPARE(window->geometry(), QRect(0, 0, 689, 264));
        // Activating again must keep the existing player window and not make a second one.
        control->activate();
        QCOMPARE(control->playerWindow(), window);
    }

    void corruptStateFailsActivation() {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("state.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first path's characters end exactly at byte 100, so this cut leaves them whole and
        // takes away only the terminator.
        file.write(storedBlock().left(100));
        file.close();
        FlashControl control;
        // A damaged state is accepted here without complaint; it is reported by activate(), which
        // must leave the control inactive.
        control.setSavedStateResource(file.fileName());
        QCOMPARE(failureOf([&] { control.activate(); }),
                 QStringLiteral("The preview's saved state is corrupt: a text's terminator runs past the end at byte 100"));
        QVERIFY(!control.isActive());
    }

    void movieFileSetting() {
        // With no setting stored, which init() sees to, the movie is looked for beside the
        // executable.
        QCOMPARE(FlashControl::movieFile(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/flash檔案/mation.swf"));
        // A stored setting takes precedence and comes back as written; the test creates no such
        // file.
        QSettings().setValue(QStringLiteral("Preview/Movie"), QStringLiteral("/srv/movies/intro.swf"));
        QCOMPARE(FlashControl::movieFile(), QStringLiteral("/srv/movies/intro.swf"));
    }
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"

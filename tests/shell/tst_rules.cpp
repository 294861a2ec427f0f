// The window layer's own rules that need no window: the application title, the failure
// display's text, the start-up failure text, the font-height scaling.

#include "Application.h"
#include "Fonts.h"
#include "Glyphs.h"
#include "ModuleLocation.h"
#include "Unit3.h"

#include <QFont>
#include <QTest>

#include <memory>

// Qt Test runs a slot once for each row its _data twin adds; QFETCH reads the row's columns by
// name, so the names and types in both must agree.
class RulesTest : public QObject {
    Q_OBJECT
private slots:
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("/usr/bin/quvantel -> quvantel") << "/usr/bin/quvantel" << "quvantel";
        QTest::newRow("all capitals keep only the first") << "/opt/QUVANTEL" << "Quvantel";
        QTest::newRow("cut before the first dot") << "/opt/Quv.ant.el" << "Quv";
        QTest::newRow("dots in folders don't count") << "/home/a.b/Quvantel" << "Quvantel";
        // The backslash separates folders on this platform too: the folders go, then ".EXE", and
        // the rest after the first letter is lowered.
        QTest::newRow("a Windows path") << "C:\\Program Files\\QUVANTEL.EXE" << "Quvantel";
        QTest::newRow("first letter keeps its case") << "/x/qUVANTEL" << "quvantel";
        QTest::newRow("one letter") << "/x/Q.exe" << "Q";
        // The cut falls before the first dot, which is the first character here, so nothing
        // remains.
        QTest::newRow("a name that starts with a dot is empty") << "/x/.hidden" << "";
        QTest::newRow("non-ASCII lowered too") << "/x/ÄÖÜ" << "Äöü";
    }
    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFromPath(path), title);
    }

    // The rows bracket the rule from both sides: a message whose last character is 0x2E or lower
    // stays as it is, one from 0x2F upwards gets a stop. An empty message has no last character
    // and stays empty.
    void failureText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a stop") << "'abc' is not a valid integer value" << "'abc' is not a valid integer value.";
        QTest::newRow("digit gets a stop") << "code 5" << "code 5.";
        QTest::newRow("Chinese gets a stop") << "錯誤" << "錯誤.";
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("ends in '.'") << "done." << "done.";
        QTest::newRow("ends in '!' (0x21)") << "stop!" << "stop!";
        QTest::newRow("ends in '-' (0x2D)") << "a-" << "a-";
        QTest::newRow("ends in '/' (0x2F) gets one") << "a/" << "a/.";
        QTest::newRow("ends in a quote (0x27)") << "'x'" << "'x'";
        QTest::newRow("ends in a space") << "x " << "x ";
        QTest::newRow("ends in a tab") << "x\t" << "x\t";
        QTest::newRow("ends in ':' (0x3A) gets one") << "x:" << "x:.";
        // The full-width stop is U+3002, far above the limit, so it counts like a letter.
        QTest::newRow("ends in a full-width stop gets one") << "完。" << "完。.";
    }
    void failureText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::failureText(message), shown);
    }

    void startupFailureText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("message without a stop")
            << "Class not registered"
            << "Exception EOleSysError in module quvantel at 0001EF03.\r\nClass not registered.\r\n";
        QTest::newRow("message with a stop")
            << "Stopped."
            << "Exception EOleSysError in module quvantel at 0001EF03.\r\nStopped.\r\n";
        // Here only a '.' at the end suppresses the added stop, unlike in failureText, which
        // leaves "stop!" alone.
        QTest::newRow("message ending in '!' still gets one")
            << "Stop!" << "Exception EOleSysError in module quvantel at 0001EF03.\r\nStop!.\r\n";
        // No stop is added to an empty message, but its line end is still written, hence the two
        // line ends in a row.
        QTest::newRow("empty message")
            << "" << "Exception EOleSysError in module quvantel at 0001EF03.\r\n\r\n";
    }
    void startupFailureText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        // The address is padded to eight uppercase hex digits: 0x1EF03 becomes 0001EF03.
        QCOMPARE(Application::startupFailureText("EOleSysError", "quvantel", 0x1EF03, message), text);
        // An address that already fills eight digits is kept whole, and the module name appears as
        // passed, with its extension.
        QCOMPARE(Application::startupFailureText("E", "m.so", 0xABCDEF12u, "x"),
                 QStringLiteral("Exception E in module m.so at ABCDEF12.\r\nx.\r\n"));
    }

    void codeIsLocatedInItsModule() {
        // A function of this executable and one of the Qt library.
        const ModuleLocation own = locateCode(reinterpret_cast<const void*>(&locateCode));
        QCOMPARE(own.moduleName, QStringLiteral("tst_rules"));
        QVERIFY(own.offset > 0);
        // qVersion lives in the Qt core library, so its address must lead to that module and not
        // to this executable. The name is compared by its start because a version suffix may
        // follow.
        const ModuleLocation qt = locateCode(reinterpret_cast<const void*>(&qVersion));
        QVERIFY2(qt.moduleName.startsWith(QStringLiteral("libQt6Core.so")), qPrintable(qt.moduleName));
    }

    // 18 x 18, transparent where the bottom-left pixel is, the color of their kind, and a
    // grey disabled twin; on a screen of double density drawn anew in 36 x 36 device pixels.
    void stockGlyphs_data() {
        QTest::addColumn<QIcon>("glyph");
        QTest::addColumn<QColor>("hue");
        QTest::newRow("yes: green check mark") << Glyphs::yes() << QColor(0, 160, 0);
        QTest::newRow("no: red no-entry sign") << Glyphs::no() << QColor(220, 0, 0);
    }
    void stockGlyphs() {
        QFETCH(QIcon, glyph);
        QFETCH(QColor, hue);
        const QSize size(Glyphs::size, Glyphs::size);
        const QImage normal = glyph.pixmap(size, 1.0, QIcon::Normal).toImage();
        const QImage disabled = glyph.pixmap(size, 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), size);
        QCOMPARE(disabled.size(), size);
        // Row 0 is the top of a QImage, so the last row with x = 0 is the bottom-left pixel.
        QCOMPARE(normal.pixelColor(0, size.height() - 1).alpha(), 0);
        QCOMPARE(disabled.pixelColor(0, size.height() - 1).alpha(), 0);
        int ofHue = 0, colored = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Only an exact match counts, which leaves out edge pixels blended with the
                // background.
                ofHue += normal.pixelColor(x, y) == hue;
                const QColor d = disabled.pixelColor(x, y);
                // Greys have saturation 0, so any opaque pixel above that shows color left in the
                // disabled glyph.
                colored += d.alpha() == 255 && d.hsvSaturation() > 0;
            }
        }
        QVERIFY2(ofHue >= 10, qPrintable(QString::number(ofHue)));
        QCOMPARE(colored, 0);
        QVERIFY(normal != disabled);

        const QPixmap dense = glyph.pixmap(size, 2.0, QIcon::Normal);
        // The pixmap's size is in device pixels: 18 x 18 at ratio 2 makes 36 x 36.
        QCOMPARE(dense.size(), size * 2);
        QCOMPARE(dense.devicePixelRatio(), 2.0);
        // Drawn anew, not blown up: a drawing has over four times the pixels of the exact
        // color, where smooth scaling leaves hardly any.
        const QImage sharp = dense.toImage();
        int denseOfHue = 0;
        for (int y = 0; y < sharp.height(); ++y) {
            for (int x = 0; x < sharp.width(); ++x) {
                denseOfHue += sharp.pixelColor(x, y) == hue;
            }
        }
        // Plain pixel doubling would give exactly four times the count, so the comparison must be
        // strict to rule it out.
        QVERIFY2(denseOfHue > 4 * ofHue, qPrintable(QString::number(denseOfHue)));
    }

    // Laid out for a window font 13 pixels high; a font that measures otherwise scales the
    // controls and their fonts, the window keeps its outer size.
    void fontHeightScaling() {
        // Font substitutions are global to the process. The guard puts them back even when a
        // failed check returns early, so later tests don't inherit the replacement. It is declared
        // before the application and therefore runs after that is destroyed.
        const auto restore = qScopeGuard([] { Fonts::installSubstitutions(); });
        Application application(QStringLiteral("/x/quvantel"));
        {
            // The block ends this form's life before the substitution changes, so it is laid out
            // and measured in the original font alone.
            auto designed = std::make_unique<TForm3>();
            QCOMPARE(designed->measuredFontHeight(), 13);
            QCOMPARE(designed->findChild<QWidget*>("Edit1")->geometry(), QRect(192, 24, 121, 21));
            QCOMPARE(designed->findChild<QWidget*>("Button1")->font().pixelSize(), 21);
        }
        // Inserting adds to the substitutes already listed, so the old ones must go first or they
        // would still be preferred.
        QFont::removeSubstitutions(QStringLiteral("MS Sans Serif"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK TC"));
        auto scaled = std::make_unique<TForm3>();
        const int measured = scaled->measuredFontHeight();
        // The geometry below is computed from this height. Checking it first makes a different
        // installed font fail here and not as a puzzling rectangle.
        QCOMPARE(measured, 16);
        // 192 * 16 / 13 = 236.3, 24 * 16 / 13 = 29.5 (rounded up), 121 -> 148.9, 21 -> 25.8
        QCOMPARE(scaled->findChild<QWidget*>("Edit1")->geometry(), QRect(236, 30, 149, 26));
        // The button's font scales by the same ratio: 21 * 16 / 13 = 25.8, rounded to 26.
        QCOMPARE(scaled->findChild<QWidget*>("Button1")->font().pixelSize(), 26);
        QCOMPARE(scaled->outerRect(), QRect(407, 370, 496, 400));
        QCOMPARE(scaled->size(), QSize(496, 400));
    }
};

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(RulesTest)
#include "tst_rules.moc"

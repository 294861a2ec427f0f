// How the program looks on a Linux desktop with the packages it declares: every window and
// message box carries the icon MAINICON, and every caption of the six windows is drawn with
// real glyphs (no missing-glyph boxes) in the faces the forms' fonts resolve to.

#include "Application.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cstdlib>
#include <functional>

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

constexpr int iconSide = 32;

QImage iconImage(const QIcon& icon) {
    return icon.pixmap(iconSide).toImage().convertToFormat(QImage::Format_ARGB32);
}

// MAINICON straight from the source tree, through Qt's SVG icon engine: what the program shows
// must be this drawing, whatever sizes the build drew it in.
QImage mainIcon() {
    return iconImage(QIcon(QStringLiteral(PACKAGING_DIR "/quvantel.svg")));
}

// Equal but for rounding: the build draws the icon in its own pass over the same SVG.
bool sameImage(const QImage& seen, const QImage& expected) {
    if (seen.size() != expected.size()) {
        return false;
    }
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb a = seen.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            for (const int shift : {0, 8, 16, 24}) {
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) {
                    return false;
                }
            }
        }
    }
    return true;
}

template <class T> T* control(Form* window, const char* name) {
    auto* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no control %s", name);
    }
    return found;
}

// The caption as drawn: "&" marks the access key and is not drawn; "&&" is one "&".
QString drawnCaption(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

struct Drawn {
    QSet<QString> families;
    QString missing; // the characters drawn as the missing-glyph box
};

// Lays the text out the way a control draws it, font fallback included, and looks at every
// glyph: glyph 0 of a face is its missing-glyph box.
Drawn draw(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        drawn.families.insert(run.rawFont().familyName().toLower()); // names vary in case
        if (run.glyphIndexes().contains(0)) {
            drawn.missing += text; // the run does not map back to characters one by one
        }
    }
    return drawn;
}

} // namespace

class IconAndFontsTest : public WindowTest {
    Q_OBJECT
private slots:
    void iconOfEveryWindow() {
        const QImage expected = mainIcon();
        QVERIFY2(!expected.isNull(), "Qt's SVG icon engine is missing (package libqt6svg6)");
        // The tile's centre is drawn, its rounded corner is not.
        QCOMPARE(qAlpha(expected.pixel(iconSide / 2, iconSide / 2)), 255);
        QCOMPARE(qAlpha(expected.pixel(0, 0)), 0);
        QCOMPARE(Application::instance().windows().size(), 6);
        for (Form* window : Application::instance().windows()) {
            QVERIFY2(sameImage(iconImage(window->windowIcon()), expected),
                     qPrintable(window->objectName()));
        }
    }

    void iconOfMessageBoxes_data() {
        QTest::addColumn<std::function<void()>>("openBox");
        QTest::newRow("the maker's note") << std::function<void()>([] {
            QVERIFY(showAndWait(Form1));
            QTest::mouseClick(control<QAbstractButton>(Form1, "BitBtn3"), Qt::LeftButton);
        });
        QTest::newRow("a failure display") << std::function<void()>([] {
            QVERIFY(showAndWait(Form3));
            control<QLineEdit>(Form3, "Edit1")->setText(QStringLiteral("abc"));
            QTest::mouseClick(control<QAbstractButton>(Form3, "Button1"), Qt::LeftButton);
        });
    }

    void iconOfMessageBoxes() {
        QFETCH(std::function<void()>, openBox);
        QImage seen;
        QString title;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = iconImage(box->windowIcon());
                title = box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        poll.start(10);
        openBox();
        QTRY_VERIFY(!seen.isNull());
        QVERIFY2(sameImage(seen, mainIcon()), qPrintable(title));
    }

    // Every caption of the six windows (titles, buttons, labels, panels, the greeting), in
    // the control's own font: no missing glyphs, and drawn in the faces the substitutions
    // promise, "標楷體" in AR PL UKai TW, the window font in DejaVu Sans with Noto Sans CJK TC
    // for the Chinese characters.
    void captionsHaveGlyphs() {
        const QSet<QString> kai{QStringLiteral("ar pl ukai tw")};
        const QSet<QString> windowFont{QStringLiteral("dejavu sans"),
                                       QStringLiteral("noto sans cjk tc")};
        int captions = 0;
        for (Form* window : Application::instance().windows()) {
            QList<QWidget*> widgets{window};
            widgets += window->findChildren<QWidget*>();
            for (QWidget* widget : widgets) {
                const QString caption = drawnCaption(
                    widget == window ? window->windowTitle() : widget->property("text").toString());
                if (caption.isEmpty()) {
                    continue;
                }
                ++captions;
                const QFont font = widget->font();
                const Drawn drawn = draw(caption, font);
                const QString where = window->objectName() + u'.' + widget->objectName() +
                                      QStringLiteral(" \"") + caption + QStringLiteral("\" in ") +
                                      font.family() + QStringLiteral(": ") +
                                      QStringList(drawn.families.values()).join(u',');
                QVERIFY2(drawn.missing.isEmpty(),
                         qPrintable(QStringLiteral("missing glyphs: ") + where));
                const QSet<QString>& promised =
                    font.family() == QStringLiteral("標楷體") ? kai : windowFont;
                QVERIFY2(promised.contains(drawn.families), qPrintable(where));
            }
        }
        QVERIFY2(captions >= 60, "the six forms hold about seventy captions");
    }
};

QTEST_MAIN(IconAndFontsTest)
#include "tst_icon_and_fonts.moc"

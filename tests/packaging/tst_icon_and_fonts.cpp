// How the program looks on a Linux desktop with the packages it declares: every window and
// message box carries the icon MAINICON, and every caption of the six windows is drawn with
// real glyphs (no missing-glyph boxes) in the faces the forms' fonts resolve to.

#include "Application.h"
#include "Fonts.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRawFont>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QXmlStreamReader>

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

// The face each control's font names in the window's form file ("Form3.Label1" -> "標楷體",
// "Form3.Form3" -> "MS Sans Serif"), the window's own for a control that names none. Read from the
// form, not from the running program, which hands Qt installed faces in its place.
QHash<QString, QString> namedFaces(const QString& window) {
    QHash<QString, QString> faces;
    QFile form(QStringLiteral(FORMS_DIR "/Unit%1.ui").arg(window.back()));
    if (!form.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(form.fileName()));
    }
    QXmlStreamReader xml(&form);
    QStringList widgets; // the open <widget> elements, outermost first
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"widget") {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            // A control has the window's font unless it names one of its own.
            faces.insert(window + u'.' + name,
                         widgets.isEmpty() ? QString() : faces.value(window + u'.' + widgets[0]));
            widgets.append(name);
        } else if (xml.isEndElement() && xml.name() == u"widget") {
            widgets.removeLast();
        } else if (xml.isStartElement() && xml.name() == u"property") {
            property = xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.isStartElement() && xml.name() == u"family" && property == u"font") {
            faces.insert(window + u'.' + widgets.last(), xml.readElementText());
        }
    }
    if (xml.hasError()) {
        qFatal("%s: %s", qPrintable(form.fileName()), qPrintable(xml.errorString()));
    }
    return faces;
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

    // The installed faces a form's face is drawn in: the first installed substitute, and the
    // first installed one with Traditional Chinese after it when the first has none.
    void installedFaces_data() {
        QTest::addColumn<QStringList>("substitutes");
        QTest::addColumn<QStringList>("faces");
        const QString none = QStringLiteral("No Such Face");
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        const QString liberation = QStringLiteral("Liberation Sans");
        const QString notoTc = QStringLiteral("Noto Sans CJK TC");
        const QString ukai = QStringLiteral("AR PL UKai TW");
        QTest::newRow("Latin face, then the first Chinese one")
            << QStringList{dejaVu, liberation, notoTc, ukai} << QStringList{dejaVu, notoTc};
        QTest::newRow("missing faces are passed over")
            << QStringList{none, dejaVu, none, notoTc} << QStringList{dejaVu, notoTc};
        QTest::newRow("a Chinese face first stands alone")
            << QStringList{none, ukai, notoTc, dejaVu} << QStringList{ukai};
        QTest::newRow("no Chinese face: the Latin one alone")
            << QStringList{dejaVu, liberation} << QStringList{dejaVu};
        QTest::newRow("nothing installed") << QStringList{none} << QStringList{};
    }

    void installedFaces() {
        QFETCH(QStringList, substitutes);
        QFETCH(QStringList, faces);
        const QString face = QStringLiteral("Form Face");
        QFont::insertSubstitutions(face, substitutes);
        const auto restore = qScopeGuard([&] { QFont::removeSubstitutions(face); });
        QCOMPARE(Fonts::installedFaces(face).join(u',').toLower(), faces.join(u',').toLower());
    }

    // Every caption of the six windows (titles, buttons, labels, panels, the greeting), in
    // the control's own font: no missing glyphs, and drawn in the faces promised for the face
    // its form names, "標楷體" in AR PL UKai TW, "MS Sans Serif" in DejaVu Sans with Noto Sans
    // CJK TC for the Chinese characters.
    void captionsHaveGlyphs() {
        const QHash<QString, QSet<QString>> promises{
            {QStringLiteral("標楷體"), {QStringLiteral("ar pl ukai tw")}},
            {QStringLiteral("MS Sans Serif"),
             {QStringLiteral("dejavu sans"), QStringLiteral("noto sans cjk tc")}}};
        const int captions = forEachCaption([&](const Caption& c) {
            const Drawn drawn = draw(c.text, c.font);
            const QString where = c.where() + QStringList(drawn.families.values()).join(u',');
            QVERIFY2(drawn.missing.isEmpty(),
                     qPrintable(QStringLiteral("missing glyphs: ") + where));
            QVERIFY2(promises.contains(c.face), qPrintable(QStringLiteral("no face: ") + where));
            QVERIFY2(promises.value(c.face).contains(drawn.families), qPrintable(where));
        });
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(captions >= 60, "the six forms hold about seventy captions");
    }

    // The forms' fonts lay text out without OpenType shaping (it spares the start screen the
    // CJK face's shaping tables): every caption must come out exactly as shaped text would.
    void captionsAsShaped() {
        const int captions = forEachCaption([&](const Caption& c) {
            QVERIFY2(c.font.styleStrategy() & QFont::PreferNoShaping, qPrintable(c.where()));
            QFont shaped = c.font;
            shaped.setStyleStrategy(
                QFont::StyleStrategy(c.font.styleStrategy() & ~QFont::PreferNoShaping));
            QVERIFY2(picture(c.text, c.font) == picture(c.text, shaped), qPrintable(c.where()));
        });
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(captions >= 60);
    }

private:
    struct Caption {
        QString control, text, face; // "Form3.Button1", as drawn, as its form names it
        QFont font;
        QString where() const {
            return control + QStringLiteral(" \"") + text + QStringLiteral("\" in ") + face +
                   QStringLiteral(": ");
        }
    };

    // Calls `check` for every caption of the six windows, until a check fails; returns how many
    // captions were checked.
    static int forEachCaption(const std::function<void(const Caption&)>& check) {
        int captions = 0;
        for (Form* window : Application::instance().windows()) {
            const QHash<QString, QString> named = namedFaces(window->objectName());
            QList<QWidget*> widgets{window};
            widgets += window->findChildren<QWidget*>();
            for (QWidget* widget : widgets) {
                const QString text = drawnCaption(
                    widget == window ? window->windowTitle() : widget->property("text").toString());
                if (text.isEmpty()) {
                    continue;
                }
                ++captions;
                const QString control = window->objectName() + u'.' + widget->objectName();
                check({control, text, named.value(control), widget->font()});
                if (QTest::currentTestFailed()) {
                    return captions; // the first caption that fails is the one reported
                }
            }
        }
        return captions;
    }

    static QImage picture(const QString& text, const QFont& font) {
        QImage image(720, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect().adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        return image;
    }
};

QTEST_MAIN(IconAndFontsTest)
#include "tst_icon_and_fonts.moc"

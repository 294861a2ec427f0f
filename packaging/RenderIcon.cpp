// Draws the icon MAINICON (an SVG file) in the given sizes at build time, so the program shows
// it without parsing SVG or decoding images when it starts. Each image is written as raw
// pixels: SIZE x SIZE 32-bit words, ARGB (not premultiplied) in the machine's byte order, rows
// top to bottom (QImage::Format_ARGB32): the form the window manager's icon property takes, so
// the program hands the words on without converting them.
// Usage: render-icon SVG OUTPUT_PREFIX SIZE...   writes OUTPUT_PREFIX-SIZE.argb for each size

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-icon SVG OUTPUT_PREFIX SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int side = QString::fromLatin1(argv[i]).toInt();
        if (side <= 0) {
            std::fprintf(stderr, "render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        image.convertTo(QImage::Format_ARGB32);
        QFile file(QString::fromLocal8Bit(argv[2]) + u'-' + QString::number(side) +
                   QStringLiteral(".argb"));
        const qint64 bytes = qint64(image.bytesPerLine()) * image.height();
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

// The icon: every size desktops ask for, from one design (the SVG draws the 32-pixel image), and
// on all three windows.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "ui/qt/help/help_window.h"
#include "ui/qt/icon/app_icon.h"
#include "ui/qt/main_window.h"
#include "ui/qt/viewer/viewer_window.h"

namespace mokuren::testing {
namespace {

// Ties the application icon, the icons the windows carry and the drawing files on disk to each
// other. One test asks the Qt icon for each size listed here and compares it with the windows; the
// other reads the SVG and PNG files directly, repaints the SVG and compares pixels.
const QList<QSize> kSizes = {{16, 16}, {22, 22}, {24, 24},   {32, 32},
                             {48, 48}, {64, 64}, {128, 128}, {256, 256}};

TEST(AppIcon, EverySizeOnEveryWindow) {
    const QIcon icon = qt::appIcon();
    for (const QSize& size : kSizes) {
        SCOPED_TRACE(size.width());
        // QIcon meets a request for a missing size by scaling a larger image down, so the pixmap
        // check below could pass without a 22-pixel image. This check shows that the size itself
        // is there.
        EXPECT_TRUE(icon.availableSizes().contains(size));
        EXPECT_EQ(icon.pixmap(size).size(), size);
    }
    qt::MainWindow window;
    viewer::ViewerWindow viewer;
    QFile help(QStringLiteral(MOKUREN_HELP_FILE));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    auto document = help::HelpDocument::parse(QString::fromUtf8(help.readAll()));
    ASSERT_TRUE(document.has_value());
    help::HelpWindow helpWindow(std::move(*document));
    for (const QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&viewer),
                             static_cast<QWidget*>(&helpWindow)}) {
        SCOPED_TRACE(w->metaObject()->className());
        // QIcon has no comparison operator, so the lists of sizes are compared instead.
        EXPECT_EQ(w->windowIcon().availableSizes(), icon.availableSizes());
    }
}

// The scalable icon painted on the 32-unit grid gives exactly the 32-pixel image, and the
// larger PNGs repeat its pixels.
TEST(AppIcon, ScalableIconIsTheSameDrawing) {
    QFile svg(QStringLiteral(MOKUREN_DATA_DIR "/icons/mokuren.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QImage drawn(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; those that no rectangle covers must be transparent to
    // equal the PNG.
    drawn.fill(Qt::transparent);
    {
        // The block ends the painter before the image is compared.
        QPainter p(&drawn);
        QXmlStreamReader xml(&svg);
        while (!xml.atEnd()) {
            // Rectangles are painted in file order, later ones over earlier ones. Any other shape
            // is skipped and would show up as a pixel difference.
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"rect") continue;
            const auto a = xml.attributes();
            p.fillRect(
                QRect(a.value(QStringLiteral("x")).toInt(), a.value(QStringLiteral("y")).toInt(),
                      a.value(QStringLiteral("width")).toInt(),
                      a.value(QStringLiteral("height")).toInt()),
                QColor(a.value(QStringLiteral("fill")).toString()));
        }
        // atEnd() is also true after a parse error, so a broken file would otherwise look like a
        // finished one.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    // QImage equality also depends on the pixel format, hence the conversion to the format of the
    // painted image.
    const QImage png = QImage(QStringLiteral(MOKUREN_DATA_DIR "/icons/hicolor/32x32/mokuren.png"))
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(32, 32));
    EXPECT_EQ(drawn, png);
    const QImage big = QImage(QStringLiteral(MOKUREN_DATA_DIR "/icons/hicolor/256x256/mokuren.png"))
                           .convertToFormat(QImage::Format_ARGB32);
    // 256 / 32 = 8, so each 8 x 8 block becomes one pixel. The fast transformation picks pixels
    // without blending, which makes an exact comparison possible.
    EXPECT_EQ(big.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation), png);
}

}  // namespace
}  // namespace mokuren::testing

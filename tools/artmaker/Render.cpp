// Painting shapes into pictures and masks, fonts and file writing.
#include "ArtMaker.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace Art {

// Derives every shade from one body colour: darker(230) divides its brightness by 2.3,
// lighter(140) raises it by 40 percent, and the outline is a fixed near-black.
Palette paletteFor(QColor body) {
    return {body, body.darker(230), body.lighter(140), QColor(24, 22, 20)};
}

// Only Body and Dark parts set the outline, so Detail and Light parts never widen it; simplified()
// drops the inner edges of overlapping parts, so a stroke traces just the outer edge.
QPainterPath silhouette(const Shape& shape, const QTransform& transform) {
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (const Part& part : shape)
        if (part.role == Role::Body || part.role == Role::Dark) all = all.united(transform.map(part.path));
    return all.simplified();
}

void drawShape(QPainter& p, const Shape& shape, const QTransform& transform, const Palette& palette,
               double outlineWidth) {
    const QPainterPath outline = silhouette(shape, transform);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillPath(outline, palette.body);
    // Clipping to the silhouette keeps Detail and Light parts from spilling past the outline.
    p.setClipPath(outline);
    // Painting goes in this order so Light parts lie on top; Detail parts share the dark colour.
    for (Role role : {Role::Dark, Role::Detail, Role::Light})
        for (const Part& part : shape)
            if (part.role == role) p.fillPath(transform.map(part.path), role == Role::Light ? palette.light : palette.dark);
    // A light rim just inside the dark outline keeps a piece apart from
    // ground of its own colour.
    p.strokePath(outline, QPen(palette.light, outlineWidth * 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The rim pen was clipped, so only its inner half (1.3 widths) shows; this unclipped outline
    // covers half a width of it, leaving about 0.8: for width 2, 2.6 minus 1 is 1.6 pixels of
    // light rim.
    p.setClipping(false);
    p.strokePath(outline, QPen(palette.outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

// Draws the shape once onto a transparent layer, then uses that layer twice: composited over the
// background for the picture, and read back as alpha for the mask.
Icon paintShape(const Shape& shape, QSize size, const QTransform& transform, const Palette& palette, QColor background,
                double outlineWidth) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        drawShape(p, shape, transform, palette, outlineWidth);
    }
    // The picture keeps the background colour where the mask hides it (the
    // count badge takes its colour from the top-left pixel), but a dark rim
    // just outside the outline, so the half-covered edge pixels stay dark.
    Icon icon;
    icon.picture = QImage(size, QImage::Format_RGB32);
    icon.picture.fill(background);
    {
        QPainter p(&icon.picture);
        p.setRenderHint(QPainter::Antialiasing);
        // This pen is 2 pixels wider than the layer's outline, so it reaches 1 pixel beyond it on
        // each side.
        p.strokePath(silhouette(shape, transform),
                     QPen(palette.outline, outlineWidth + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawImage(0, 0, layer);
    }
    icon.mask = QImage(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uchar* dst = icon.mask.scanLine(y);
        // The mask is inverted coverage: alpha 255 gives 0, alpha 0 gives 255, half-covered alpha
        // 128 gives 127.
        for (int x = 0; x < size.width(); ++x) dst[x] = uchar(255 - qAlpha(src[x]));
    }
    return icon;
}

void saveJpeg(const QImage& image, const QString& path) {
    // Written with libjpeg directly for full-resolution colour (4:4:4): the
    // usual halved colour resolution smears a 20-pixel icon's outline into
    // its colours.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // RGB888 rows hold 3 bytes per pixel, matching the 3 components and JCS_RGB passed to libjpeg.
    const QImage src = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.toStdString());
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(src.width());
    info.image_height = JDIMENSION(src.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 98, TRUE);
    // This must come after jpeg_set_defaults, which sets its own sampling factors; all factors at
    // 1 means no component is subsampled.
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each scanline goes straight from the QImage; libjpeg reads only width times components
        // bytes of it.
        JSAMPROW row = const_cast<JSAMPROW>(src.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void savePng(const QImage& image, const QString& path) {
    // Failure throws, like saveJpeg, rather than returning a flag.
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
}

namespace {
QFont font(const char* family, double pixelSize, bool bold) {
    QFont f(QString::fromLatin1(family));
    // Pixel sizes are rounded and kept at least 1, so 0.4 becomes 1 and 12.6 becomes 13.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

// Each helper differs only in the family name it passes to font().
QFont sans(double pixelSize, bool bold) { return font("Liberation Sans", pixelSize, bold); }
QFont serif(double pixelSize, bool bold) { return font("Liberation Serif", pixelSize, bold); }
QFont narrow(double pixelSize, bool bold) { return font("Liberation Sans Narrow", pixelSize, bold); }

} // namespace Art

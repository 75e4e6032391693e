#pragma once
// A background for comparing what is drawn on it two ways: stripes of every
// colour, see-through in places where the format allows it, so a pixel off
// or a wrong blend shows.
#include <QColor>
#include <QImage>

inline QImage stripedPicture(int width, int height, QImage::Format format) {
    QImage picture(width, height, format);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, 90, (x + y) % 3 ? 255 : 100));
    return picture;
}

/*
 * Turns an RgbaImage into Qt's image or icon; a pixel buffer whose size does not match width ×
 * height × 4 yields a null image and empty icon.
 */
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "config/app_context.h"

namespace tavelin::qt {

inline QImage image_of(const RgbaImage& picture) {
  if (picture.pixels.size() != std::size_t{picture.width} * picture.height * 4) return {};
  // The copy detaches the result from the caller's pixel buffer, which this QImage constructor
  // only borrows.
  return QImage(picture.pixels.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                static_cast<int>(picture.width * 4), QImage::Format_RGBA8888)
      .copy();
}

inline QIcon icon_of(const RgbaImage& picture) {
  QImage image = image_of(picture);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace tavelin::qt

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

// The photo's bytes (JPEG, PNG or any format Qt reads) decoded straight to the size it is drawn at:
// the largest size that fits target with the aspect ratio kept, at least 1x1. A JPEG is reduced
// inside libjpeg-turbo's decoder by the largest half, quarter or eighth that keeps it at least that
// size, which skips part of the decoder's work; the rest of the way its Y, Cb and Cr planes are
// scaled before the colour conversion, which then runs on the smaller picture. What that decoder
// refuses goes to Qt, like PNG. Never enlarged: a photo that already fits comes back at its own
// size, and so does any photo when target is empty (size not known yet). EXIF orientation is not
// applied.
// Throws Exception for data that is not an image. Uses no widget, so it may run on any thread.
QImage decodePhoto(const QByteArray &bytes, QSize target);

// A portrait never comes near these; a photo whose header claims more is refused before any of it is
// decoded (an error, logged), so that a hostile or broken photo cannot exhaust the memory.
inline constexpr qint64 kMaxPhotoPixels = 40'000'000;
inline constexpr int kMaxPhotoSide = 10000;
// A progressive JPEG keeps the coefficients of its whole frame while it decodes, whatever size it is
// reduced to (up to 6 bytes a pixel): it is held to this much of them.
inline constexpr qint64 kMaxProgressiveBytes = 128LL * 1024 * 1024;

// Whether a photo of this size (as its header declares it) is decoded at all.
bool photoSizeAllowed(QSize declared, bool progressive);
// Whether the bytes are a progressive (or other multi-scan) JPEG, from its frame marker.
bool isProgressiveJpeg(const QByteArray &bytes);

// How far a decode goes to meet its target. ShrinkOnly is decodePhoto's; Exact also enlarges a photo
// smaller than the target up to it (within kMaxShownPixels), so that the view shows the picture as
// it is, without scaling it on the window's thread.
enum class PhotoFit { ShrinkOnly, Exact };
// Enlarged beyond this (a window larger than any screen) the photo is not: the view scales it then.
inline constexpr qint64 kMaxShownPixels = 4096LL * 4096;

// decodePhoto for photo after photo: keeps its working memory (a JPEG's planes, the pictures it
// handed out once their holders let go) instead of taking fresh pages for every punch. One thread
// at a time.
class PhotoDecoder {
public:
  PhotoDecoder();
  ~PhotoDecoder();
  PhotoDecoder(const PhotoDecoder &) = delete;
  PhotoDecoder &operator=(const PhotoDecoder &) = delete;

  QImage decode(const QByteArray &bytes, QSize target, PhotoFit fit = PhotoFit::ShrinkOnly);

private:
  std::unique_ptr<struct JpegScratch> m_scratch;
};

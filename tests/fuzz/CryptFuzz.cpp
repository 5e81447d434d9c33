// The stored-password decoder meets whatever the settings file holds; an encoded password of the
// characters the key can spell always decodes back to itself.
#include "settings/Crypt.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const QString kKey = TCrypt::ProgramSecurityString();
  const QString stored =
      QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  (void)TCrypt::DecodePWDEx(stored, kKey);
  // A key made of the input's first characters, valid or not.
  (void)TCrypt::DecodePWDEx(stored, stored.left(16));

  // Round trip over the Latin-1 reading of the input (every code below 256 is spellable).
  const QString password = QString::fromLatin1(reinterpret_cast<const char *>(data),
                                               static_cast<qsizetype>(size < 64 ? size : 64));
  const QString encoded = TCrypt::EncodePWDEx(password, kKey, 2, 5);
  if (TCrypt::DecodePWDEx(encoded, kKey) != password)
    std::abort();
  return 0;
}

// The release text as the upgrade dialog treats it: URL decoding, lines, the language filter, the
// placeholders and the download address. Refusals are Exception; nothing else is allowed.
#include "update/ReleaseText.h"
#include "update/VersionNumber.h"
#include "update/apiNetEncoding.h"

#include "core/Exception.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  static const QString kLanguages[] = {QStringLiteral("CAT"), QStringLiteral("ENG"), QStringLiteral("ESP")};
  const QString &language = kLanguages[data[0] % 3];
  const QString input =
      QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

  QString text = input;
  try {
    text = TAPINetEncoding::URLDecode(input);
  } catch (const Exception &) {
  }
  const QStringList lines = update::TextLines(text);
  const QString joined = update::JoinLines(update::FilterLanguage(lines, language));
  if (update::JoinLines(lines).size() > text.size())
    std::abort(); // joining with LF never lengthens the text
  QString shown = joined;
  try {
    shown = update::FormatText(joined, {QStringLiteral("V.1.2.3"), QStringLiteral("Vistrel")});
  } catch (const Exception &) {
  }
  if (const std::optional<QString> address = update::DownloadAddress(shown)) {
    if (!address->startsWith(QStringLiteral("https://")) || address->contains(u']'))
      std::abort();
  }
  try {
    update::VersionNumber(input);
  } catch (const Exception &) {
  }
  return 0;
}

#include "app/common/VistrelIdentity.h"

#include "VistrelVersion.h"
#include "settings/AppIdentity.h"

using namespace Qt::StringLiterals;

QString VistrelVersion() { return u"V."_s + QString::fromLatin1(VISTREL_VERSION_TEXT); }

void SetVistrelIdentity() {
  SetAppIdentity(u"Vistrel"_s, u"Vistrel - Biostar2"_s, VistrelVersion(), u">> Vistrel Configuration >>"_s,
                 true);
}

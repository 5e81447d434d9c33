#include "app/common/VistrelIdentity.h"

#include "settings/AppIdentity.h"

using namespace Qt::StringLiterals;

void SetVistrelIdentity() {
  SetAppIdentity(u"Vistrel"_s, u"Vistrel - Biostar2"_s, u"V.1.2.2"_s, u">> Vistrel Configuration >>"_s, true);
}

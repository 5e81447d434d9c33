#pragma once

// Id/name references, user groups and Wiegand formats.
#include "bs2records/IdName.h"
#include "bs2records/UserGroups.h"
#include "bs2records/WiegandFormat.h"

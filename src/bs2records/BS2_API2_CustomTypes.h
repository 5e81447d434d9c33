#pragma once

// Id/name references, user groups and Wiegand formats.
#include "IdName.h"
#include "UserGroups.h"
#include "WiegandFormat.h"

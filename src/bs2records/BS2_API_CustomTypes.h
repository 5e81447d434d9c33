#pragma once

// Users, cards, devices, events and event types as the server sends them.
#include "bs2records/Card.h"
#include "bs2records/Device.h"
#include "bs2records/EventType.h"
#include "bs2records/Marcatge.h"
#include "bs2records/User.h"

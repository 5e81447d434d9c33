#pragma once

// Users, cards, devices, events and event types as the server sends them.
#include "Card.h"
#include "Device.h"
#include "EventType.h"
#include "Marcatge.h"
#include "User.h"
